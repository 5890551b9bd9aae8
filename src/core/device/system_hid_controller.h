#pragma once

#include "core/device/backend_device_list.h"
#include "core/device/device_watch.h"
#include "core/device/hid_backend.h"
#include "core/device/hid_controller.h"
#include "core/loop/event_loop.h"

#include <chrono>
#include <memory>

namespace kavlo {

// The HID controller of the computer's own devices, for the window and the commands alike: the
// device list of a HID backend (see BackendDeviceList) on the program's event loop, rebuilt on the
// watch's events or, without a watch, when an enumeration differs from it. Its timers and the
// reports of its reader threads all go through the loop, so it needs no loop of its own.
class SystemHidController final : public HidController {
public:
    struct Options {
        // A plug raises a burst of watch events; they are gathered into one rebuild.
        std::chrono::milliseconds settleTime{150};
        // Without a watch, enumerations are compared this often.
        std::chrono::milliseconds pollInterval{1000};
        // How long one read of a handle that cannot be woken waits before looking at the stop
        // flag again. Reads of a wakeable handle wait for the next report: a stop wakes them.
        int readTimeoutMs = 50;
    };

    // watch may be null: the enumerations are compared then.
    SystemHidController(EventLoop& loop, std::unique_ptr<HidBackend> backend, std::unique_ptr<DeviceWatch> watch);
    SystemHidController(EventLoop& loop, std::unique_ptr<HidBackend> backend, std::unique_ptr<DeviceWatch> watch,
                        Options options);
    ~SystemHidController() override;
    SystemHidController(const SystemHidController&) = delete;
    SystemHidController& operator=(const SystemHidController&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

private:
    void scheduleRebuild();
    void rebuild();
    void poll();

    EventLoop& m_loop;
    std::unique_ptr<HidBackend> m_backend;
    std::unique_ptr<DeviceWatch> m_watch;
    Options m_options;
    bool m_started = false;
    Clock::Id m_firstList = 0;
    Clock::Id m_settle = 0;
    SessionTimer m_poll;
    // Last, so readers end before the timers, the watch and the backend go.
    BackendDeviceList m_devices;
};

} // namespace kavlo
