/*
 * Watches udev for hidraw devices arriving and leaving on Linux, and calls one callback per batch
 * of such events. start opens udev's netlink monitor, filtered to the hidraw subsystem, and hands
 * the monitor's socket to a QSocketNotifier. The Qt event loop then calls drain whenever events
 * wait. drain reads them all and calls the stored callback once if any of them was an add or a
 * remove. makeSystemDeviceWatch gives a fresh watch that has not been started.
 */
#include "gui/device/system_device_watch.h"

#include <libudev.h>

#include <QSocketNotifier>

#include <string_view>
#include <unistd.h>

namespace kavlo {
namespace {

class UdevDeviceWatch final : public DeviceWatch {
public:
    UdevDeviceWatch() = default;
    // The notifier goes first, so it stops watching the socket before the monitor that owns the
    // socket is released; the monitor then goes before the udev context it was made from.
    ~UdevDeviceWatch() override
    {
        m_notifier.reset();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }
    UdevDeviceWatch(const UdevDeviceWatch&) = delete;
    UdevDeviceWatch& operator=(const UdevDeviceWatch&) = delete;

    // On any failure this returns false, and whatever was already made stays for the destructor to
    // release. The callback is stored only after every step has succeeded, so a failed start never
    // calls it.
    bool start(std::function<void()> changed) override
    {
        // Without a running udev daemon the monitor would open but never hear of a device.
        if (::access("/run/udev/control", F_OK) != 0)
            return false;
        m_udev = udev_new();
        if (!m_udev)
            return false;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0)
            return false;
        const int fd = udev_monitor_get_fd(m_monitor);
        if (fd < 0)
            return false;
        m_changed = std::move(changed);
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
        return true;
    }

private:
    void drain()
    {
        // The socket does not block: take every queued event, answer them with one call.
        bool arrivedOrLeft = false;
        // Receiving gives null once the queue is empty, which ends the loop.
        while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
            const char* action = udev_device_get_action(device);
            if (action) {
                const std::string_view name(action);
                // Other actions, such as "change", do not count; an add followed by three changes
                // gives one call.
                arrivedOrLeft = arrivedOrLeft || name == "add" || name == "remove";
            }
            udev_device_unref(device);
        }
        // An empty callback passed to start is never called.
        if (arrivedOrLeft && m_changed)
            m_changed();
    }

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_changed;
};

} // namespace

std::unique_ptr<DeviceWatch> makeSystemDeviceWatch()
{
    return std::make_unique<UdevDeviceWatch>();
}

} // namespace kavlo
