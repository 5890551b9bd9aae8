#include "sim/sim_controller.h"

#include "sim/held_writes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace kavlo::sim {

struct SimController::Device final : HidDevice {
    struct Pending {
        Steady::time_point ready;
        std::uint64_t seq = 0;
        std::vector<std::uint8_t> report;
        bool flood = false;
    };

    Device(SimController& controller, SimUnit* simUnit) : owner(controller), unit(simUnit) {}
    // A wait of held writes that has not ended goes with the device.
    ~Device() override { stopWaiting(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::uint16_t vendorId() const override { return unit ? unit->vendorId() : foreign.vendorId; }
    std::uint16_t productId() const override { return unit ? unit->productId() : foreign.productId; }
    std::string productName() const override { return unit ? unit->productName() : foreign.productName; }
    int outputReportLength() const override
    {
        return unit ? unit->outputReportLength() : foreign.outputReportLength;
    }
    int inputReportLength() const override
    {
        return unit ? unit->inputReportLength() : foreign.inputReportLength;
    }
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
    void releaseWriting() override
    {
        if (unit)
            unit->giveBack(this);
    }

    void stopWaiting()
    {
        if (writeWait != 0)
            owner.m_clock.cancel(writeWait);
        writeWait = 0;
    }

    SimController& owner;
    SimUnit* unit = nullptr; // none for a foreign device
    ForeignDevice foreign;
    int foreignHandle = 0;
    int node = 0;
    std::uint64_t plug = 0;
    bool checkedOut = false;
    bool present = true;
    bool open = true;
    bool refusedInUse = false;
    std::deque<Pending> queue; // by ready time, then by the order the unit produced them
    Clock::Id writeWait = 0;
    HeldWrites held{unit, [this](std::span<const std::uint8_t> report) { return owner.write(*this, report); },
                    [this](std::chrono::milliseconds wait) {
                        stopWaiting();
                        writeWait = owner.m_clock.callAfter(wait, [this] {
                            writeWait = 0;
                            held.resume();
                        });
                    }};
    Steady::time_point lastDelivery{};
};

SimController::SimController(Clock& clock) : m_clock(clock) {}

SimController::~SimController()
{
    if (m_deliveryTimer != 0)
        m_clock.cancel(m_deliveryTimer);
    // A unit outlives the bus it was plugged into: this program's hold on it ends here.
    for (const auto& device : m_present)
        device->releaseWriting();
    for (const auto& device : m_detached)
        device->releaseWriting();
}

void SimController::start()
{
    m_started = true;
    announceChange();
}

void SimController::announceChange()
{
    if (!m_started)
        return;
    ++m_pendingChanges;
    m_clock.callAfter(std::chrono::milliseconds(0), [this, alive = lifetime()] {
        if (alive.expired())
            return;
        --m_pendingChanges;
        raiseDeviceChange();
    });
}

void SimController::enumerate(const EnumerateHandler& handler)
{
    if (!handler)
        return;
    // The handler may check devices out, which leaves the list as it is.
    for (std::size_t i = 0; i < m_present.size(); ++i) {
        if (!handler(*m_present[i], static_cast<int>(i)))
            break;
    }
}

HidDevice* SimController::checkOutByIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_present.size())
        return nullptr;
    Device& device = *m_present[static_cast<std::size_t>(index)];
    if (device.checkedOut)
        return nullptr;
    device.checkedOut = true;
    device.open = std::ranges::find(m_closed, device.unit) == m_closed.end();
    return &device;
}

void SimController::checkIn(HidDevice* device)
{
    // Compared by address only: the pointer may name a device that is long gone.
    const auto same = [device](const std::unique_ptr<Device>& d) { return d.get() == device; };
    if (const auto it = std::ranges::find_if(m_present, same); it != m_present.end()) {
        (*it)->checkedOut = false;
        (*it)->queue.clear();
        (*it)->held.clear();
        (*it)->stopWaiting();
        (*it)->releaseWriting();
    } else if (const auto gone = std::ranges::find_if(m_detached, same); gone != m_detached.end()) {
        m_detached.erase(gone);
    }
    scheduleDelivery();
}

void SimController::plug(SimUnit& unit)
{
    if (findPresent(unit))
        return;
    number(unit);
    attach(std::make_unique<Device>(*this, &unit));
}

SimUnit& SimController::plug(std::unique_ptr<SimUnit> unit)
{
    SimUnit& ref = *unit;
    m_ownedUnits.push_back(std::move(unit));
    plug(ref);
    return ref;
}

void SimController::attach(std::unique_ptr<Device> device)
{
    // As the kernel does: the lowest node number no device holds, and a plug number never reused.
    while (std::ranges::any_of(m_present, [&device](const auto& d) { return d->node == device->node; }))
        ++device->node;
    device->plug = ++m_plugs;
    m_present.push_back(std::move(device));
    announceChange();
}

void SimController::unplug(SimUnit& unit)
{
    const auto it = std::ranges::find_if(m_present, [&unit](const auto& d) { return d->unit == &unit; });
    if (it != m_present.end())
        detach(it);
}

void SimController::detach(std::vector<std::unique_ptr<Device>>::iterator it)
{
    std::unique_ptr<Device> device = std::move(*it);
    m_present.erase(it);
    device->queue.clear();
    device->present = false;
    device->releaseWriting();
    // A checked-out device stays a valid object until it is checked in; its held writes fail.
    if (device->checkedOut)
        m_detached.push_back(std::move(device));
    announceChange();
    scheduleDelivery();
}

bool SimController::isPlugged(const SimUnit& unit) const
{
    return findPresent(unit) != nullptr;
}

int SimController::addForeignDevice(ForeignDevice foreign)
{
    auto device = std::make_unique<Device>(*this, nullptr);
    device->foreign = std::move(foreign);
    device->foreignHandle = m_nextForeignHandle++;
    const int handle = device->foreignHandle;
    attach(std::move(device));
    return handle;
}

void SimController::removeForeignDevice(int handle)
{
    const auto it = std::ranges::find_if(m_present, [handle](const auto& d) {
        return !d->unit && d->foreignHandle == handle;
    });
    if (it != m_present.end())
        detach(it);
}

HidDevice* SimController::deviceOf(const SimUnit& unit) const
{
    return findPresent(unit);
}

void SimController::setAccessible(SimUnit& unit, bool accessible)
{
    std::erase(m_closed, &unit);
    if (!accessible)
        m_closed.push_back(&unit);
}

SimController::Device* SimController::findPresent(const SimUnit& unit) const
{
    const auto it = std::ranges::find_if(m_present, [&unit](const auto& d) { return d->unit == &unit; });
    return it == m_present.end() ? nullptr : it->get();
}

bool SimController::write(Device& device, std::span<const std::uint8_t> report)
{
    if (!device.present || !device.checkedOut || !device.open)
        return false;
    if (report.size() != static_cast<std::size_t>(std::max(device.outputReportLength(), 0)))
        return false;
    if (device.unit) {
        // Another program's lock refuses the write before it goes on the bus.
        device.refusedInUse = !device.unit->take(&device);
        if (device.refusedInUse)
            return false;
    }
    if (m_outputDelay > std::chrono::milliseconds(0))
        m_sleeper->sleep(m_outputDelay);
    if (!device.unit)
        return true;
    if (!unitTakesReport(*device.unit, *m_sleeper))
        return false;
    trace(unitNumber(*device.unit), report);
    // The trace may have pulled the unit: a report that never arrived has no answer.
    if (!device.present)
        return false;
    enqueue(device, device.unit->receive(report));
    return true;
}

void SimController::flood(SimUnit& unit, std::size_t count)
{
    Device* device = findPresent(unit);
    if (!device || !device->checkedOut || !device->open)
        return;
    enqueue(*device, unit.floodReports(count));
}

void SimController::enqueue(Device& device, std::vector<Answer> answers)
{
    if (answers.empty())
        return;
    // Answers are timed on the steady clock, as the units' own stalls are; the loop's clock only
    // wakes the bus when the earliest is due.
    const auto now = Steady::now();
    for (Answer& answer : answers) {
        Device::Pending pending{now + answer.after, m_nextSeq++, std::move(answer.report), answer.flood};
        const auto at = std::ranges::upper_bound(device.queue, pending.ready, {}, &Device::Pending::ready);
        device.queue.insert(at, std::move(pending));
    }
    scheduleDelivery();
}

SimController::Device* SimController::nextDue(Steady::time_point& due) const
{
    Device* best = nullptr;
    std::uint64_t bestSeq = 0;
    for (const auto& device : m_present) {
        if (device->queue.empty())
            continue;
        const Device::Pending& head = device->queue.front();
        // The bus carries one report at a time, each taking the set delay; a flood does not wait.
        const auto at = head.flood ? head.ready
                                   : std::max(head.ready, device->lastDelivery) + m_usbDelay;
        if (!best || at < due || (at == due && head.seq < bestSeq)) {
            best = device.get();
            due = at;
            bestSeq = head.seq;
        }
    }
    return best;
}

void SimController::scheduleDelivery()
{
    if (m_delivering)
        return;
    if (m_deliveryTimer != 0)
        m_clock.cancel(m_deliveryTimer);
    m_deliveryTimer = 0;
    Steady::time_point due;
    if (!nextDue(due))
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Steady::now());
    // When the clock says the time has come, it has: a test's clock moves on its own.
    m_deliveryTimer = m_clock.callAfter(std::max(wait, std::chrono::milliseconds(0)), [this] {
        m_deliveryTimer = 0;
        if (!m_delivering)
            deliverNext();
    });
}

void SimController::deliver(Device& device)
{
    Device::Pending pending = std::move(device.queue.front());
    device.queue.pop_front();
    device.lastDelivery = Steady::now();
    if (!pending.report.empty()) {
        m_delivering = true;
        const std::span<const std::uint8_t> report(pending.report);
        raiseDeviceData(device, report[0], report.subspan(1));
        m_delivering = false;
    }
    // The handler may have unplugged or checked in the device; it is not looked at again.
    scheduleDelivery();
}

std::size_t SimController::pendingAnswers() const
{
    std::size_t n = 0;
    for (const auto& device : m_present)
        n += device->queue.size();
    return n;
}

bool SimController::deliverNext()
{
    if (m_delivering)
        return false;
    Steady::time_point due;
    Device* device = nextDue(due);
    if (!device)
        return false;
    deliver(*device);
    return true;
}

bool SimController::runUntilIdle(const std::function<void()>& turnLoop, int maxSteps)
{
    if (m_delivering)
        return false;
    for (int step = 0; step < maxSteps; ++step) {
        turnLoop();
        if (m_pendingChanges > 0)
            continue;
        if (!deliverNext())
            return true;
    }
    return false;
}

void SimController::setTraceHook(TraceHook hook)
{
    m_traceFile.reset();
    m_traceHook = std::move(hook);
}

bool SimController::traceToFile(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    m_traceHook = nullptr;
    m_traceFile.reset(file);
    return true;
}

void SimController::trace(int unitNumber, std::span<const std::uint8_t> report)
{
    if (m_traceHook)
        m_traceHook(unitNumber, report);
    if (m_traceFile) {
        const std::string line = traceLine(unitNumber, report) + '\n';
        std::fwrite(line.data(), 1, line.size(), m_traceFile.get());
        std::fflush(m_traceFile.get());
    }
}

void SimController::advanceUnits(std::chrono::milliseconds elapsed)
{
    for (const auto& device : m_present) {
        if (device->unit)
            device->unit->advance(elapsed);
    }
}

void SimController::startUnitClock(std::chrono::milliseconds period)
{
    period = std::max(period, std::chrono::milliseconds(1));
    m_unitClock.emplace(m_clock, period, [this, period] { advanceUnits(period); });
    m_unitClock->switchOn();
}

} // namespace kavlo::sim
