// The program where there is no window (the Windows build): the commands alone, on the system's
// HID devices.
#include "app/system_command.h"
#include "core/app/command_line.h"
#include "core/app/program_text.h"

#include <iostream>

int main(int systemArgc, char* systemArgv[])
{
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    if (argc > 1 && kavlo::cli::isCommand(argv[1]))
        return kavlo::runSystemCommand(argc, argv);
    return kavlo::handleCommandLine(argc, argv, std::cout, std::cerr, false).value_or(2);
}
