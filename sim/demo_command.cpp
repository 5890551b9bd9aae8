#include "sim/demo_command.h"

#include "cli/command_main.h"
#include "core/app/instance_guard.h"
#include "sim/sim_bus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kavlo::sim {

int runDemoCommand(const DemoCommand& demo, int argc, char** argv, int first)
{
    std::string error;
    auto units = makeUnits(demo.units, error);
    if (!error.empty()) {
        std::fprintf(stderr, "kavlo-rx4-demo: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace{nullptr, &std::fclose};
    if (demo.trace) {
        trace.reset(std::fopen(demo.trace->c_str(), "w"));
        if (!trace) {
            std::fprintf(stderr, "kavlo-rx4-demo: %s: %s\n", demo.trace->c_str(), std::strerror(errno));
            return 2;
        }
    }
    auto makeBus = [&units, &trace, &demo](cli::SteadyLoop& loop) -> std::unique_ptr<HidController> {
        auto bus = std::make_unique<SimBus>(loop);
        if (demo.usbTiming) {
            bus->setUsbDelay(kUsbReportTime);
            bus->setOutputDelay(kUsbReportTime);
        }
        for (auto& unit : units)
            bus->plug(std::move(unit));
        if (trace) {
            bus->setTraceHook([file = trace.get()](int unit, std::span<const std::uint8_t> report) {
                const std::string line = traceLine(unit, report) + '\n';
                std::fwrite(line.data(), 1, line.size(), file);
                std::fflush(file);
            });
        }
        bus->startUnitClock();
        return bus;
    };
    std::function<std::unique_ptr<InstanceGuard>()> makeGuard;
    if (demo.markRoot)
        makeGuard = [root = *demo.markRoot] { return makeInstanceGuard(root); };
    // The command sees its own name first, then its words.
    std::vector<char*> words{argv[0]};
    words.insert(words.end(), argv + first, argv + argc);
    return cli::runCommandMain(static_cast<int>(words.size()), words.data(), makeBus, makeGuard);
}

} // namespace kavlo::sim
