#pragma once

#include "sim/plug_script.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::sim {

// What one report takes on a full-speed interrupt endpoint, each way.
inline constexpr std::chrono::milliseconds kUsbReportTime{1};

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

// Takes the bus option at argv[i]: the number of words it took, 0 when argv[i] is no bus option,
// -1 when its value is missing or wrong (error says why when it can).
int takeDemoOption(int argc, char** argv, int i, DemoCommand& demo, std::string& error);
// The lines of the usage that describe the bus options.
extern const char* const kDemoOptionsUsage;

// A command of the demo against simulated units, on the command's own loop, without Qt.
// argv[first] is the command; argv[0] is the program's name.
int runDemoCommand(const DemoCommand& demo, int argc, char** argv, int first);

} // namespace kavlo::sim
