// The program with the commands alone, on the system's HID devices: the whole program where there
// is no window (the ZIP for Windows, a build without Qt), and on Windows with the window the
// console program kavlo-rx4.com that a command prompt finds first, which starts the window's
// kavlo-rx4.exe beside it when no command is given.
#include "app/system_command.h"
#include "core/app/command_line.h"
#include "core/app/program_text.h"

#ifdef KAVLO_WINDOW_BESIDE
#include "platform/windows/window_program.h"
#endif

#include <iostream>

int main(int systemArgc, char* systemArgv[])
{
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    if (argc > 1 && kavlo::cli::isCommand(argv[1]))
        return kavlo::runSystemCommand(argc, argv);
#ifdef KAVLO_WINDOW_BESIDE
    if (const std::optional<int> status = kavlo::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    return kavlo::startWindowProgram();
#else
    return kavlo::handleCommandLine(argc, argv, std::cout, std::cerr, false).value_or(2);
#endif
}
