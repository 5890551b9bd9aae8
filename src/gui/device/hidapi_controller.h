#pragma once

#include "core/device/device_watch.h"
#include "core/device/hid_backend.h"
#include "core/device/hid_controller.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace kavlo {

class BackendDevice;

// The system's HID access through hidapi on hidraw.
std::unique_ptr<HidBackend> makeHidapiBackend();
// A udev monitor of the hidraw subsystem.
std::unique_ptr<DeviceWatch> makeUdevDeviceWatch();

// The HID controller of the program. The device list keeps its order across changes: devices
// still present keep their places, new ones join at the end.
//
// Each checked-out device that could be opened has two handles on its node: one read by its
// reader thread only, one written from the user-interface thread only, so reads and writes
// never meet inside the HID library and a write never waits for a read's timeout.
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
    struct Entry;

    void scheduleRebuild();
    void rebuild();
    void poll();
    void refreshList(std::vector<HidDeviceInfo> found);

    std::unique_ptr<HidBackend> m_backend;
    std::unique_ptr<DeviceWatch> m_watch;
    Options m_options;
    bool m_started = false;
    QTimer m_settleTimer;
    QTimer m_pollTimer;
    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<BackendDevice>> m_checkedOut;
};

} // namespace kavlo
