/*
 * Simulates a hidraw-style bus of virtual units behind the HID backend, watch and handle
 * interfaces. One shared State, guarded by one recursive mutex and one condition variable, holds
 * the present nodes, open handles, owned units and timing switches. SimBackend lists and opens
 * nodes; each SimHandle's write goes through carry to the unit, and the unit's answers are queued
 * by ready time for the handle's reads to wait on. Every plug, pull, read, write, stall and hold
 * change wakes the condition variable, which blocked readers and the idle and waitUntil checks
 * depend on. Backends, handles and watches hold State by shared_ptr, so they outlive SimBus, whose
 * destructor marks State closed.
 */
#include "sim/sim_bus.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace kavlo::sim {

namespace {

using Steady = std::chrono::steady_clock;

constexpr char kNodePrefix[] = "/dev/sim-hidraw";

} // namespace

// Shared by the bus, its backends, handles and watches; each access in this file takes mutex
// first, and waits release it only inside the condition variable.
struct SimBus::State {
    // One unit answer waiting for a read: ready is the earliest time a read may take it, and flood
    // marks an unsolicited report that due() lets through without bus pacing.
    struct Inbound {
        Steady::time_point ready;
        std::vector<std::uint8_t> report;
        bool flood = false;
    };

    // One device on the bus from its plug to its pull.
    struct Node {
        // Chosen by attach as the lowest number no present node holds, so a pulled node's number
        // is handed out again.
        int number = 0;
        // Taken from the plugs counter, so it grows with every plug and is never reused; enumerate
        // reports it as the plug id string.
        std::uint64_t plug = 0;
        SimUnit* unit = nullptr; // none for a foreign device
        // Describes the node only when unit is null; foreignHandle is what removeForeignDevice
        // matches.
        ForeignDevice foreign;
        int foreignHandle = 0;
        // Cleared by detach; handles keep the node alive by shared_ptr, so reads and writes on a
        // pulled node see false and fail.
        bool present = true;
        // Raised by open and lowered by a handle's destructor; while it is zero, enqueue drops
        // answers and the last close empties inbound.
        int openHandles = 0;
        std::deque<Inbound> inbound; // by ready time, then in the order the unit sent them
        // Time of the last read that took a report; with USB timing on, due() spaces reads at
        // least kUsbReportTime after it.
        Steady::time_point lastArrival{};

        // For example number 3 gives "/dev/sim-hidraw3"; find(path) compares against this.
        std::string path() const { return kNodePrefix + std::to_string(number); }
        // Lengths come from the unit when there is one, otherwise from the foreign device's
        // description.
        int outputLength() const { return unit ? unit->outputReportLength() : foreign.outputReportLength; }
        int inputLength() const { return unit ? unit->inputReportLength() : foreign.inputReportLength; }
    };

    // One open handle; reads and writes of one handle come from one thread.
    struct Handle {
        std::shared_ptr<Node> node;
        // Set by interrupt and not cleared here: every later read on the handle returns 0 at once,
        // and idle() skips the handle.
        bool interrupted = false;
        // A report was read and its reader has not come back for the next: it is still on its
        // way to the program.
        bool carrying = false;
    };

    // Recursive: a trace hook may pull the unit it sees a report for.
    mutable std::recursive_mutex mutex;
    // The _any variant is needed because mutex is recursive; it is notified at every change a
    // blocked reader, writer or test waiter could care about.
    mutable std::condition_variable_any changed;
    bool closed = false;
    // Enumeration follows this order; attach appends, detach erases in place.
    std::vector<std::shared_ptr<Node>> present; // list order
    // Units that open refuses; open handles already made are not affected.
    std::vector<SimUnit*> inaccessible;
    std::vector<std::shared_ptr<Handle>> handles;
    // Units handed over by plug(unique_ptr); they stay here after an unplug, until State itself
    // goes.
    std::vector<std::unique_ptr<SimUnit>> ownedUnits;
    std::uint64_t plugs = 0;
    int nextForeignHandle = 1;
    // Counted around carry, so idle() stays false while a write waits on bus timing or a stall.
    int writesUnderWay = 0;
    std::uint64_t changes = 0;     // plugs and pulls
    std::uint64_t changesSeen = 0; // as of the last enumeration
    bool usbTiming = false;
    bool answersAtOnce = false;
    bool answersHeld = false;
    std::chrono::milliseconds writeLimit = kUsbWriteTimeout;
    // When set, lock() returns what it makes instead of a HeldUnit.
    UnitLock unitLock;
    TraceHook traceHook;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile{nullptr, &std::fclose};
    // Keyed by the SimWatch that added them, so its destructor can remove just its own entries.
    std::vector<std::pair<const void*, std::function<void()>>> watchers;
    // The SimBus, used to number units in traces; its destructor clears it, and trace then uses 0.
    const PluggableBus* numbering = nullptr;

    // Runs the watcher callbacks with mutex held, on the thread that plugged or pulled, then wakes
    // every waiter.
    void announce()
    {
        ++changes;
        for (const auto& [watch, tell] : watchers)
            tell();
        changed.notify_all();
    }

    // Linear search over present nodes only, so paths of pulled nodes are never found and open,
    // lock and reportLengths fail for them.
    std::shared_ptr<Node> find(const std::string& path) const
    {
        const auto it = std::ranges::find_if(present, [&path](const auto& node) { return node->path() == path; });
        return it == present.end() ? nullptr : *it;
    }

    std::shared_ptr<Node> find(const SimUnit& unit) const
    {
        const auto it = std::ranges::find_if(present, [&unit](const auto& node) { return node->unit == &unit; });
        return it == present.end() ? nullptr : *it;
    }

    // The loop rechecks all nodes after each step, so it finds the lowest free number: with nodes
    // 0, 1 and 3 present, a new node (starting at 0) gets 2.
    void attach(std::shared_ptr<Node> node)
    {
        // As the kernel does: the lowest node number no device holds, and a plug number never reused.
        while (std::ranges::any_of(present, [&node](const auto& other) { return other->number == node->number; }))
            ++node->number;
        // The first plug gets 1.
        node->plug = ++plugs;
        present.push_back(std::move(node));
        announce();
    }

    // Queued answers are dropped at once; handles still holding the node see present false and
    // end.
    void detach(const std::shared_ptr<Node>& node)
    {
        std::erase(present, node);
        node->present = false;
        node->inbound.clear();
        announce();
    }

    // Answers are discarded when no handle is open or the node has no input reports, so nothing
    // builds up unread.
    void enqueue(Node& node, std::vector<Answer> answers)
    {
        // Nobody has the node open, or it has no input reports: the reports go nowhere.
        if (answers.empty() || node.openHandles == 0 || node.inputLength() <= 0)
            return;
        const auto now = Steady::now();
        for (Answer& answer : answers) {
            // With answersAtOnce every answer is ready now; otherwise now plus the answer's own
            // delay.
            Inbound inbound{answersAtOnce ? now : now + answer.after, std::move(answer.report), answer.flood};
            // upper_bound puts the answer after every one with the same or earlier ready time:
            // queued 5 ms and 10 ms, a new 10 ms answer goes after the old one, keeping the unit's
            // order.
            const auto at = std::ranges::upper_bound(node.inbound, inbound.ready, {}, &Inbound::ready);
            node.inbound.insert(at, std::move(inbound));
        }
        changed.notify_all();
    }

    // When the next report of the node can be read: the bus carries one report at a time, each
    // taking its time; a flood does not wait.
    Steady::time_point due(const Node& node) const
    {
        // Callers call this only with a non-empty queue.
        const Inbound& head = node.inbound.front();
        if (answersAtOnce || head.flood || !usbTiming)
            return head.ready;
        // Example: head ready at t, last read at t+3 ms, USB timing on: the report is due at t+4
        // ms.
        return std::max(head.ready, node.lastArrival) + kUsbReportTime;
    }

    // Runs with mutex held on the writing thread; because the mutex is recursive the hook may call
    // back into the bus, even to unplug.
    void trace(const SimUnit& unit, std::span<const std::uint8_t> report)
    {
        const int number = numbering ? numbering->unitNumber(unit) : 0;
        if (traceHook)
            traceHook(number, report);
        if (traceFile) {
            const std::string line = traceLine(number, report) + '\n';
            std::fwrite(line.data(), 1, line.size(), traceFile.get());
            std::fflush(traceFile.get());
        }
    }

    // Returns the bytes copied, 0 on timeout or interrupt, -1 once the bus is closed or the node
    // pulled; a negative timeout waits without limit.
    int read(Handle& handle, std::span<std::uint8_t> buffer, int timeoutMs)
    {
        const auto deadline = timeoutMs < 0 ? Steady::time_point::max()
                                            : Steady::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock lock(mutex);
        // Coming back for the next report means the last one was handed over; waiters are woken so
        // idle() can change.
        handle.carrying = false;
        changed.notify_all();
        Node& node = *handle.node;
        for (;;) {
            if (closed || !node.present)
                return -1;
            if (handle.interrupted)
                return 0;
            const auto now = Steady::now();
            auto wakeAt = deadline;
            // While answers are held they stay queued and the read only waits for the deadline or
            // a notify.
            if (!node.inbound.empty() && !answersHeld) {
                const auto at = due(node);
                if (at <= now) {
                    Inbound inbound = std::move(node.inbound.front());
                    node.inbound.pop_front();
                    // Set to the actual read time, so the next paced report is measured from now
                    // and not from its due time.
                    node.lastArrival = now;
                    // A report longer than the buffer is cut to the buffer's size.
                    const std::size_t n = std::min(inbound.report.size(), buffer.size());
                    std::copy_n(inbound.report.begin(), n, buffer.begin());
                    handle.carrying = true;
                    return static_cast<int>(n);
                }
                // Wake for whichever comes first, the due report or the deadline.
                wakeAt = std::min(wakeAt, at);
            }
            if (now >= deadline)
                return 0;
            // Only with no deadline and nothing due is the wait unbounded.
            if (wakeAt == Steady::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, wakeAt);
        }
    }

    // True when the report was taken by a unit or by a foreign device; false on close, pull, wrong
    // size, refusal or a stall that outlasts the limit.
    bool write(Handle& handle, std::span<const std::uint8_t> report)
    {
        std::unique_lock lock(mutex);
        Node& node = *handle.node;
        if (closed || !node.present)
            return false;
        // The size must equal the output length exactly: a 64-byte length takes only 64-byte
        // reports, and a zero or negative length takes only an empty one.
        if (report.size() != static_cast<std::size_t>(std::max(node.outputLength(), 0)))
            return false;
        ++writesUnderWay;
        const bool taken = carry(lock, node, report);
        --writesUnderWay;
        changed.notify_all();
        return taken;
    }

    // Every wait releases the lock, so reads, plugs, pulls and stall changes go on while a write
    // is held here.
    bool carry(std::unique_lock<std::recursive_mutex>& lock, Node& node, std::span<const std::uint8_t> report)
    {
        const auto start = Steady::now();
        // The USB report time is waited out first, ending early on a pull or close.
        if (usbTiming)
            changed.wait_until(lock, start + kUsbReportTime, [this, &node] { return closed || !node.present; });
        if (closed || !node.present)
            return false;
        // A foreign device takes any write and never answers.
        if (!node.unit)
            return true;
        SimUnit& unit = *node.unit;
        if (unit.faults().refuseWrites)
            return false;
        // A stalled unit holds the write until it takes the report or the USB write's limit is
        // over; a pull ends it at once.
        const auto limit = start + writeLimit;
        // Example: stalled for 500 ms with a 100 ms limit, the write fails about 100 ms after
        // start; the limit counts from start, so it includes the USB time.
        while (Steady::now() < unit.faults().stalledUntil) {
            if (closed || !node.present || Steady::now() >= limit)
                return false;
            // stall() notifies, so a changed or shortened stall is noticed before the old wake
            // time.
            changed.wait_until(lock, std::min(unit.faults().stalledUntil, limit));
        }
        if (closed || !node.present)
            return false;
        trace(unit, report);
        // The trace may have pulled the unit: a report that never arrived has no answer.
        if (!node.present)
            return false;
        // The unit's answers are queued with their delays for the node's readers.
        enqueue(node, unit.receive(report));
        return true;
    }
};

namespace {

// One open node for the controller; all its work is done by State under the bus mutex.
class SimHandle final : public HidHandle {
public:
    SimHandle(std::shared_ptr<SimBus::State> state, std::shared_ptr<SimBus::State::Handle> handle)
        : m_state(std::move(state)), m_handle(std::move(handle))
    {
    }
    ~SimHandle() override
    {
        std::lock_guard lock(m_state->mutex);
        std::erase(m_state->handles, m_handle);
        // The last close drops undelivered answers, so a later open starts with an empty queue.
        if (--m_handle->node->openHandles == 0)
            m_handle->node->inbound.clear();
        m_state->changed.notify_all();
    }
    SimHandle(const SimHandle&) = delete;
    SimHandle& operator=(const SimHandle&) = delete;

    int read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        return m_state->read(*m_handle, buffer, timeoutMs);
    }
    // Blocked reads can be ended by interrupt, which makes them return 0.
    bool wakeable() const override { return true; }
    void interrupt() override
    {
        std::lock_guard lock(m_state->mutex);
        m_handle->interrupted = true;
        // The handle carries nothing any more, so idle() does not wait on it.
        m_handle->carrying = false;
        m_state->changed.notify_all();
    }
    bool write(std::span<const std::uint8_t> report) override { return m_state->write(*m_handle, report); }

private:
    std::shared_ptr<SimBus::State> m_state;
    std::shared_ptr<SimBus::State::Handle> m_handle;
};

// Held by this process for a unit, where the units themselves keep who holds them.
class HeldUnit final : public DeviceLock {
public:
    HeldUnit(std::shared_ptr<SimBus::State> state, SimUnit& unit) : m_state(std::move(state)), m_unit(unit) {}
    // The unit's record of who holds it is changed under the bus mutex, as take was in lock().
    ~HeldUnit() override
    {
        std::lock_guard lock(m_state->mutex);
        m_unit.giveBack(this);
    }
    HeldUnit(const HeldUnit&) = delete;
    HeldUnit& operator=(const HeldUnit&) = delete;

private:
    std::shared_ptr<SimBus::State> m_state;
    SimUnit& m_unit;
};

class SimBackend final : public HidBackend {
public:
    explicit SimBackend(std::shared_ptr<SimBus::State> state) : m_state(std::move(state)) {}

    // One entry per present node in list order, with the plug number as plug id.
    std::vector<HidDeviceInfo> enumerate() override
    {
        std::lock_guard lock(m_state->mutex);
        std::vector<HidDeviceInfo> found;
        for (const auto& node : m_state->present) {
            const SimUnit* unit = node->unit;
            found.push_back({node->path(), unit ? unit->vendorId() : node->foreign.vendorId,
                             unit ? unit->productId() : node->foreign.productId,
                             unit ? unit->productName() : node->foreign.productName, std::to_string(node->plug)});
        }
        // Marks every plug and pull as seen, which idle() requires when watchers exist.
        m_state->changesSeen = m_state->changes;
        m_state->changed.notify_all();
        return found;
    }

    // Returns nullptr for an unknown path or an inaccessible unit; foreign devices can always be
    // opened.
    std::unique_ptr<HidHandle> open(const std::string& path) override
    {
        std::lock_guard lock(m_state->mutex);
        const auto node = m_state->find(path);
        if (!node || (node->unit && std::ranges::find(m_state->inaccessible, node->unit) != m_state->inaccessible.end()))
            return nullptr;
        auto handle = std::make_shared<SimBus::State::Handle>();
        handle->node = node;
        ++node->openHandles;
        m_state->handles.push_back(handle);
        return std::make_unique<SimHandle>(m_state, std::move(handle));
    }

    std::optional<ReportLengths> reportLengths(const std::string& path) override
    {
        std::lock_guard lock(m_state->mutex);
        const auto node = m_state->find(path);
        if (!node)
            return std::nullopt;
        return ReportLengths{node->inputLength(), node->outputLength(), true};
    }

    // Returns a plain DeviceLock for unknown paths and foreign devices, the unitLock's result when
    // set, and otherwise nullptr when the unit's take refuses a HeldUnit.
    std::unique_ptr<DeviceLock> lock(const std::string& path) override
    {
        std::lock_guard lock(m_state->mutex);
        const auto node = m_state->find(path);
        if (!node || !node->unit)
            return std::make_unique<DeviceLock>();
        if (m_state->unitLock)
            return m_state->unitLock(*node->unit);
        auto held = std::make_unique<HeldUnit>(m_state, *node->unit);
        return node->unit->take(held.get()) ? std::move(held) : nullptr;
    }

private:
    std::shared_ptr<SimBus::State> m_state;
};

class SimWatch final : public DeviceWatch {
public:
    SimWatch(std::shared_ptr<SimBus::State> state, EventLoop& loop) : m_state(std::move(state)), m_loop(loop) {}
    ~SimWatch() override
    {
        std::lock_guard lock(m_state->mutex);
        std::erase_if(m_state->watchers, [this](const auto& watcher) { return watcher.first == this; });
        // Tasks already posted to the loop hold only a weak_ptr to this, so once it is reset they
        // skip the callback instead of running after the watch is gone.
        m_alive.reset();
    }
    SimWatch(const SimWatch&) = delete;
    SimWatch& operator=(const SimWatch&) = delete;

    bool start(std::function<void()> changed) override
    {
        std::lock_guard lock(m_state->mutex);
        // A pull may come from any thread; the controller hears of it on its loop's.
        m_state->watchers.emplace_back(this, [this, changed = std::move(changed), alive = std::weak_ptr<int>(m_alive)] {
            m_loop.post([changed, alive] {
                if (!alive.expired())
                    changed();
            });
        });
        return true;
    }

private:
    std::shared_ptr<SimBus::State> m_state;
    EventLoop& m_loop;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace

SimBus::SimBus() : m_state(std::make_shared<State>())
{
    // Lets trace number units through this bus until its destructor clears it.
    m_state->numbering = this;
}

SimBus::~SimBus()
{
    // The clock's ticks call advanceUnits on this bus, so it stops before anything is torn down.
    m_unitClock.reset();
    std::lock_guard lock(m_state->mutex);
    // From here reads return -1, writes fail and carry's waits end on the notify below.
    m_state->closed = true;
    m_state->numbering = nullptr;
    // No plug or pull after this posts to a loop.
    m_state->watchers.clear();
    m_state->traceHook = nullptr;
    m_state->traceFile.reset();
    for (const auto& node : m_state->present)
        node->inbound.clear();
    m_state->changed.notify_all();
}

std::unique_ptr<HidBackend> SimBus::backend()
{
    return std::make_unique<SimBackend>(m_state);
}

std::unique_ptr<DeviceWatch> SimBus::watch(EventLoop& loop)
{
    return std::make_unique<SimWatch>(m_state, loop);
}

// Plugging a plugged unit does nothing; number(unit) runs before the node is attached.
void SimBus::plug(SimUnit& unit)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->find(unit))
        return;
    number(unit);
    auto node = std::make_shared<State::Node>();
    node->unit = &unit;
    m_state->attach(std::move(node));
}

// The unit is stored before the plug; the recursive mutex lets plug(ref) lock again.
SimUnit& SimBus::plug(std::unique_ptr<SimUnit> unit)
{
    std::lock_guard lock(m_state->mutex);
    SimUnit& ref = *unit;
    m_state->ownedUnits.push_back(std::move(unit));
    plug(ref);
    return ref;
}

void SimBus::unplug(SimUnit& unit)
{
    std::lock_guard lock(m_state->mutex);
    if (const auto node = m_state->find(unit))
        m_state->detach(node);
}

// A zero duration ends a stall at once; the notify makes a held write recheck the new time.
void SimBus::stall(SimUnit& unit, std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_state->mutex);
    unit.faults().stalledUntil = Steady::now() + duration;
    m_state->changed.notify_all();
}

void SimBus::failWrites(SimUnit& unit)
{
    std::lock_guard lock(m_state->mutex);
    // Checked by carry before any stall wait, so such writes fail right after the USB time.
    unit.faults().refuseWrites = true;
}

bool SimBus::isPlugged(const SimUnit& unit) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->find(unit) != nullptr;
}

// Handles start at 1 and only grow, so one is never given twice.
int SimBus::addForeignDevice(ForeignDevice device)
{
    std::lock_guard lock(m_state->mutex);
    auto node = std::make_shared<State::Node>();
    node->foreign = std::move(device);
    node->foreignHandle = m_state->nextForeignHandle++;
    const int handle = node->foreignHandle;
    m_state->attach(std::move(node));
    return handle;
}

void SimBus::removeForeignDevice(int handle)
{
    std::lock_guard lock(m_state->mutex);
    // Only foreign nodes match; an unknown or already removed handle is ignored.
    const auto it = std::ranges::find_if(m_state->present, [handle](const auto& node) {
        return !node->unit && node->foreignHandle == handle;
    });
    if (it != m_state->present.end())
        m_state->detach(*it);
}

std::string SimBus::pathOf(const SimUnit& unit) const
{
    std::lock_guard lock(m_state->mutex);
    const auto node = m_state->find(unit);
    return node ? node->path() : std::string();
}

void SimBus::setAccessible(SimUnit& unit, bool accessible)
{
    std::lock_guard lock(m_state->mutex);
    // Erasing first keeps the unit listed at most once, whatever the order of calls.
    std::erase(m_state->inaccessible, &unit);
    if (!accessible)
        m_state->inaccessible.push_back(&unit);
}

void SimBus::setUsbTiming(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->usbTiming = on;
}

// Read when a write starts carrying, so it applies to writes that begin afterwards.
void SimBus::setWriteLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_state->mutex);
    m_state->writeLimit = limit;
}

void SimBus::setAnswersAtOnce(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->answersAtOnce = on;
}

void SimBus::holdAnswers(bool held)
{
    std::lock_guard lock(m_state->mutex);
    // The notify lets readers take their answers as soon as the hold ends.
    m_state->answersHeld = held;
    m_state->changed.notify_all();
}

void SimBus::setUnitLocks(UnitLock lock)
{
    std::lock_guard guard(m_state->mutex);
    m_state->unitLock = std::move(lock);
}

void SimBus::flood(SimUnit& unit, std::size_t count)
{
    std::lock_guard lock(m_state->mutex);
    // Nothing happens for an unplugged unit, and enqueue drops the reports when no handle is open.
    if (const auto node = m_state->find(unit))
        m_state->enqueue(*node, unit.floodReports(count));
}

void SimBus::setTraceHook(TraceHook hook)
{
    std::lock_guard lock(m_state->mutex);
    // Hook and file are exclusive: setting a hook closes the file, and traceToFile clears the
    // hook.
    m_state->traceFile.reset();
    m_state->traceHook = std::move(hook);
}

bool SimBus::traceToFile(const std::string& path, std::string& error)
{
    // Opened before taking the mutex; "w" empties an existing file.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(m_state->mutex);
    m_state->traceHook = nullptr;
    m_state->traceFile.reset(file);
    return true;
}

void SimBus::advanceUnits(std::chrono::milliseconds elapsed)
{
    std::lock_guard lock(m_state->mutex);
    for (const auto& node : m_state->present) {
        if (node->unit)
            node->unit->advance(elapsed);
    }
}

void SimBus::startUnitClock(Clock& clock, std::chrono::milliseconds period)
{
    // At least 1 ms; each tick moves the units on by one period, and a new call replaces a running
    // clock.
    period = std::max(period, std::chrono::milliseconds(1));
    m_unitClock.emplace(clock, period, [this, period] { advanceUnits(period); });
    m_unitClock->switchOn();
}

// Held answers are counted too.
std::size_t SimBus::pendingAnswers() const
{
    std::lock_guard lock(m_state->mutex);
    std::size_t n = 0;
    for (const auto& node : m_state->present)
        n += node->inbound.size();
    return n;
}

bool SimBus::idle() const
{
    std::lock_guard lock(m_state->mutex);
    // The seen check applies only with watchers, since nothing else needs an enumeration after a
    // change.
    if (m_state->writesUnderWay > 0 || (!m_state->watchers.empty() && m_state->changesSeen != m_state->changes))
        return false;
    for (const auto& handle : m_state->handles) {
        if (handle->interrupted)
            continue;
        // A handle counts as busy while its last read is on its way, or while its node has answers
        // that are not held.
        if (handle->carrying || (handle->node->present && !handle->node->inbound.empty() && !m_state->answersHeld))
            return false;
    }
    return true;
}

void SimBus::waitForActivity(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // Any notify ends the wait, so it may return long before timeout.
    m_state->changed.wait_for(lock, timeout);
}

bool SimBus::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // done is asked with the mutex held, so it must not wait on the bus; the result is done's last
    // answer.
    return m_state->changed.wait_for(lock, timeout, done);
}

} // namespace kavlo::sim
