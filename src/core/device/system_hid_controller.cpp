#include "core/device/system_hid_controller.h"

namespace kavlo {

SystemHidController::SystemHidController(EventLoop& loop, std::unique_ptr<HidBackend> backend,
                                         std::unique_ptr<DeviceWatch> watch)
    : SystemHidController(loop, std::move(backend), std::move(watch), Options{})
{
}

SystemHidController::SystemHidController(EventLoop& loop, std::unique_ptr<HidBackend> backend,
                                         std::unique_ptr<DeviceWatch> watch, Options options)
    : m_loop(loop),
      m_backend(std::move(backend)),
      m_watch(std::move(watch)),
      m_options(options),
      m_poll(loop, options.pollInterval, [this] { poll(); }),
      m_devices(
          *m_backend, options.readTimeoutMs, [&loop](std::function<void()> deliver) { loop.post(std::move(deliver)); },
          [this](HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data) {
              raiseDeviceData(device, reportId, data);
          })
{
}

SystemHidController::~SystemHidController()
{
    for (const Clock::Id id : {m_firstList, m_settle}) {
        if (id != 0)
            m_loop.cancel(id);
    }
}

void SystemHidController::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool watching = m_watch && m_watch->start([this] { scheduleRebuild(); });
    // The first list is built once the loop runs, so the window shows before an enumeration that
    // on Windows opens every HID device; a command waits for it in its loop either way. Without a
    // watch the comparisons start from it: one run before it would announce the same units twice.
    m_firstList = m_loop.callAfter(std::chrono::milliseconds(0), [this, watching] {
        m_firstList = 0;
        rebuild();
        if (!watching)
            m_poll.switchOn();
    });
}

void SystemHidController::scheduleRebuild()
{
    // The first event of a burst sets the time; later ones do not put the rebuild off.
    if (m_settle == 0) {
        m_settle = m_loop.callAfter(m_options.settleTime, [this] {
            m_settle = 0;
            rebuild();
        });
    }
}

void SystemHidController::rebuild()
{
    m_devices.refresh(m_backend->enumerate());
    raiseDeviceChange();
}

void SystemHidController::poll()
{
    auto found = m_backend->enumerate();
    if (!m_devices.differsFrom(found))
        return;
    m_devices.refresh(std::move(found));
    raiseDeviceChange();
}

void SystemHidController::enumerate(const EnumerateHandler& handler)
{
    m_devices.enumerate(handler);
}

HidDevice* SystemHidController::checkOutByIndex(int index)
{
    return m_devices.checkOutByIndex(index);
}

void SystemHidController::checkIn(HidDevice* device)
{
    m_devices.checkIn(device);
}

} // namespace kavlo
