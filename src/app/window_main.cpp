// The window's program, which also answers --help and --version. Users start it through
// kavlo-rx4, which hands the same command line on.
#include "core/app/command_line.h"
#include "core/app/program_text.h"
#include "core/device/system_hid_controller.h"
#include "gui/app/startup.h"
#include "gui/device/system_device_watch.h"
#include "platform/hidapi/hidapi_backend.h"

#include <iostream>

int main(int argc, char* argv[])
{
    kavlo::openClosedStandardStreams();
    // --help and --version answer before Qt looks for a display, so they work where none is.
    if (const std::optional<int> status = kavlo::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    kavlo::ProgramOptions options;
    options.makeController = [](kavlo::EventLoop& loop) {
        return std::make_unique<kavlo::SystemHidController>(loop, kavlo::makeHidapiBackend(),
                                                            kavlo::makeSystemDeviceWatch());
    };
    return kavlo::runProgram(argc, argv, options);
}
