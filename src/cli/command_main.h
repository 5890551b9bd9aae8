#pragma once

#include "cli/commands.h"

namespace kavlo::cli {

// A command from the program's own command line, with the standard streams, the user's locale
// for the texts and Ctrl+C ending a watch or a wait. argv[1] is the command.
int runCommandMain(int argc, char** argv, std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController,
                   std::function<std::unique_ptr<InstanceGuard>()> makeGuard = {});

} // namespace kavlo::cli
