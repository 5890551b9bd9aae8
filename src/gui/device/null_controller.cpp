/*
 * Stands in for a HID controller with nothing attached: it lists nothing and hands out no device.
 */
#include "gui/device/null_controller.h"

#include <QTimer>

namespace kavlo {

void NullController::start()
{
    QTimer::singleShot(0, &m_context, [this] { raiseDeviceChange(); });
}

void NullController::enumerate(const EnumerateHandler& /*handler*/)
{
}

HidDevice* NullController::checkOutByIndex(int /*index*/)
{
    return nullptr;
}

void NullController::checkIn(HidDevice* /*device*/)
{
}

} // namespace kavlo
