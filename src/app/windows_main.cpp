// The window's program on Windows, kavlo-rx4.exe: a GUI program, so that no console shows when it
// is started from the Start menu or Explorer. A command prompt finds the console program
// kavlo-rx4.com beside it first and waits for that one's commands; named with its extension, this
// program runs a command too (without starting Qt), into the prompt's console or the streams it
// was given.
#include "app/system_command.h"
#include "core/app/command_line.h"
#include "core/app/program_text.h"
#include "core/device/system_hid_controller.h"
#include "gui/app/startup.h"
#include "gui/device/system_device_watch.h"
#include "platform/hidapi/hidapi_backend.h"
#include "platform/windows/window_program.h"

#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A command, the help, the version or a misuse: text for a console, and no window. The window
// itself stays off the prompt's console, which would end it when the prompt is closed.
bool writesText(int argc, char** argv)
{
    if (argc < 2)
        return false;
    if (kavlo::cli::isCommand(argv[1]))
        return true;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const kavlo::CommandLine line = kavlo::parseCommandLine(arguments);
    return line.command != kavlo::Command::Window || !line.misuse.empty();
}

} // namespace

int main(int systemArgc, char* systemArgv[])
{
    std::optional<kavlo::ProgramText> text(std::in_place, systemArgc, systemArgv);
    if (writesText(text->argc(), text->argv())) {
        // The standard streams are taken from the handles when the program text starts.
        text.reset();
        kavlo::useCallersConsole();
        text.emplace(systemArgc, systemArgv);
    }
    const int argc = text->argc();
    char** argv = text->argv();
    if (argc > 1 && kavlo::cli::isCommand(argv[1]))
        return kavlo::runSystemCommand(argc, argv);
    if (const std::optional<int> status = kavlo::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    kavlo::ProgramOptions options;
    options.makeController = [](kavlo::EventLoop& loop) {
        return std::make_unique<kavlo::SystemHidController>(loop, kavlo::makeHidapiBackend(),
                                                            kavlo::makeSystemDeviceWatch());
    };
    return kavlo::runProgram(argc, argv, options);
}
