#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kavlo {

// Reads one device's input reports on a thread of its own and hands them to the user-interface
// thread one at a time: while one is handed over it reads the next, which it hands over only
// once the handler has returned, so one report at the most waits for the handler and one more for
// its turn, however fast the device sends.
//
// The reader thread never waits for the user-interface thread without also watching the stop
// flag, so stop() from the user-interface thread (even from inside the handler) cannot deadlock.
class DeviceReader : public std::enable_shared_from_this<DeviceReader> {
public:
    // Reads one report into buffer, which is zeroed and as long as one input report. Returns the
    // bytes read, 0 when nothing came within the read's timeout or the read was woken by the
    // interrupt function, negative when the device is gone or failed. Reader thread only.
    using ReadFunction = std::function<int(std::span<std::uint8_t> buffer)>;
    // Wakes a read that waits, from the thread that stops the reader; the read then returns 0.
    // Without one, every read must end by itself within a short timeout.
    using InterruptFunction = std::function<void()>;
    // Queues deliver to run soon on the user-interface thread. Must not block. deliver holds no
    // owning reference, so it may safely outlive the reader and then does nothing.
    using PostFunction = std::function<void(std::function<void()> deliver)>;
    // reportId is the report's first byte; data is the rest of what was read.
    using ReportHandler = std::function<void(std::uint8_t reportId, std::span<const std::uint8_t> data)>;

    static std::shared_ptr<DeviceReader> create(int inputReportLength, ReadFunction read, PostFunction post,
                                                ReportHandler handler, InterruptFunction interrupt = {});
    ~DeviceReader();

    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    void start();
    // Ends the reader thread, waits for it and drops the read function (and what it owns, such
    // as the device handle). A report still held is dropped and none is delivered afterwards.
    // User-interface thread only, the handler included; never from the read function.
    void stop();
    // True once the reader has ended by itself after a failed read.
    bool failed() const;

private:
    DeviceReader(int inputReportLength, ReadFunction read, PostFunction post, ReportHandler handler,
                 InterruptFunction interrupt);
    void run();
    // User-interface thread: hands the held report to the handler and lets the reader go on
    // once the handler has returned. Does nothing once stopped.
    void deliverPending();

    const std::size_t m_reportLength;
    ReadFunction m_read;
    PostFunction m_post;
    ReportHandler m_handler;
    InterruptFunction m_interrupt;

    mutable std::mutex m_mutex;
    std::condition_variable m_handed;
    bool m_stop = false;
    bool m_failed = false;
    bool m_holding = false;    // a report waits for, or is in, the handler
    bool m_delivering = false; // the handler runs
    std::vector<std::uint8_t> m_report;
    std::thread m_thread;
};

} // namespace kavlo
