// The commands' program, without Qt and without a display. Users start it through kavlo-rx4.
#include "app/system_command.h"
#include "core/app/program_text.h"

int main(int argc, char* argv[])
{
    kavlo::openClosedStandardStreams();
    return kavlo::runSystemCommand(argc, argv);
}
