#include "gui/device/system_device_watch.h"

namespace kavlo {

std::unique_ptr<DeviceWatch> makeSystemDeviceWatch()
{
    // No watch: the controller compares the HID enumeration with its list once a second, the
    // same comparison the command line makes.
    return nullptr;
}

} // namespace kavlo
