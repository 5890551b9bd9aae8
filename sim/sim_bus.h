#pragma once

#include "core/device/hid_controller.h"
#include "core/loop/clock.h"
#include "sim/plug_script.h"
#include "sim/sim_unit.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kavlo::sim {

// Virtual units on a bus without Qt, for the command line's demo and tests: device changes and
// answers are timers of the given clock, delivered one at a time from the loop that runs it.
class SimBus final : public HidController, public PluggableBus {
public:
    using TraceHook = std::function<void(int unitNumber, std::span<const std::uint8_t> report)>;

    explicit SimBus(Clock& clock);
    ~SimBus() override;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

    // Plugs a unit in at the end of the list; the bus keeps it, also while unplugged.
    SimUnit& plug(std::unique_ptr<SimUnit> unit) override;
    // Plugs a unit the caller keeps alive as long as the bus (again, after unplug).
    void plug(SimUnit& unit);
    void unplug(SimUnit& unit) override;
    void plugOther(ForeignDevice device = {}) override;

    // Lists the unit as one this user may not open: it reads nothing and takes no write.
    void setAccessible(SimUnit& unit, bool accessible);

    // How long the bus takes to carry one input report.
    void setUsbDelay(std::chrono::milliseconds delay) { m_usbDelay = delay; }
    // How long a write blocks the writer, as an interrupt transfer to a real unit does.
    void setOutputDelay(std::chrono::milliseconds delay) { m_outputDelay = delay; }
    // Takes the blocking waits of writes instead of the thread; the caller keeps it alive.
    void setSleeper(Sleeper& sleeper) { m_sleeper = &sleeper; }
    // Sees every output report a unit receives.
    void setTraceHook(TraceHook hook) { m_traceHook = std::move(hook); }
    // Moves the plugged units' own time on every period (filter timer, link flips).
    void startUnitClock(std::chrono::milliseconds period = std::chrono::seconds(1));

private:
    struct Device;

    Device* findPresent(const SimUnit& unit) const;
    void attach(SimUnit& unit);
    void announceChange();
    bool write(Device& device, std::span<const std::uint8_t> report);
    void tickUnits();

    Clock& m_clock;
    std::vector<std::unique_ptr<Device>> m_present;  // list order
    std::vector<std::unique_ptr<Device>> m_detached; // unplugged while checked out
    std::vector<std::unique_ptr<SimUnit>> m_units;   // the units the bus keeps
    std::vector<SimUnit*> m_closed;
    std::chrono::milliseconds m_usbDelay{0};
    std::chrono::milliseconds m_outputDelay{0};
    ThreadSleeper m_threadSleeper;
    Sleeper* m_sleeper = &m_threadSleeper;
    std::chrono::milliseconds m_unitPeriod{0};
    std::uint64_t m_plugs = 0;
    bool m_started = false;
    TraceHook m_traceHook;
};

} // namespace kavlo::sim
