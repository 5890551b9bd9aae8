#pragma once

#include "core/device/device_watch.h"

#include <memory>

namespace kavlo {

// What tells the window's HID controller of devices coming and going: a udev monitor of the hidraw
// subsystem on Linux, heard on Qt's event loop; none on Windows, where the controller compares
// enumerations instead. One file for each system defines it: device_watch_linux.cpp,
// device_watch_windows.cpp.
std::unique_ptr<DeviceWatch> makeSystemDeviceWatch();

} // namespace kavlo
