/*
 * Reads the demo's own options into a DemoCommand, builds the simulated bus they describe, and
 * runs a command of the command line against it. takeDemoOption is called word by word until the
 * first command word. runDemoCommand then checks the units and the trace file before anything
 * starts. It hands runCommandMain a factory that builds the bus through makeDemoController, plus
 * an instance guard under --mark-root when one was given. With --plug-start, scriptPast tells how
 * far into the plug script a later command begins.
 */
#include "sim/demo_command.h"

#include "cli/command_main.h"
#include "core/app/instance_guard.h"
#include "app/system_command.h"
#include "sim/demo_locks.h"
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
    "                   SECONDS plug calyx|duo|other, SECONDS stall N SECONDS2, SECONDS fail-writes N\n"
    "  --plug-start UNIX-SECONDS  the script's second 0 (default: now), so commands run one\n"
    "                   after another live through one day\n";

// Time since plugStart, or zero when none was given; a start in the future is clamped to zero, and
// a start 90 s ago gives 90000 ms.
std::chrono::milliseconds DemoCommand::scriptPast() const
{
    if (!plugStart)
        return std::chrono::milliseconds(0);
    const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - *plugStart);
    return std::max(past, std::chrono::milliseconds(0));
}

// Returns the number of words taken: 1 for --usb-timing, 2 for an option with its value, 0 for a
// word that is not a demo option, and -1 for a missing or refused value.
int takeDemoOption(int argc, char** argv, int i, DemoCommand& demo, std::string& error)
{
    const std::string arg = argv[i];
    if (arg == "--usb-timing") {
        demo.usbTiming = true;
        return 1;
    }
    if (arg != "--units" && arg != "--trace" && arg != "--mark-root" && arg != "--plug-script" && arg != "--plug-start")
        return 0;
    // A value missing at the end of argv returns -1 without setting error.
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
        // readPlugScript fills error itself when it refuses the file.
        auto events = readPlugScript(value, error);
        if (!events)
            return -1;
        demo.plugScript = std::move(*events);
    } else {
        char* end = nullptr;
        const long long seconds = std::strtoll(value.c_str(), &end, 10);
        // The number must fill the whole word, so "" and "12x" are refused, and so is a negative
        // count.
        if (value.empty() || *end || seconds < 0) {
            error = "--plug-start takes seconds since 1970";
            return -1;
        }
        demo.plugStart = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    }
    return 2;
}

std::unique_ptr<SimController> makeDemoController(const DemoCommand& demo, EventLoop& loop, bool watch,
                                                  std::string& error)
{
    // makeUnits reports failure through error, so the error string decides, not the returned list.
    auto units = makeUnits(demo.units, error);
    if (!error.empty())
        return nullptr;
    SimController::Options options;
    options.watch = watch;
    // Only a controller that does not watch gets the command line's HID options.
    if (!watch)
        options.controller = commandHidOptions();
    auto controller = std::make_unique<SimController>(loop, options);
    SimBus& bus = controller->bus();
    // A trace file that cannot be opened ends with no controller and error set.
    if (demo.trace && !bus.traceToFile(*demo.trace, error))
        return nullptr;
    bus.setUsbTiming(demo.usbTiming);
    bus.setUnitLocks(demoUnitLocks(demo.markRoot.value_or("/")));
    for (auto& unit : units)
        bus.plug(std::move(unit));
    // The script's events and the units' own time are timers of the program's loop.
    schedulePlugScript(demo.plugScript, loop, bus, demo.scriptPast());
    // The unit clock starts after every unit is plugged in and the script is scheduled.
    bus.startUnitClock(loop);
    return controller;
}

int runDemoCommand(const DemoCommand& demo, int argc, char** argv, int first)
{
    std::string error;
    // Wrong units or a trace that cannot be written end the demo before the command starts.
    makeUnits(demo.units, error);
    // Opening with "w" empties the trace file, so an unwritable path is caught here, before the
    // command starts.
    if (error.empty() && demo.trace) {
        std::FILE* trace = std::fopen(demo.trace->c_str(), "w");
        if (trace)
            std::fclose(trace);
        else
            error = *demo.trace + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "kavlo-rx4-demo: %s\n", error.c_str());
        return 2;
    }
    // The factory's error is dropped because units and trace were checked above; the bus is built
    // without watching.
    auto makeBus = [&demo](cli::SteadyLoop& loop) -> std::unique_ptr<HidController> {
        std::string ignored;
        return makeDemoController(demo, loop, false, ignored);
    };
    std::function<std::unique_ptr<InstanceGuard>()> makeGuard;
    // Without --mark-root, makeGuard stays empty.
    if (demo.markRoot)
        makeGuard = [root = *demo.markRoot] { return makeInstanceGuard(root); };
    // The command sees its own name first, then its words.
    std::vector<char*> words{argv[0]};
    // The demo options are dropped, so the command sees only argv[0] and the words from its own
    // name on.
    words.insert(words.end(), argv + first, argv + argc);
    return cli::runCommandMain(static_cast<int>(words.size()), words.data(), makeBus, makeGuard);
}

} // namespace kavlo::sim
