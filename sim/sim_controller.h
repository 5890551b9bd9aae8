#pragma once

#include "core/device/hid_controller.h"
#include "core/device/system_hid_controller.h"
#include "core/loop/event_loop.h"
#include "sim/sim_bus.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kavlo::sim {

// The system's own HID controller (SystemHidController: its device list, reader and writer
// threads and paced writes) on a simulated bus, for the window, the commands, the tests and the
// demo alike. It only forwards to that controller; what the bus holds is reached through bus().
class SimController final : public HidController {
public:
    // Sees each run of writes and pauses as the program hands it to a device's writer, on the
    // loop's thread.
    using RunHook = std::function<void(const HidDevice& device, const std::vector<PacedReport>& run)>;

    struct Options {
        // A watch tells the controller of each plug and pull, as udev does on Linux; without it,
        // enumerations are compared as the commands do.
        bool watch = true;
        SystemHidController::Options controller = instantWatch();
        // Answers come as soon as they are read for (see SimBus::setAnswersAtOnce).
        bool answersAtOnce = false;
        // The devices handed out tell runHook of each run handed to them.
        bool observeRuns = false;

        // A plug on the simulated bus is one event, never a burst to gather.
        static SystemHidController::Options instantWatch()
        {
            SystemHidController::Options options;
            options.settleTime = std::chrono::milliseconds(0);
            return options;
        }
    };

    // The loop outlives the controller.
    explicit SimController(EventLoop& loop);
    SimController(EventLoop& loop, Options options);
    ~SimController() override;
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

    SimBus& bus() { return m_bus; }

    // What tests do most, on the bus.
    SimUnit& plug(std::unique_ptr<SimUnit> unit) { return m_bus.plug(std::move(unit)); }
    void plug(SimUnit& unit) { m_bus.plug(unit); }
    void unplug(SimUnit& unit) { m_bus.unplug(unit); }
    bool isPlugged(const SimUnit& unit) const { return m_bus.isPlugged(unit); }
    int addForeignDevice(ForeignDevice device = {}) { return m_bus.addForeignDevice(std::move(device)); }
    void removeForeignDevice(int handle) { m_bus.removeForeignDevice(handle); }
    void setAccessible(SimUnit& unit, bool accessible) { m_bus.setAccessible(unit, accessible); }
    void setTraceHook(SimBus::TraceHook hook) { m_bus.setTraceHook(std::move(hook)); }
    void setRunHook(RunHook hook) { m_runHook = std::move(hook); }

    // The device the program has checked out for the unit, while the unit is plugged.
    HidDevice* deviceOf(const SimUnit& unit) const;
    // True while the program has the device checked out.
    bool holds(const HidDevice* device) const;
    // Reports that came for a device the program had already given back; none ever should.
    int strayReports() const { return m_strays; }

    // Nothing left on its way: the bus idle (see SimBus::idle) and no device with writes handed
    // over and not yet told of.
    bool quiet() const;
    // Turns the loop until quiet, waiting for the bus's events in between; turnLoop runs what the
    // loop has ready now (Qt's processEvents, a loop's posted work). False if still busy after
    // limit.
    bool runUntilIdle(const std::function<void()>& turnLoop,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    class Observed;

    HidDevice* outer(HidDevice& inner) const;

    // The bus outlives the controller on it: a device's lock goes back to its unit first.
    SimBus m_bus;
    Options m_options;
    RunHook m_runHook;
    std::vector<std::unique_ptr<Observed>> m_observed;
    std::vector<HidDevice*> m_checkedOut;
    int m_strays = 0;
    std::unique_ptr<SystemHidController> m_controller;
};

} // namespace kavlo::sim
