// The demo where there is no Qt (the Windows build): the commands against simulated units.
#include "cli/commands.h"
#include "core/app/program_text.h"
#include "sim/demo_command.h"

#include <cstdio>
#include <string>

int main(int systemArgc, char* systemArgv[])
{
    // The rest of main reads argc and argv as ProgramText gives them, not the system's own.
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    kavlo::sim::DemoCommand demo;
    std::string error;
    // Words before the first command word are demo options; the first command word hands
    // everything over to runDemoCommand with its index.
    for (int i = 1; i < argc; ++i) {
        if (kavlo::cli::isCommand(argv[i]))
            return kavlo::sim::runDemoCommand(demo, argc, argv, i);
        const int took = kavlo::sim::takeDemoOption(argc, argv, i, demo, error);
        // Zero means a word that is not a demo option, and -1 a missing or refused value; both
        // fall through to the usage text.
        if (took <= 0)
            break;
        // took counts the words used, and the loop's own ++i adds one more.
        i += took - 1;
    }
    // An unknown word sets no error, so only the usage text is printed.
    if (!error.empty())
        std::fprintf(stderr, "kavlo-rx4-demo: %s\n", error.c_str());
    std::fputs("usage: kavlo-rx4-demo [--units calyx,duo] [--trace FILE] [--mark-root DIR] [--usb-timing]\n"
               "                      [--plug-script FILE [--plug-start UNIX-SECONDS]] COMMAND [OPTIONS]\n"
               "  (this build has no window: only the commands)\n",
               stderr);
    std::fputs(kavlo::sim::kDemoOptionsUsage, stderr);
    return 2;
}
