// `show` as an installer runs it: the program's small entry handing over to the commands' program,
// with one simulated unit whose bus takes 1 ms per report each way, from the spawn to the exit of
// the process. The floor is what no program
// can avoid: a bare process's start and exit, plus a bare client on an identical bus in this
// process that asks the serial number, walks the 22 requests of the read chain with a 1 ms pause
// after each answer, and asks the three link and filter values with their 20 ms pauses, as `show`
// must. The three are measured in turn, run after run, after one unmeasured start of each
// program that fills the file cache.
//   bench_show [--runs N] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]
#include "bench/child_process.h"
#include "bench/stats.h"
#include "cli/steady_loop.h"
#include "core/device/frames.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "sim/sim_controller.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kavlo::bench::Command;

std::string byte(std::uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

// The least a client can do on the wire for what `show` prints; its time in ms.
double floorExchange()
{
    kavlo::cli::SteadyLoop loop;
    kavlo::sim::SimController bus(loop);
    bus.bus().setUsbTiming(true);
    bus.plug(std::make_unique<kavlo::sim::SimUnit>());
    bus.start();
    const auto listed = [&bus] {
        int count = 0;
        bus.enumerate([&count](kavlo::HidDevice&, int) { return ++count > 0; });
        return count > 0;
    };
    if (!loop.runFor(10s, listed))
        return 0;
    kavlo::HidDevice* device = bus.checkOutByIndex(0);
    if (!device)
        return 0;

    // Each step asks one value; a pause comes before the step that needs one.
    struct Step {
        std::uint8_t code;
        std::chrono::milliseconds pauseBefore;
    };
    std::vector<Step> steps{{kavlo::ParamSerialNumber, 0ms}, {kavlo::ParamDeviceMode, 0ms}};
    for (auto code = kavlo::nextChainRequest(kavlo::ParamDeviceMode); code; code = kavlo::nextChainRequest(*code))
        steps.push_back({*code, 1ms});
    steps.push_back({kavlo::ParamWifiLinkState, 1ms});
    steps.push_back({kavlo::ParamMasterLinkState, 20ms});
    steps.push_back({kavlo::ParamFilterTimer, 20ms});

    std::size_t next = 0;
    bool done = false;
    const auto ask = [&] {
        const Step& step = steps[next++];
        loop.pause(step.pauseBefore, [&, code = step.code] {
            kavlo::sendParameter(device, kavlo::ParamReadRequest, byte(code));
        });
    };
    bus.setOnDeviceData([&](kavlo::HidDevice&, std::uint8_t, std::span<const std::uint8_t> data) {
        if (data.empty() || data[0] != steps[next - 1].code)
            return;
        if (next == steps.size())
            done = true;
        else
            ask();
    });
    const auto start = std::chrono::steady_clock::now();
    ask();
    if (!loop.runFor(10s, [&done] { return done; }))
        return 0;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    bus.checkIn(device);
    return ms;
}

// One run of a program to its exit, in ms; nothing when it failed or printed nothing.
std::optional<double> runToExit(const Command& command, bool wantsOutput)
{
    auto child = kavlo::bench::spawnChild(command);
    if (!child)
        return std::nullopt;
    kavlo::bench::collect({&*child}, 60);
    if (!WIFEXITED(child->status) || WEXITSTATUS(child->status) != 0 || (wantsOutput && child->text.empty())) {
        std::fprintf(stderr, "bench_show: %s did not end well (status %d)\n", command[0].c_str(), child->status);
        return std::nullopt;
    }
    return static_cast<double>(child->exitNs - child->spawnNs) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    std::string title = "show, simulated unit with USB timing";
    Command program, bare;
    Command* target = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--") == 0)
            target = target ? &bare : &program;
        else if (target)
            target->push_back(argv[i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--title") == 0 && hasValue)
            title = argv[++i];
    }
    if (program.empty() || bare.empty()) {
        std::fputs("usage: bench_show [--runs N] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]\n", stderr);
        return 2;
    }

    if (!runToExit(program, true) || !runToExit(bare, false))
        return 1;
    std::vector<double> showMs, exchangeMs, bareMs, floorMs;
    for (int run = 0; run < runs; ++run) {
        const auto shown = runToExit(program, true);
        const double exchange = floorExchange();
        const auto started = runToExit(bare, false);
        if (!shown || !started || exchange <= 0)
            return 1;
        showMs.push_back(*shown);
        exchangeMs.push_back(exchange);
        bareMs.push_back(*started);
        floorMs.push_back(exchange + *started);
    }

    using namespace kavlo::bench;
    printHeader(title + " (" + std::to_string(runs) + " runs)");
    printRow("show, spawn to exit", summarise(showMs), "ms");
    printRow("floor: bare client, same bus", summarise(exchangeMs), "ms");
    printRow("floor: bare process, spawn to exit", summarise(bareMs), "ms");
    printRow("floor: the two together", summarise(floorMs), "ms");
    printRatio("ratio to the floor", showMs, floorMs, 1.3);
    std::printf("\n");
    return 0;
}
