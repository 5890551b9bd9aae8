#pragma once

#include "core/device/device_watch.h"
#include "core/device/hid_backend.h"
#include "core/loop/event_loop.h"
#include "sim/plug_script.h"
#include "sim/sim_unit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kavlo::sim {

// What one report takes on a full-speed interrupt endpoint, each way.
inline constexpr std::chrono::milliseconds kUsbReportTime{1};

// Virtual units on the HID layer's own terms: the nodes a system lists, opens, reads, writes and
// locks. The program's controller runs on it exactly as on the computer's devices: its reader and
// writer threads read and write the nodes, and what a unit does to a write is what a USB unit does
// to it. A stalled unit holds the write (at most the USB write's own limit, then it fails), a unit
// whose endpoint fails refuses it, a pulled unit ends its reads with an error and leaves the
// enumeration, and a new node takes the lowest number free, as the kernel hands out hidraw nodes.
//
// Any thread may use the bus; plugs, script events and the unit clock come from the loop's
// thread, reads and writes from the controller's threads.
class SimBus final : public PluggableBus {
public:
    using TraceHook = std::function<void(int unitNumber, std::span<const std::uint8_t> report)>;
    // The lock a program takes on a unit's node, where programs share units (see setUnitLocks).
    using UnitLock = std::function<std::unique_ptr<DeviceLock>(const SimUnit& unit)>;

    SimBus();
    // Writes a unit still holds fail and reads end; handles that outlive the bus find it closed.
    ~SimBus() override;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // The bus as a HID backend, and a watch that tells of every plug and pull on the loop's
    // thread. Both may outlive the bus.
    std::unique_ptr<HidBackend> backend();
    std::unique_ptr<DeviceWatch> watch(EventLoop& loop);

    // Plugs a unit in at the end of the list. The caller keeps the unit alive as long as the bus.
    // Plugging a plugged unit does nothing.
    void plug(SimUnit& unit);
    SimUnit& plug(std::unique_ptr<SimUnit> unit) override;
    void unplug(SimUnit& unit) override;
    void plugOther(ForeignDevice device = {}) override { addForeignDevice(std::move(device)); }
    void stall(SimUnit& unit, std::chrono::milliseconds duration) override;
    void failWrites(SimUnit& unit) override;
    bool isPlugged(const SimUnit& unit) const;
    // A foreign device; the handle removes it again.
    int addForeignDevice(ForeignDevice device);
    void removeForeignDevice(int handle);
    // The node the unit is plugged in at; empty when it is not plugged.
    std::string pathOf(const SimUnit& unit) const;

    // Lists the unit as one this user may not open from its next opening on.
    void setAccessible(SimUnit& unit, bool accessible);
    // Every report takes kUsbReportTime on the bus each way, as with a real unit.
    void setUsbTiming(bool on);
    // How long a write waits for a stalled unit before it fails; the USB write's own limit unless
    // a test wants it shorter.
    void setWriteLimit(std::chrono::milliseconds limit);
    // Answers come as soon as they are read for, in the order of their times, instead of at their
    // times: tests that wait for nothing but the answers themselves.
    void setAnswersAtOnce(bool on);
    // While held, the units' answers wait on the bus, unread, and count for nothing in idle():
    // a test sees what the program writes up to the point where it waits for an answer.
    void holdAnswers(bool held);
    // Where programs share the units (the demo's programs, each with a bus of its own), the lock on
    // a unit's node; without it the units themselves tell who holds them, within this process.
    void setUnitLocks(UnitLock lock);
    // Has a plugged unit send count unsolicited reports back to back.
    void flood(SimUnit& unit, std::size_t count);

    // Sees every output report a unit takes, on the thread that wrote it. Replaces the trace file.
    void setTraceHook(TraceHook hook);
    // Writes every output report a unit takes as one line to the file, flushed at once. False,
    // with error set, when the file cannot be opened.
    bool traceToFile(const std::string& path, std::string& error);

    // Moves every plugged unit's time on now, or every period of the loop while the unit clock
    // runs (filter timer, link flips).
    void advanceUnits(std::chrono::milliseconds elapsed);
    void startUnitClock(Clock& clock, std::chrono::milliseconds period = std::chrono::seconds(1));
    void stopUnitClock() { m_unitClock.reset(); }

    // Answers the units sent that no read has taken yet.
    std::size_t pendingAnswers() const;
    // Nothing on its way: no answer waits for a read, no report read is still on its way to the
    // program (its reader has not come back for the next one), no write is under way, and every
    // plug and pull has been seen by an enumeration since.
    bool idle() const;
    // Waits until something happens on the bus, at most timeout.
    void waitForActivity(std::chrono::milliseconds timeout) const;
    // Waits until done() holds, asked with the bus held (no unit takes a report meanwhile) each
    // time something happens on it; false when it still does not after timeout.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::optional<SessionTimer> m_unitClock;
};

} // namespace kavlo::sim
