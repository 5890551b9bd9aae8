// The program where there is no window (the Windows build): the commands alone, on the system's
// HID devices.
#include "cli/command_main.h"
#include "cli/loop_hid_controller.h"
#include "core/app/command_line.h"
#include "platform/hidapi/hidapi_backend.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc > 1 && kavlo::cli::isCommand(argv[1])) {
        return kavlo::cli::runCommandMain(argc, argv, [](kavlo::cli::SteadyLoop& loop) {
            return std::make_unique<kavlo::cli::LoopHidController>(loop, kavlo::makeHidapiBackend());
        });
    }
    return kavlo::handleCommandLine(argc, argv, std::cout, std::cerr, false).value_or(2);
}
