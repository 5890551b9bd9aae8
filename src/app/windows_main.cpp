// The program on Windows where Qt for Windows is at hand: with a command it runs the command
// without starting Qt, without one it opens the window. One program, as Windows has no hand-over
// of the process to another program.
#include "app/system_command.h"
#include "core/app/command_line.h"
#include "core/app/program_text.h"
#include "core/device/system_hid_controller.h"
#include "gui/app/startup.h"
#include "gui/device/system_device_watch.h"
#include "platform/hidapi/hidapi_backend.h"

#include <windows.h>

#include <iostream>

int main(int systemArgc, char* systemArgv[])
{
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    if (argc > 1 && kavlo::cli::isCommand(argv[1]))
        return kavlo::runSystemCommand(argc, argv);
    if (const std::optional<int> status = kavlo::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    // Started from Explorer or the Start menu, the program got a console of its own, which the
    // window has no use for; a console it shares with a command prompt stays.
    DWORD consoleProcesses[2];
    if (GetConsoleProcessList(consoleProcesses, 2) == 1)
        FreeConsole();
    kavlo::ProgramOptions options;
    options.makeController = [](kavlo::EventLoop& loop) {
        return std::make_unique<kavlo::SystemHidController>(loop, kavlo::makeHidapiBackend(),
                                                            kavlo::makeSystemDeviceWatch());
    };
    return kavlo::runProgram(argc, argv, options);
}
