/*
 * Keeps the program's HID device list current. m_devices is built from the backend's enumeration,
 * passes device data on through raiseDeviceData, and has its deliveries queued onto this object's
 * thread. start builds the first list once the event loop runs. After that, each burst of watch
 * events is gathered by the single-shot settle timer into one rebuild. Without a working watch, a
 * fresh enumeration is compared on every poll, and the list is rebuilt only when it differs.
 * enumerate, checkOutByIndex and checkIn pass straight to the list.
 */
#include "gui/device/hidapi_controller.h"

#include "platform/hidapi/hidapi_backend.h"

namespace kavlo {

HidapiController::HidapiController(QObject* parent)
    : HidapiController(makeHidapiBackend(), makeSystemDeviceWatch(), Options{}, parent)
{
}

HidapiController::HidapiController(std::unique_ptr<HidBackend> backend, std::unique_ptr<DeviceWatch> watch,
                                   Options options, QObject* parent)
    : QObject(parent),
      m_backend(std::move(backend)),
      m_watch(std::move(watch)),
      m_options(options),
      m_devices(
          *m_backend, m_options.readTimeoutMs,
          [this](std::function<void()> deliver) {
              // Queued, so the delivered function runs on this object's thread from its event
              // loop, whatever thread hands it over.
              QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
          },
          [this](HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data) {
              raiseDeviceData(device, reportId, data);
          })
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(m_options.settleTime);
    m_pollTimer.setInterval(m_options.pollInterval);
    connect(&m_settleTimer, &QTimer::timeout, this, &HidapiController::rebuild);
    connect(&m_pollTimer, &QTimer::timeout, this, &HidapiController::poll);
}

HidapiController::~HidapiController() = default;

void HidapiController::start()
{
    // A second call does nothing, so the watch never starts twice and the first rebuild is never
    // queued twice.
    if (m_started)
        return;
    m_started = true;
    // A watch that fails to start counts as no watch, and polling takes over.
    const bool watching = m_watch && m_watch->start([this] { scheduleRebuild(); });
    // The first list is built once the event loop runs. Without a watch the comparisons start
    // from it: a comparison run before it would announce the same units twice.
    QMetaObject::invokeMethod(
        this,
        [this, watching] {
            rebuild();
            if (!watching)
                m_pollTimer.start();
        },
        Qt::QueuedConnection);
}

void HidapiController::scheduleRebuild()
{
    // The timer starts only when idle, so later events do not push the rebuild back. With a settle
    // time of 150 ms, events at 0, 100 and 200 ms give a rebuild at 150 ms and another at 350 ms.
    if (!m_settleTimer.isActive())
        m_settleTimer.start();
}

void HidapiController::rebuild()
{
    m_devices.refresh(m_backend->enumerate());
    // Every rebuild announces a change even when the list comes out the same; poll announces one
    // only when the enumeration differs.
    raiseDeviceChange();
}

void HidapiController::poll()
{
    auto found = m_backend->enumerate();
    // An unchanged enumeration leaves the list, and the handles it holds, untouched.
    if (!m_devices.differsFrom(found))
        return;
    m_devices.refresh(std::move(found));
    raiseDeviceChange();
}

void HidapiController::enumerate(const EnumerateHandler& handler)
{
    m_devices.enumerate(handler);
}

HidDevice* HidapiController::checkOutByIndex(int index)
{
    return m_devices.checkOutByIndex(index);
}

void HidapiController::checkIn(HidDevice* device)
{
    m_devices.checkIn(device);
}

} // namespace kavlo
