#pragma once

#include "core/device/hid_controller.h"
#include "core/loop/clock.h"
#include "sim/plug_script.h"
#include "sim/sleeper.h"
#include "sim/sim_unit.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavlo::sim {

// The HID layer with virtual units in place of the computer's devices, for the window, the
// commands, the tests and the demo alike. Everything runs on the thread of the loop behind the
// clock: device changes and answers are its timers, delivered one at a time, like the reports of a
// real reader. The window runs it on Qt's loop, the commands on their own.
class SimController final : public HidController, public PluggableBus {
public:
    using TraceHook = std::function<void(int unitNumber, std::span<const std::uint8_t> report)>;

    // The clock outlives the controller.
    explicit SimController(Clock& clock);
    ~SimController() override;
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

    // Plugs a unit in at the end of the device list. The caller keeps the unit alive as long as
    // the controller, also after unplug. Plugging a plugged unit does nothing.
    void plug(SimUnit& unit) override;
    SimUnit& plug(std::unique_ptr<SimUnit> unit) override;
    void unplug(SimUnit& unit) override;
    void plugOther(ForeignDevice device = {}) override { addForeignDevice(std::move(device)); }
    bool isPlugged(const SimUnit& unit) const;
    // A foreign device; the handle removes it again.
    int addForeignDevice(ForeignDevice device);
    void removeForeignDevice(int handle);

    // The device object the list holds for the unit while it is plugged, checked out or not.
    HidDevice* deviceOf(const SimUnit& unit) const;
    // Lists the unit as one this user may not open from its next check-out on: it reads nothing
    // and takes no write.
    void setAccessible(SimUnit& unit, bool accessible);

    // How long the bus takes to carry one input report; 0 delivers on the next loop turn.
    void setUsbDelay(std::chrono::milliseconds delay) { m_usbDelay = delay; }
    // How long a write blocks before the unit has the report, like a USB write that returns
    // once the report is handed over; 0 hands it over at once.
    void setOutputDelay(std::chrono::milliseconds delay) { m_outputDelay = delay; }
    // Takes the blocking waits of writes instead of the thread; the caller keeps it alive as long
    // as the controller.
    void setSleeper(Sleeper& sleeper) { m_sleeper = &sleeper; }
    // Has a checked-out unit send count unsolicited reports back to back.
    void flood(SimUnit& unit, std::size_t count);

    // Sees every output report a unit receives. Replaces the trace file.
    void setTraceHook(TraceHook hook);
    // Writes every output report a unit receives as one line to the file, flushed at once.
    // False, with error set, when the file cannot be opened.
    bool traceToFile(const std::string& path, std::string& error);

    // Moves every plugged unit's time on now, or every period while the unit clock runs (filter
    // timer, link flips).
    void advanceUnits(std::chrono::milliseconds elapsed);
    void startUnitClock(std::chrono::milliseconds period = std::chrono::seconds(1));
    void stopUnitClock() { m_unitClock.reset(); }

    // Answers received by units and not yet delivered.
    std::size_t pendingAnswers() const;
    // Device changes raised and not yet delivered.
    int pendingChanges() const { return m_pendingChanges; }
    // Delivers the earliest pending answer at once, whatever its time; false when none is
    // pending or a delivery is under way.
    bool deliverNext();
    // Turns the loop and delivers pending answers without waiting for their time until no
    // device change or answer is pending. turnLoop runs what the loop has ready now (Qt's
    // processEvents, a test clock's due timers). False if still busy after maxSteps rounds.
    bool runUntilIdle(const std::function<void()>& turnLoop, int maxSteps = 1000000);

private:
    struct Device;
    using Steady = std::chrono::steady_clock;

    Device* findPresent(const SimUnit& unit) const;
    void attach(std::unique_ptr<Device> device);
    void detach(std::vector<std::unique_ptr<Device>>::iterator it);
    void announceChange();
    bool write(Device& device, std::span<const std::uint8_t> report);
    void enqueue(Device& device, std::vector<Answer> answers);
    Device* nextDue(Steady::time_point& due) const;
    void deliver(Device& device);
    void scheduleDelivery();
    void trace(int unitNumber, std::span<const std::uint8_t> report);

    Clock& m_clock;
    std::vector<std::unique_ptr<Device>> m_present;  // list order
    std::vector<std::unique_ptr<Device>> m_detached; // unplugged while checked out
    std::vector<std::unique_ptr<SimUnit>> m_ownedUnits;
    std::vector<const SimUnit*> m_closed;
    std::chrono::milliseconds m_usbDelay{0};
    std::chrono::milliseconds m_outputDelay{0};
    ThreadSleeper m_threadSleeper;
    Sleeper* m_sleeper = &m_threadSleeper;
    std::optional<SessionTimer> m_unitClock;
    Clock::Id m_deliveryTimer = 0;
    std::uint64_t m_nextSeq = 0;
    int m_nextForeignHandle = 1;
    std::uint64_t m_plugs = 0;
    int m_pendingChanges = 0;
    bool m_started = false;
    bool m_delivering = false;
    TraceHook m_traceHook;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_traceFile{nullptr, &std::fclose};
};

} // namespace kavlo::sim
