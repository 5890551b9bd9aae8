#pragma once

#include "core/device/hid_controller.h"
#include "sim/plug_script.h"
#include "sim/sleeper.h"
#include "sim/sim_unit.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kavlo::sim {

// The HID layer with virtual units in place of the computer's devices. Everything runs on the
// thread that owns it, which must run a Qt event loop: device changes and answers are posted
// and delivered one at a time, like the reports of a real reader.
class SimController final : public HidController, public PluggableBus {
public:
    using TraceHook = std::function<void(int unitNumber, std::span<const std::uint8_t> report)>;

    SimController();
    ~SimController() override;
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

    // Plugs a unit in at the end of the device list. The caller keeps the unit alive until it
    // is unplugged or the controller is gone. Plugging a plugged unit does nothing.
    void plug(SimUnit& unit);
    SimUnit& plug(std::unique_ptr<SimUnit> unit) override;
    void unplug(SimUnit& unit) override;
    void plugOther(ForeignDevice device = {}) override { addForeignDevice(std::move(device)); }
    bool isPlugged(const SimUnit& unit) const;
    // A foreign device; the handle removes it again.
    int addForeignDevice(ForeignDevice device);
    void removeForeignDevice(int handle);

    // The device object the list holds for the unit while it is plugged, checked out or not.
    HidDevice* deviceOf(const SimUnit& unit) const;

    // How long the bus takes to carry one input report; 0 delivers on the next loop turn.
    void setUsbDelay(std::chrono::milliseconds delay) { m_usbDelay = delay; }
    // How long a write blocks before the unit has the report, like a USB write that returns
    // once the report is handed over; 0 hands it over at once.
    void setOutputDelay(std::chrono::milliseconds delay) { m_outputDelay = delay; }
    // Takes the blocking waits of the output delay instead of the thread; the caller keeps it
    // alive as long as the controller.
    void setSleeper(Sleeper& sleeper) { m_sleeper = &sleeper; }
    // Has a checked-out unit send count unsolicited reports back to back.
    void flood(SimUnit& unit, std::size_t count);

    // Sees every output report a unit receives. Replaces the trace file.
    void setTraceHook(TraceHook hook);
    // Writes every output report a unit receives as one line to the file, flushed at once.
    // False, with error set, when the file cannot be opened.
    bool traceToFile(const std::string& path, std::string& error);

    // Moves every plugged unit's time on now, or every period while the clock runs.
    void advanceUnits(std::chrono::milliseconds elapsed);
    void startClock(std::chrono::milliseconds period = std::chrono::seconds(1));
    void stopClock();

    // Answers received by units and not yet delivered.
    std::size_t pendingAnswers() const;
    // Delivers the earliest pending answer at once, whatever its time; false when none is
    // pending or a delivery is under way.
    bool deliverNext();
    // Processes events and delivers pending answers without waiting for their time until no
    // device change or answer is pending. False if still busy after maxSteps rounds.
    bool runUntilIdle(int maxSteps = 1000000);

private:
    struct Device;
    using Clock = std::chrono::steady_clock;

    Device* findPresent(const SimUnit& unit) const;
    void attach(std::unique_ptr<Device> device);
    void postDeviceChange();
    bool write(Device& device, std::span<const std::uint8_t> report);
    void enqueue(Device& device, std::vector<Answer> answers);
    Device* nextDue(Clock::time_point& due) const;
    void deliver(Device& device);
    void scheduleDelivery();
    void trace(int unitNumber, std::span<const std::uint8_t> report);

    QObject m_context; // posted events and timers die with it
    QTimer m_deliveryTimer;
    QTimer m_clockTimer;
    std::vector<std::unique_ptr<Device>> m_present;  // list order
    std::vector<std::unique_ptr<Device>> m_detached; // unplugged while checked out
    std::vector<std::unique_ptr<SimUnit>> m_ownedUnits;
    std::chrono::milliseconds m_usbDelay{0};
    std::chrono::milliseconds m_outputDelay{0};
    ThreadSleeper m_threadSleeper;
    Sleeper* m_sleeper = &m_threadSleeper;
    std::chrono::milliseconds m_clockPeriod{1000};
    std::uint64_t m_nextSeq = 0;
    int m_nextForeignHandle = 1;
    std::uint64_t m_plugs = 0;
    int m_postedChanges = 0;
    bool m_started = false;
    bool m_delivering = false;
    TraceHook m_traceHook;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_traceFile{nullptr, &std::fclose};
};

} // namespace kavlo::sim
