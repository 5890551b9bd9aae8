#pragma once

#include "core/loop/event_loop.h"
#include "sim/plug_script.h"
#include "sim/sim_controller.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::sim {

// The simulated bus of the demo, for the window and the commands alike.
struct DemoCommand {
    std::string units = "calyx,duo";
    // Every report on the bus is written here, a line each.
    std::optional<std::string> trace;
    // The single-instance marks below this folder as if it were /, not the user's own.
    std::optional<std::string> markRoot;
    // Every report takes kUsbReportTime on the bus each way, as with a real unit.
    bool usbTiming = false;
    // What happens on the bus over time, and when the script's second 0 was (default: the start).
    std::vector<PlugEvent> plugScript;
    std::optional<std::chrono::system_clock::time_point> plugStart;

    // How long ago the script's second 0 was.
    std::chrono::milliseconds scriptPast() const;
};

// The demo's bus with its units plugged, its script set on the loop and its trace open, under the
// system's own controller: a watch of the bus for the window, comparisons of enumerations for a
// command, as on the computer's own devices. nullptr, with error set, when the units or the trace
// file are wrong.
std::unique_ptr<SimController> makeDemoController(const DemoCommand& demo, EventLoop& loop, bool watch,
                                                  std::string& error);

// Takes the bus option at argv[i]: the number of words it took, 0 when argv[i] is no bus option,
// -1 when its value is missing or wrong (error says why when it can).
int takeDemoOption(int argc, char** argv, int i, DemoCommand& demo, std::string& error);
// The lines of the usage that describe the bus options.
extern const char* const kDemoOptionsUsage;

// A command of the demo against simulated units, on the command's own loop, without Qt.
// argv[first] is the command; argv[0] is the program's name.
int runDemoCommand(const DemoCommand& demo, int argc, char** argv, int first);

} // namespace kavlo::sim
