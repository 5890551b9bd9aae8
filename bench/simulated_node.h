#pragma once

// A simulated single-fan unit in place of the kernel's hidraw node: writes block 1 ms, each input
// report takes 1 ms on the bus, and reads wait for a report without a limit, as the program's own
// handle on a hidraw node does, until a stop wakes them.
#include "core/device/hid_backend.h"
#include "sim/sim_unit.h"
#include "sim/sleeper.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kavlo::bench {

inline constexpr char kSimulatedNodePath[] = "/dev/hidraw-simulated";

// The unit and the reports on their way to the computer, shared by the handles on the node.
struct SimulatedBus {
    using Clock = std::chrono::steady_clock;

    explicit SimulatedBus(sim::SimUnit& simUnit) : unit(simUnit) {}

    sim::SimUnit& unit;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<Clock::time_point, std::vector<std::uint8_t>>> inbound; // by time
    Clock::time_point lastArrival{};
};

class SimulatedHandle final : public HidHandle {
public:
    explicit SimulatedHandle(SimulatedBus& bus) : m_bus(bus) {}

    bool wakeable() const override { return true; }
    void interrupt() override;
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    // A USB write returns once the report is handed over.
    bool write(std::span<const std::uint8_t> report) override;

private:
    SimulatedBus& m_bus;
    ThreadSleeper m_sleeper;
    bool m_interrupted = false; // guarded by the bus mutex
};

class SimulatedNode final : public HidBackend {
public:
    explicit SimulatedNode(sim::SimUnit& unit) : m_bus(unit) {}

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;
    std::optional<ReportLengths> reportLengths(const std::string& path) override;

private:
    SimulatedBus m_bus;
};

} // namespace kavlo::bench
