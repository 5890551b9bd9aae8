// The commands' program, without Qt and without a display. Users start it through kavlo-rx4.
#include "cli/command_main.h"
#include "cli/loop_hid_controller.h"
#include "platform/linux/hidapi_backend.h"

int main(int argc, char* argv[])
{
    return kavlo::cli::runCommandMain(argc, argv, [](kavlo::cli::SteadyLoop& loop) {
        return std::make_unique<kavlo::cli::LoopHidController>(loop, kavlo::makeHidapiBackend());
    });
}
