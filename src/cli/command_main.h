#pragma once

#include "cli/commands.h"

namespace kavlo::cli {

// A command from the program's own command line, with the standard streams and the user's locale
// for the texts. SIGINT, SIGTERM and SIGHUP ask it to stop (see CommandEnvironment::stopSignal),
// a closed output is seen at the next write, and the command then ends by its signal. argv[1] is
// the command.
int runCommandMain(int argc, char** argv, std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController,
                   std::function<std::unique_ptr<InstanceGuard>()> makeGuard = {});

} // namespace kavlo::cli
