#include "core/device/device_reader.h"

#include <algorithm>

namespace kavlo {

std::shared_ptr<DeviceReader> DeviceReader::create(int inputReportLength, ReadFunction read, PostFunction post,
                                                   ReportHandler handler, InterruptFunction interrupt)
{
    return std::shared_ptr<DeviceReader>(new DeviceReader(inputReportLength, std::move(read), std::move(post),
                                                          std::move(handler), std::move(interrupt)));
}

DeviceReader::DeviceReader(int inputReportLength, ReadFunction read, PostFunction post, ReportHandler handler,
                           InterruptFunction interrupt)
    : m_reportLength(static_cast<std::size_t>(std::max(inputReportLength, 1))),
      m_read(std::move(read)),
      m_post(std::move(post)),
      m_handler(std::move(handler)),
      m_interrupt(std::move(interrupt))
{
}

DeviceReader::~DeviceReader()
{
    stop();
}

void DeviceReader::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { run(); });
}

void DeviceReader::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_report.clear();
    }
    m_handed.notify_all();
    // A read that waits for the device ends now instead of at its timeout.
    if (m_interrupt && m_thread.joinable())
        m_interrupt();
    if (m_thread.joinable())
        m_thread.join();
    // Only the joined thread used these; the handler may be running right now and stays.
    m_read = nullptr;
    m_post = nullptr;
    m_interrupt = nullptr;
}

bool DeviceReader::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

void DeviceReader::run()
{
    std::vector<std::uint8_t> buffer(m_reportLength);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        const int count = m_read(buffer);
        if (count == 0)
            continue;
        std::unique_lock lock(m_mutex);
        if (count < 0) {
            // The device is gone or broke: end quietly, the next device change tidies up.
            m_failed = true;
            return;
        }
        // The report before it may still wait for the handler: this one is handed over after it.
        m_handed.wait(lock, [this] { return m_stop || !m_holding; });
        if (m_stop)
            return;
        const auto used = std::min(static_cast<std::size_t>(count), buffer.size());
        m_report.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
        m_holding = true;
        lock.unlock();
        // Back to the read at once: a unit's answers come a millisecond or more apart, so the
        // handler is mostly done before the next one, and the reader waits for it only then.
        m_post([weak = weak_from_this()] {
            if (const auto reader = weak.lock())
                reader->deliverPending();
        });
    }
}

void DeviceReader::deliverPending()
{
    std::vector<std::uint8_t> report;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop || !m_holding || m_delivering)
            return;
        m_delivering = true;
        report.swap(m_report);
    }
    m_handler(report.front(), std::span<const std::uint8_t>(report).subspan(1));
    {
        std::lock_guard lock(m_mutex);
        m_delivering = false;
        m_holding = false;
    }
    m_handed.notify_all();
}

} // namespace kavlo
