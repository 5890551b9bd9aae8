// The program on its real HID layer (controller, device reader thread, event posting) with one
// simulated single-fan unit in place of the kernel's hidraw node: writes block 1 ms, each input
// report takes 1 ms on the bus, and reads wait for a report up to their timeout as hidapi's do.
// The device watch stands for a running udev that reports no change.
#include "gui/app/startup.h"
#include "core/device/system_hid_controller.h"
#include "sim/sleeper.h"
#include "sim/sim_unit.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kBusTime = 1ms;
constexpr char kNodePath[] = "/dev/hidraw-simulated";

// The unit and the reports on their way to the computer, shared by the two handles on the node.
struct Bus {
    explicit Bus(kavlo::sim::SimUnit& simUnit) : unit(simUnit) {}

    kavlo::sim::SimUnit& unit;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<Clock::time_point, std::vector<std::uint8_t>>> inbound; // by time
    Clock::time_point lastArrival{};
};

class BusHandle final : public kavlo::HidHandle {
public:
    explicit BusHandle(Bus& bus) : m_bus(bus) {}

    // Like the program's own handle on a hidraw node: waits for a report without a limit unless
    // given one, and a stop wakes it.
    bool wakeable() const override { return true; }

    void interrupt() override
    {
        std::lock_guard lock(m_bus.mutex);
        m_interrupted = true;
        m_bus.arrived.notify_all();
    }

    int read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                            : Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock lock(m_bus.mutex);
        for (;;) {
            const auto now = Clock::now();
            if (m_interrupted)
                return 0;
            if (!m_bus.inbound.empty() && m_bus.inbound.front().first <= now) {
                const auto& report = m_bus.inbound.front().second;
                const std::size_t n = std::min(report.size(), buffer.size());
                std::memcpy(buffer.data(), report.data(), n);
                m_bus.inbound.pop_front();
                return static_cast<int>(n);
            }
            if (now >= deadline)
                return 0;
            if (m_bus.inbound.empty() && timeoutMs < 0)
                m_bus.arrived.wait(lock);
            else
                m_bus.arrived.wait_until(lock, m_bus.inbound.empty() ? deadline
                                                                     : std::min(deadline, m_bus.inbound.front().first));
        }
    }

    bool write(std::span<const std::uint8_t> report) override
    {
        // A USB write returns once the report is handed over.
        m_sleeper.sleep(kBusTime);
        std::lock_guard lock(m_bus.mutex);
        const auto now = Clock::now();
        for (auto& answer : m_bus.unit.receive(report)) {
            const auto at = std::max(now + answer.after, m_bus.lastArrival) + kBusTime;
            m_bus.lastArrival = at;
            const auto place = std::upper_bound(m_bus.inbound.begin(), m_bus.inbound.end(), at,
                                                [](Clock::time_point t, const auto& entry) { return t < entry.first; });
            m_bus.inbound.insert(place, {at, std::move(answer.report)});
        }
        m_bus.arrived.notify_all();
        return true;
    }

private:
    Bus& m_bus;
    kavlo::ThreadSleeper m_sleeper;
    bool m_interrupted = false; // guarded by the bus mutex
};

class SimulatedNode final : public kavlo::HidBackend {
public:
    explicit SimulatedNode(kavlo::sim::SimUnit& unit) : m_bus(unit) {}

    std::vector<kavlo::HidDeviceInfo> enumerate() override
    {
        return {{kNodePath, m_bus.unit.vendorId(), m_bus.unit.productId(), m_bus.unit.productName(), kNodePath}};
    }

    std::unique_ptr<kavlo::HidHandle> open(const std::string& path) override
    {
        return path == kNodePath ? std::make_unique<BusHandle>(m_bus) : nullptr;
    }

    std::optional<kavlo::ReportLengths> reportLengths(const std::string& path) override
    {
        if (path != kNodePath)
            return std::nullopt;
        return kavlo::ReportLengths{m_bus.unit.inputReportLength(), m_bus.unit.outputReportLength(), true};
    }

private:
    Bus m_bus;
};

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
        return std::make_unique<kavlo::SystemHidController>(loop, std::make_unique<SimulatedNode>(unit),
                                                            std::make_unique<QuietWatch>());
    };
    return kavlo::runProgram(argc, argv, options);
}
