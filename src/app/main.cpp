// The program users start: it only tells a command from the window's options and hands the
// process over to the program that runs it.
#include "core/app/command_names.h"
#include "platform/linux/helper_program.h"

int main(int argc, char* argv[])
{
    const bool command = argc > 1 && kavlo::isCommandName(argv[1]);
    return kavlo::execHelperProgram(command ? "kavlo-rx4-command" : "kavlo-rx4-window", argv);
}
