// The commands' program as kavlo-rx4 hands over to it, with one simulated unit in place of the
// computer's HID devices: writes block 1 ms and each input report takes 1 ms on the bus, as on a
// unit's full-speed interrupt endpoint. Its single-instance marks lie below the folder that
// KAVLO_BENCH_MARK_ROOT names, so an open window does not stop it.
#include "cli/command_main.h"
#include "core/app/instance_guard.h"
#include "app/system_command.h"
#include "sim/sim_controller.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    using namespace std::chrono_literals;
    const char* root = std::getenv("KAVLO_BENCH_MARK_ROOT");
    if (!root || !*root) {
        std::fputs("kavlo-rx4-command: KAVLO_BENCH_MARK_ROOT names no folder\n", stderr);
        return 2;
    }
    const std::string markRoot = root;
    return kavlo::cli::runCommandMain(
        argc, argv,
        [](kavlo::cli::SteadyLoop& loop) -> std::unique_ptr<kavlo::HidController> {
            // The commands' own controller, comparing enumerations, on the simulated bus.
            kavlo::sim::SimController::Options hid;
            hid.watch = false;
            hid.controller = kavlo::commandHidOptions();
            auto controller = std::make_unique<kavlo::sim::SimController>(loop, hid);
            controller->bus().setUsbTiming(true);
            controller->plug(std::make_unique<kavlo::sim::SimUnit>());
            controller->bus().startUnitClock(loop);
            return controller;
        },
        [&markRoot] { return kavlo::makeInstanceGuard(markRoot); });
}
