#include "sim/sim_bus.h"

#include "sim/held_writes.h"

#include <algorithm>

namespace kavlo::sim {

struct SimBus::Device final : HidDevice {
    Device(SimBus& bus, SimUnit& simUnit) : owner(bus), unit(simUnit) {}

    std::uint16_t vendorId() const override { return unit.vendorId(); }
    std::uint16_t productId() const override { return unit.productId(); }
    std::string productName() const override { return unit.productName(); }
    int outputReportLength() const override { return unit.outputReportLength(); }
    int inputReportLength() const override { return unit.inputReportLength(); }
    bool writeFile(std::span<const std::uint8_t> report) override { return owner.write(*this, report); }
    void writeReports(std::vector<std::vector<std::uint8_t>> reports, std::function<void(bool taken)> done) override
    {
        held.hand(std::move(reports), std::move(done));
    }
    bool writing() const override { return held.holding(); }
    bool isOpen() const override { return open; }
    std::string path() const override { return "/dev/sim-hidraw" + std::to_string(node); }
    std::string plugId() const override { return std::to_string(plug); }
    bool inUse() const override { return refusedInUse; }
    void releaseWriting() override { unit.giveBack(this); }

    SimBus& owner;
    SimUnit& unit;
    bool checkedOut = false;
    bool present = true;
    bool open = true;
    bool refusedInUse = false;
    int node = 0;
    std::uint64_t plug = 0;
    // Answers in flight hold on to this; a check-in or an unplug makes a new one, so they are lost.
    std::shared_ptr<const bool> lending = std::make_shared<const bool>(true);
    HeldWrites held{&unit, [this](std::span<const std::uint8_t> report) { return owner.write(*this, report); },
                    [this](std::chrono::milliseconds wait) {
                        owner.m_clock.callAfter(wait, [this, lent = std::weak_ptr<const bool>(lending)] {
                            if (!lent.expired())
                                held.resume();
                        });
                    }};
};

SimBus::SimBus(Clock& clock) : m_clock(clock) {}

SimBus::~SimBus()
{
    // A unit outlives the bus it was plugged into: this program's hold on it ends here.
    for (const auto& device : m_present)
        device->releaseWriting();
    for (const auto& device : m_detached)
        device->releaseWriting();
}

void SimBus::start()
{
    m_started = true;
    announceChange();
}

void SimBus::announceChange()
{
    if (!m_started)
        return;
    m_clock.callAfter(std::chrono::milliseconds(0), [this, alive = lifetime()] {
        if (!alive.expired())
            raiseDeviceChange();
    });
}

void SimBus::enumerate(const EnumerateHandler& handler)
{
    if (!handler)
        return;
    for (std::size_t i = 0; i < m_present.size(); ++i) {
        if (!handler(*m_present[i], static_cast<int>(i)))
            break;
    }
}

HidDevice* SimBus::checkOutByIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_present.size())
        return nullptr;
    Device& device = *m_present[static_cast<std::size_t>(index)];
    if (device.checkedOut)
        return nullptr;
    device.checkedOut = true;
    device.open = std::ranges::find(m_closed, &device.unit) == m_closed.end();
    return &device;
}

void SimBus::checkIn(HidDevice* device)
{
    const auto same = [device](const std::unique_ptr<Device>& d) { return d.get() == device; };
    if (const auto it = std::ranges::find_if(m_present, same); it != m_present.end()) {
        (*it)->checkedOut = false;
        (*it)->lending = std::make_shared<const bool>(true);
        (*it)->held.clear();
        (*it)->releaseWriting();
    } else if (const auto gone = std::ranges::find_if(m_detached, same); gone != m_detached.end()) {
        m_detached.erase(gone);
    }
}

SimUnit& SimBus::plug(std::unique_ptr<SimUnit> unit)
{
    SimUnit& ref = *unit;
    m_units.push_back(std::move(unit));
    plug(ref);
    return ref;
}

void SimBus::plug(SimUnit& unit)
{
    if (findPresent(unit))
        return;
    number(unit);
    attach(unit);
}

void SimBus::plugOther(ForeignDevice foreign)
{
    auto other = std::make_unique<SimUnit>();
    other->setIds(foreign.vendorId, foreign.productId);
    other->setProductName(std::move(foreign.productName));
    other->setReportLengths(foreign.outputReportLength, foreign.inputReportLength);
    SimUnit& ref = *other;
    m_units.push_back(std::move(other));
    attach(ref);
}

void SimBus::attach(SimUnit& unit)
{
    auto device = std::make_unique<Device>(*this, unit);
    // As the kernel does: the lowest node number no device holds, and a plug number never reused.
    while (std::ranges::any_of(m_present, [&device](const auto& d) { return d->node == device->node; }))
        ++device->node;
    device->plug = ++m_plugs;
    m_present.push_back(std::move(device));
    announceChange();
}

void SimBus::unplug(SimUnit& unit)
{
    const auto it = std::ranges::find_if(m_present, [&unit](const auto& d) { return &d->unit == &unit; });
    if (it == m_present.end())
        return;
    std::unique_ptr<Device> device = std::move(*it);
    m_present.erase(it);
    device->present = false;
    device->lending = std::make_shared<const bool>(true);
    device->releaseWriting();
    if (device->checkedOut)
        m_detached.push_back(std::move(device));
    announceChange();
}

void SimBus::setAccessible(SimUnit& unit, bool accessible)
{
    std::erase(m_closed, &unit);
    if (!accessible)
        m_closed.push_back(&unit);
}

SimBus::Device* SimBus::findPresent(const SimUnit& unit) const
{
    const auto it = std::ranges::find_if(m_present, [&unit](const auto& d) { return &d->unit == &unit; });
    return it == m_present.end() ? nullptr : it->get();
}

bool SimBus::write(Device& device, std::span<const std::uint8_t> report)
{
    if (!device.present || !device.checkedOut || !device.open)
        return false;
    if (report.size() != static_cast<std::size_t>(std::max(device.outputReportLength(), 0)))
        return false;
    device.refusedInUse = !device.unit.take(&device);
    if (device.refusedInUse)
        return false;
    if (m_outputDelay.count() > 0)
        m_sleeper->sleep(m_outputDelay);
    if (!unitTakesReport(device.unit, *m_sleeper))
        return false;
    if (m_traceHook)
        m_traceHook(unitNumber(device.unit), report);
    // The hook may have pulled the unit: a report that never arrived has no answer.
    if (!device.present)
        return false;
    for (Answer& answer : device.unit.receive(report)) {
        const auto after = answer.after + m_usbDelay;
        m_clock.callAfter(after, [this, lending = std::weak_ptr<const bool>(device.lending), &device,
                                  bytes = std::move(answer.report)] {
            if (lending.expired() || bytes.empty())
                return;
            const std::span<const std::uint8_t> whole(bytes);
            raiseDeviceData(device, whole[0], whole.subspan(1));
        });
    }
    return true;
}

void SimBus::startUnitClock(std::chrono::milliseconds period)
{
    m_unitPeriod = std::max(period, std::chrono::milliseconds(1));
    tickUnits();
}

void SimBus::tickUnits()
{
    m_clock.callAfter(m_unitPeriod, [this, alive = lifetime()] {
        if (alive.expired())
            return;
        for (const auto& device : m_present)
            device->unit.advance(m_unitPeriod);
        tickUnits();
    });
}

} // namespace kavlo::sim
