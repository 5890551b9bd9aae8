/*
 * Tests DeviceReader, which reads reports on its own thread and hands each one to the
 * user-interface thread through a post function. UiQueue stands in for that thread: posted
 * deliveries wait in its queue until the test runs them. FakeDevice stands in for the read
 * function and feeds a fixed list of reports, then idle reads or a failure. The tests cover order
 * and the limit of one queued delivery, stopping while a delivery is pending or from inside a
 * handler, waking a blocked read, and a read that fails.
 */
#include "core/device/device_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <thread>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Only keeps a broken test from hanging; nothing here waits for a time to pass.
constexpr auto kGuard = 10s;

// The test thread plays the user-interface thread: posted deliveries queue here until run.
class UiQueue {
public:
    // Called from the reader's thread, while the test thread waits in waitForPost, so every queue
    // access takes the mutex.
    void post(std::function<void()> deliver)
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(deliver));
        // Keeps the highest queue length ever seen, so a test can check afterwards that deliveries
        // never piled up.
        m_mostQueued = std::max(m_mostQueued, m_posted.size());
        m_arrived.notify_all();
    }

    // Waits until a delivery is posted; false when none came.
    bool waitForPost()
    {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups; the result is false only when kGuard ran
        // out with the queue still empty.
        return m_arrived.wait_for(lock, kGuard, [this] { return !m_posted.empty(); });
    }

    // Waits for the next posted delivery and runs it; false when none came.
    bool runNext()
    {
        // The lock is released between the wait and the pop, but the test thread is the only one
        // that takes from the queue, so the front is still there.
        if (!waitForPost())
            return false;
        std::function<void()> deliver;
        {
            std::lock_guard lock(m_mutex);
            deliver = std::move(m_posted.front());
            m_posted.pop_front();
        }
        // Runs outside the lock, so the reader's thread can post the next delivery while this one
        // is running.
        deliver();
        return true;
    }

    void runAllQueued()
    {
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard lock(m_mutex);
            // Swapping takes only what is queued now; anything posted while these run waits for a
            // later call.
            posted.swap(m_posted);
        }
        for (auto& deliver : posted)
            deliver();
    }

    std::size_t queued() const
    {
        std::lock_guard lock(m_mutex);
        return m_posted.size();
    }
    std::size_t mostQueued() const
    {
        std::lock_guard lock(m_mutex);
        return m_mostQueued;
    }

private:
    // mutable so the const getters can lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_posted;
    std::size_t m_mostQueued = 0;
};

// A device that sends the given reports, then endlessly nothing (or a failure when asked).
class FakeDevice {
public:
    // failAfter picks what comes after the last report: -1 for a failed read, or 0 after a short
    // sleep for an idle read.
    explicit FakeDevice(std::vector<Bytes> reports, bool failAfter = false)
        : m_reports(std::move(reports)), m_failAfter(failAfter)
    {
    }

    int read(std::span<std::uint8_t> buffer)
    {
        // Only checks the buffer as it arrives; it records whether the reader passed in bytes left
        // over from an earlier read.
        if (std::any_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b != 0; }))
            m_dirtyBuffer = true;
        ++m_reads;
        // Reads arrive only on the reader's thread; the counters are atomic because the test
        // thread reads them through sent() and reads().
        const std::size_t next = m_sent;
        if (next < m_reports.size()) {
            const Bytes& report = m_reports[next];
            // Copies only the report's own bytes, so a short report leaves the rest of the buffer
            // as the reader gave it.
            std::copy(report.begin(), report.end(), buffer.begin());
            ++m_sent;
            return static_cast<int>(report.size());
        }
        if (m_failAfter)
            return -1;
        std::this_thread::sleep_for(1ms); // stands in for the read's timeout
        return 0;
    }

    std::size_t sent() const { return m_sent; }
    int reads() const { return m_reads; }
    bool dirtyBuffer() const { return m_dirtyBuffer; }

private:
    std::vector<Bytes> m_reports;
    bool m_failAfter;
    // Read by the handler on the test thread while the reader's thread may be raising it.
    std::atomic<std::size_t> m_sent{0};
    std::atomic<int> m_reads{0};
    std::atomic<bool> m_dirtyBuffer{false};
};

struct Received {
    std::uint8_t reportId;
    Bytes data;
};

// Builds a reader over device and ui; the handler gets the report ID and a copy of the remaining
// bytes, since the span points into the reader's buffer.
std::shared_ptr<DeviceReader> makeReader(FakeDevice& device, UiQueue& ui, int length,
                                         std::function<void(const Received&)> onReport)
{
    return DeviceReader::create(
        length, [&device](std::span<std::uint8_t> buffer) { return device.read(buffer); },
        [&ui](std::function<void()> deliver) { ui.post(std::move(deliver)); },
        [onReport = std::move(onReport)](std::uint8_t id, std::span<const std::uint8_t> data) {
            onReport({id, Bytes(data.begin(), data.end())});
        });
}

TEST(DeviceReader, DeliversInOrderOneAtATimeFromAZeroedBuffer)
{
    std::vector<Bytes> reports;
    // With an 8-byte buffer, report 9 is {9, 9}: ID 9 and data {9}; report 7 is eight bytes of 7,
    // which fills the buffer.
    for (std::uint8_t i = 0; i < 40; ++i)
        reports.push_back(Bytes(static_cast<std::size_t>(1 + i % 8), i)); // 1 to 8 bytes, all i
    FakeDevice device(reports);
    UiQueue ui;
    std::vector<Received> received;
    auto reader = makeReader(device, ui, 8, [&](const Received& r) {
        // The reader reads one report ahead of the handler at the most.
        EXPECT_LE(device.sent(), received.size() + 2);
        received.push_back(r);
    });
    reader->start();
    // Each report must be posted before the next can be run, so the reader is never more than one
    // delivery ahead.
    for (std::size_t i = 0; i < reports.size(); ++i)
        ASSERT_TRUE(ui.runNext()) << "report " << i << " never came";
    reader->stop();

    ASSERT_EQ(received.size(), reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(received[i].reportId, reports[i][0]) << i;
        EXPECT_EQ(received[i].data, Bytes(reports[i].begin() + 1, reports[i].end())) << i;
    }
    // Only one delivery waits at a time, although 40 reports are ready at once.
    EXPECT_EQ(ui.mostQueued(), 1u) << "a flood must never pile up";
    // Every read got a buffer of zeros, even after an 8-byte report filled it.
    EXPECT_FALSE(device.dirtyBuffer());
}

TEST(DeviceReader, StopWhileAReportIsHandedOverDeliversNothingAfterwards)
{
    FakeDevice device({{1, 0xAA}, {1, 0xBB}});
    UiQueue ui;
    int delivered = 0;
    // The read lambda holds a copy of token; once the reader lets go of that lambda, the test's
    // copy is the only owner left.
    auto token = std::make_shared<int>(0); // stands for the device handle the read owns
    auto reader = DeviceReader::create(
        4,
        [&device, token](std::span<std::uint8_t> buffer) { return device.read(buffer); },
        [&ui](std::function<void()> deliver) { ui.post(std::move(deliver)); },
        [&delivered](std::uint8_t, std::span<const std::uint8_t>) { ++delivered; });
    reader->start();

    // The first report is handed over; the second is read and waits for its turn.
    ASSERT_TRUE(ui.waitForPost());
    reader->stop(); // must come back although the handler never ran
    // Runs the delivery that was posted before stop(); it must not reach the handler.
    ui.runAllQueued();

    EXPECT_EQ(delivered, 0);
    EXPECT_LE(device.sent(), 2u) << "one report handed over, one read ahead";
    // A count of 1 shows the reader released the read function by the time stop() returned.
    EXPECT_EQ(token.use_count(), 1) << "the read function, and its handle, outlived stop()";
}

TEST(DeviceReader, HandlerMayStopAndDropItsOwnReader)
{
    FakeDevice device({{1, 1}, {1, 2}, {1, 3}});
    UiQueue ui;
    std::shared_ptr<DeviceReader> owner;
    int delivered = 0;
    // The handler runs on the test thread inside runNext, and it drops the last outside reference
    // to the reader while the reader is still delivering.
    owner = makeReader(device, ui, 4, [&](const Received&) {
        ++delivered;
        // As a device-change rebuild does inside a handler's nested event loop.
        owner->stop();
        owner.reset();
    });
    owner->start();
    ASSERT_TRUE(ui.runNext());
    // Whatever was posted for the later reports must do nothing now that the reader is stopped and
    // gone.
    ui.runAllQueued();

    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(owner, nullptr);
}

TEST(DeviceReader, StopWakesAReadThatWaitsForTheDevice)
{
    // A read with no timeout: it ends only when woken.
    std::mutex mutex;
    std::condition_variable woken;
    bool interrupted = false;
    std::atomic<int> reads{0};
    UiQueue ui;
    // The fifth argument is called by stop() to wake a read; here it is the only thing that ever
    // ends the wait.
    auto reader = DeviceReader::create(
        4,
        [&](std::span<std::uint8_t>) {
            ++reads;
            std::unique_lock lock(mutex);
            woken.wait_for(lock, kGuard, [&] { return interrupted; });
            return 0;
        },
        [&ui](std::function<void()> deliver) { ui.post(std::move(deliver)); },
        [](std::uint8_t, std::span<const std::uint8_t>) {},
        [&] {
            std::lock_guard lock(mutex);
            interrupted = true;
            woken.notify_all();
        });
    reader->start();
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    // Spins until the read is running, so stop() meets a read that is already waiting.
    while (reads == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    reader->stop();
    std::lock_guard lock(mutex);
    EXPECT_TRUE(interrupted);
    // After the woken read returns 0, the reader does not start another read.
    EXPECT_EQ(reads, 1) << "no read after the stop";
}

TEST(DeviceReader, FailedReadEndsTheReaderQuietly)
{
    // One report, and then every read returns -1.
    FakeDevice device({{1, 0x42}}, /*failAfter=*/true);
    UiQueue ui;
    std::vector<Received> received;
    auto reader = makeReader(device, ui, 4, [&](const Received& r) { received.push_back(r); });
    reader->start();
    ASSERT_TRUE(ui.runNext());

    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!reader->failed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(reader->failed());
    // One read for the report and one that failed; the reader does not read again.
    EXPECT_EQ(device.reads(), 2) << "no read after the failure";
    reader->stop();
    // The failure posts nothing to the UI queue; only the one report was delivered.
    EXPECT_EQ(ui.queued(), 0u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, Bytes{0x42});
}

} // namespace
} // namespace kavlo
