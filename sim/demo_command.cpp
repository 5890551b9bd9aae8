#include "sim/demo_command.h"

#include "cli/command_main.h"
#include "core/app/instance_guard.h"
#include "sim/sim_controller.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kavlo::sim {

const char* const kDemoOptionsUsage =
    "  --units LIST     the units plugged in at the start: calyx and duo, comma-separated\n"
    "  --trace FILE     every report a unit receives, a line each\n"
    "  --mark-root DIR  the single-instance marks below DIR as if it were /, not the user's own\n"
    "  --usb-timing     every report takes 1 ms on the bus each way, as with a real unit\n"
    "  --plug-script FILE  what happens on the bus over time, one event a line: SECONDS unplug N,\n"
    "                   SECONDS plug calyx|duo|other, SECONDS stall N SECONDS2, SECONDS fail-writes N;\n"
    "                   @CC:BB in place of SECONDS: once unit N receives a report CC BB (hex)\n"
    "  --plug-start UNIX-SECONDS  the script's second 0 (default: now), so commands run one\n"
    "                   after another live through one day\n";

std::chrono::milliseconds DemoCommand::scriptPast() const
{
    if (!plugStart)
        return std::chrono::milliseconds(0);
    const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - *plugStart);
    return std::max(past, std::chrono::milliseconds(0));
}

int takeDemoOption(int argc, char** argv, int i, DemoCommand& demo, std::string& error)
{
    const std::string arg = argv[i];
    if (arg == "--usb-timing") {
        demo.usbTiming = true;
        return 1;
    }
    if (arg != "--units" && arg != "--trace" && arg != "--mark-root" && arg != "--plug-script" && arg != "--plug-start")
        return 0;
    if (i + 1 >= argc)
        return -1;
    const std::string value = argv[i + 1];
    if (arg == "--units") {
        demo.units = value;
    } else if (arg == "--trace") {
        demo.trace = value;
    } else if (arg == "--mark-root") {
        demo.markRoot = value;
    } else if (arg == "--plug-script") {
        auto events = readPlugScript(value, error);
        if (!events)
            return -1;
        demo.plugScript = std::move(*events);
    } else {
        char* end = nullptr;
        const long long seconds = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end || seconds < 0) {
            error = "--plug-start takes seconds since 1970";
            return -1;
        }
        demo.plugStart = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    }
    return 2;
}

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
        auto bus = std::make_unique<SimController>(loop);
        if (demo.usbTiming) {
            bus->setUsbDelay(kUsbReportTime);
            bus->setOutputDelay(kUsbReportTime);
        }
        for (auto& unit : units)
            bus->plug(std::move(unit));
        schedulePlugScript(demo.plugScript, loop, *bus, demo.scriptPast());
        bus->setTraceHook([file = trace.get(), events = demo.plugScript, &bus = *bus](
                              int unit, std::span<const std::uint8_t> report) mutable {
            if (file) {
                const std::string line = traceLine(unit, report) + '\n';
                std::fwrite(line.data(), 1, line.size(), file);
                std::fflush(file);
            }
            runReportEvents(events, unit, report, bus);
        });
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
