#pragma once

#include "core/device/backend_device_list.h"
#include "core/device/device_watch.h"
#include "core/device/hid_backend.h"
#include "core/device/hid_controller.h"
#include "platform/hidapi/hidapi_backend.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace kavlo {

// What tells the controller of devices coming and going: a udev monitor of the hidraw subsystem on
// Linux; none on Windows, where the controller compares enumerations instead. One file for each
// system defines it: device_watch_linux.cpp, device_watch_windows.cpp.
std::unique_ptr<DeviceWatch> makeSystemDeviceWatch();

// The HID controller of the program: the device list of the system's HID backend (see
// BackendDeviceList), rebuilt on the watch's events or, without a watch, by comparing enumerations.
class HidapiController final : public QObject, public HidController {
public:
    struct Options {
        // A plug raises a burst of udev events; they are gathered into one rebuild.
        std::chrono::milliseconds settleTime{150};
        // Without a watch, enumerations are compared this often.
        std::chrono::milliseconds pollInterval{1000};
        // How long one read of a handle that cannot be woken waits before looking at the stop
        // flag again. Reads of a wakeable handle wait for the next report: a stop wakes them.
        int readTimeoutMs = 50;
    };

    explicit HidapiController(QObject* parent = nullptr);
    HidapiController(std::unique_ptr<HidBackend> backend, std::unique_ptr<DeviceWatch> watch, Options options,
                     QObject* parent = nullptr);
    ~HidapiController() override;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

private:
    void scheduleRebuild();
    void rebuild();
    void poll();

    std::unique_ptr<HidBackend> m_backend;
    std::unique_ptr<DeviceWatch> m_watch;
    Options m_options;
    bool m_started = false;
    QTimer m_settleTimer;
    QTimer m_pollTimer;
    // Last, so readers end before the timers and the backend go.
    BackendDeviceList m_devices;
};

} // namespace kavlo
