/*
 * Each handle shares one SimulatedBus: a write sleeps the bus time, hands the report to the unit
 * and queues each answer in the inbound deque ordered by arrival time, while a read takes the
 * front report once it is due and otherwise waits on the condition variable. The node lists one
 * device at kSimulatedNodePath and opens handles only for that path.
 */
#include "bench/simulated_node.h"

#include <algorithm>
#include <cstring>

namespace kavlo::bench {

using namespace std::chrono_literals;
using Clock = SimulatedBus::Clock;

namespace {
constexpr auto kBusTime = 1ms;
}

void SimulatedHandle::interrupt()
{
    std::lock_guard lock(m_bus.mutex);
    m_interrupted = true;
    m_bus.arrived.notify_all();
}

int SimulatedHandle::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_bus.mutex);
    for (;;) {
        const auto now = Clock::now();
        if (m_interrupted)
            return 0;
        // Only the front needs checking, as inbound stays sorted by arrival time.
        if (!m_bus.inbound.empty() && m_bus.inbound.front().first <= now) {
            const auto& report = m_bus.inbound.front().second;
            const std::size_t n = std::min(report.size(), buffer.size());
            std::memcpy(buffer.data(), report.data(), n);
            m_bus.inbound.pop_front();
            return static_cast<int>(n);
        }
        if (now >= deadline)
            return 0;
        // With no deadline and nothing queued, only a notify wakes it; otherwise it also wakes at
        // the deadline or when the front report falls due.
        if (m_bus.inbound.empty() && timeoutMs < 0)
            m_bus.arrived.wait(lock);
        else
            m_bus.arrived.wait_until(lock, m_bus.inbound.empty() ? deadline
                                                                 : std::min(deadline, m_bus.inbound.front().first));
    }
}

bool SimulatedHandle::write(std::span<const std::uint8_t> report)
{
    m_sleeper.sleep(kBusTime);
    std::lock_guard lock(m_bus.mutex);
    const auto now = Clock::now();
    for (auto& answer : m_bus.unit.receive(report)) {
        // Answers are spaced by the bus time: with answer.after zero and lastArrival in the past,
        // a write at T queues one answer at T+1 ms and a second at max(T, T+1 ms)+1 ms = T+2 ms.
        const auto at = std::max(now + answer.after, m_bus.lastArrival) + kBusTime;
        m_bus.lastArrival = at;
        // upper_bound keeps reports of equal time in the order they were queued.
        const auto place = std::upper_bound(m_bus.inbound.begin(), m_bus.inbound.end(), at,
                                            [](Clock::time_point t, const auto& entry) { return t < entry.first; });
        m_bus.inbound.insert(place, {at, std::move(answer.report)});
    }
    m_bus.arrived.notify_all();
    return true;
}

std::vector<HidDeviceInfo> SimulatedNode::enumerate()
{
    return {{kSimulatedNodePath, m_bus.unit.vendorId(), m_bus.unit.productId(), m_bus.unit.productName(),
             kSimulatedNodePath}};
}

std::unique_ptr<HidHandle> SimulatedNode::open(const std::string& path)
{
    return path == kSimulatedNodePath ? std::make_unique<SimulatedHandle>(m_bus) : nullptr;
}

std::optional<ReportLengths> SimulatedNode::reportLengths(const std::string& path)
{
    if (path != kSimulatedNodePath)
        return std::nullopt;
    return ReportLengths{m_bus.unit.inputReportLength(), m_bus.unit.outputReportLength(), true};
}

} // namespace kavlo::bench
