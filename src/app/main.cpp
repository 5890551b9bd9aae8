#include "core/app/command_line.h"
#include "cli/command_main.h"
#include "cli/loop_hid_controller.h"
#include "gui/app/startup.h"
#include "gui/device/hidapi_controller.h"

#include <iostream>

// The version resource of a Windows build (FileVersion 1.0.0.1, ProductName "KAVLO RX 4") goes in
// a .rc file beside this one, generated from app/version.h.in like the version constants.

int main(int argc, char* argv[])
{
    // A command runs on its own loop: no Qt is started and no display is needed.
    if (argc > 1 && kavlo::cli::isCommand(argv[1])) {
        return kavlo::cli::runCommandMain(argc, argv, [](kavlo::cli::SteadyLoop& loop) {
            return std::make_unique<kavlo::cli::LoopHidController>(loop, kavlo::makeHidapiBackend());
        });
    }
    // Before Qt: --help and --version must work where no display is, and Qt ends the process when
    // it finds none.
    if (const std::optional<int> status = kavlo::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    kavlo::ProgramOptions options;
    options.makeController = [] { return std::make_unique<kavlo::HidapiController>(); };
    return kavlo::runProgram(argc, argv, options);
}
