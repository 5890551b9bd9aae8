// The program as users run it, with one simulated single-fan unit on a bus that takes 1 ms per
// report each way in place of the computer's HID devices: the unit is found, selected and polled
// like a real one.
#include "gui/app/startup.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"

#include <QCoreApplication>

#include <chrono>

int main(int argc, char* argv[])
{
    using namespace std::chrono_literals;
    kavlo::ProgramOptions options;
    options.makeController = [](kavlo::EventLoop& loop) {
        auto sim = std::make_unique<kavlo::sim::SimController>(loop);
        sim->bus().setUsbTiming(true);
        sim->plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
        return sim;
    };
    return kavlo::runProgram(argc, argv, options);
}
