// The demo where there is no Qt (the Windows build): the commands against simulated units.
#include "cli/commands.h"
#include "core/app/program_text.h"
#include "sim/demo_command.h"

#include <cstdio>
#include <string>

int main(int systemArgc, char* systemArgv[])
{
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    kavlo::sim::DemoCommand demo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (kavlo::cli::isCommand(arg))
            return kavlo::sim::runDemoCommand(demo, argc, argv, i);
        if (i + 1 < argc && arg == "--units")
            demo.units = argv[++i];
        else if (i + 1 < argc && arg == "--trace")
            demo.trace = argv[++i];
        else if (i + 1 < argc && arg == "--mark-root")
            demo.markRoot = argv[++i];
        else if (arg == "--usb-timing")
            demo.usbTiming = true;
        else
            break;
    }
    std::fputs("usage: kavlo-rx4-demo [--units calyx,duo] [--trace FILE] [--mark-root DIR] [--usb-timing]\n"
               "                      COMMAND [OPTIONS]\n"
               "  (this build has no window: only the commands)\n",
               stderr);
    return 2;
}
