#pragma once

#include <functional>

namespace kavlo {

// Tells the controller that HID devices may have come or gone. On Linux a udev monitor of the
// hidraw subsystem does it; the Windows build has none: its controller compares enumerations once a
// second instead.
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;
    // changed runs on the thread of the controller's loop, possibly several times for one plug.
    // False when no watch can be had here; the controller then compares enumerations instead.
    virtual bool start(std::function<void()> changed) = 0;
};

} // namespace kavlo
