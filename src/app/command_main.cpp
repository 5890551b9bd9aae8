// The commands' program, without Qt and without a display. Users start it through kavlo-rx4.
#include "app/system_command.h"

int main(int argc, char* argv[])
{
    return kavlo::runSystemCommand(argc, argv);
}
