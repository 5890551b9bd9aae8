// The program on its real HID layer (controller, device reader and writer threads, event posting)
// with one simulated single-fan unit in place of the kernel's hidraw node. The device watch stands
// for a running udev that reports no change.
#include "bench/simulated_node.h"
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
    kavlo::sim::SimUnit unit(kavlo::sim::Model::Calyx);
    kavlo::ProgramOptions options;
    options.makeController = [&unit](kavlo::EventLoop& loop) {
        return std::make_unique<kavlo::SystemHidController>(loop, std::make_unique<kavlo::bench::SimulatedNode>(unit),
                                                            std::make_unique<QuietWatch>());
    };
    return kavlo::runProgram(argc, argv, options);
}
