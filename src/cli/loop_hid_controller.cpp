/*
 * Runs HID device discovery on a SteadyLoop. The device list's deliveries are posted onto the
 * loop, and its incoming reports are raised as device data. start builds the first list, posts one
 * device-change event and arms a poll timer. Each poll re-arms itself and raises a change only
 * when a fresh enumeration differs.
 */
#include "cli/loop_hid_controller.h"

namespace kavlo::cli {

LoopHidController::LoopHidController(SteadyLoop& loop, std::unique_ptr<HidBackend> backend)
    : m_loop(loop),
      m_backend(std::move(backend)),
      m_devices(
          *m_backend, kReadTimeoutMs, [&loop](std::function<void()> deliver) { loop.post(std::move(deliver)); },
          [this](HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data) {
              raiseDeviceData(device, reportId, data);
          })
{
}

LoopHidController::~LoopHidController()
{
    // The pending poll captures this, so it must be cancelled before the object goes away.
    if (m_pollTimer != 0)
        m_loop.cancel(m_pollTimer);
}

void LoopHidController::start()
{
    if (m_started)
        return;
    m_started = true;
    // The first list is built at once: a command has nothing to show before it.
    m_devices.refresh(m_backend->enumerate());
    m_loop.post([this] { raiseDeviceChange(); });
    m_pollTimer = m_loop.callAfter(kPollInterval, [this] { poll(); });
}

void LoopHidController::poll()
{
    // Re-armed before enumerating, so polling continues even when nothing changed and the method
    // returns early.
    m_pollTimer = m_loop.callAfter(kPollInterval, [this] { poll(); });
    auto found = m_backend->enumerate();
    if (!m_devices.differsFrom(found))
        return;
    m_devices.refresh(std::move(found));
    raiseDeviceChange();
}

void LoopHidController::enumerate(const EnumerateHandler& handler)
{
    m_devices.enumerate(handler);
}

HidDevice* LoopHidController::checkOutByIndex(int index)
{
    return m_devices.checkOutByIndex(index);
}

void LoopHidController::checkIn(HidDevice* device)
{
    m_devices.checkIn(device);
}

} // namespace kavlo::cli
