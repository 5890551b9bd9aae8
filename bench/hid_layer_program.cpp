// The program on its real HID layer (controller, device reader and writer threads, event posting)
// with one simulated single-fan unit on the simulated bus in place of the kernel's hidraw node,
// each report taking 1 ms each way. The device watch stands
// for a running udev that reports no change.
#include "sim/sim_bus.h"
#include "core/device/system_hid_controller.h"
#include "gui/app/startup.h"

namespace {

class QuietWatch final : public kavlo::DeviceWatch {
public:
    bool start(std::function<void()>) override { return true; }
};

} // namespace

int main(int argc, char* argv[])
{
    // The bus outlives the controller on it.
    kavlo::sim::SimBus bus;
    bus.setUsbTiming(true);
    bus.plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
    kavlo::ProgramOptions options;
    options.makeController = [&bus](kavlo::EventLoop& loop) {
        return std::make_unique<kavlo::SystemHidController>(loop, bus.backend(), std::make_unique<QuietWatch>());
    };
    return kavlo::runProgram(argc, argv, options);
}
