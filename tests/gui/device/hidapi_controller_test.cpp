/*
 * Drives HidapiController over a fake HID backend, so lists, check-outs, writes and report
 * delivery can be checked without hardware. FakeBackend hands out FakeHandles onto shared
 * FakeNodes. A test pushes reports into a node with send, holds its writes with holdWrites, or
 * marks it gone. It then reads back what was written and how many handles stay open. FakeWatch
 * keeps the controller's change callback so a test can fire it by hand. Each test fills devices,
 * calls makeController and start, then turns the Qt loop, since the first change and each rebuild
 * arrive only through it.
 */
#include "gui/device/hidapi_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// One device node of the fake system: what its handles read and what was written to it.
struct FakeNode {
    // Guards every field below except openHandles; handles use them from the controller's threads
    // while the test sets them. changed is notified on each change a waiter may need.
    std::mutex mutex;
    std::condition_variable changed;
    // Filled by send and taken front first by reads, so reports come out in the order sent.
    std::deque<Bytes> incoming;
    std::vector<Bytes> written;
    // Once set, reads return -1 and writes return false, as for a unit that was pulled out.
    bool gone = false;
    // Atomic because handles open and close on other threads while the test reads the count
    // without the mutex.
    std::atomic<int> openHandles{0};
    // A node whose handles can be woken: reads wait for a report, and what they were told.
    bool wakeable = false;
    bool interrupted = false;
    // A set, so it holds each distinct timeout once: {-1} means every read asked to wait without
    // limit.
    std::set<int> readTimeouts;
    // A unit that stops taking reports: each write waits until the test lets it go.
    bool holdWrites = false;
    // Counted and notified before a held write blocks, so a test can wait until the writer is
    // inside a write.
    int writesBegun = 0;

    void letWritesGo()
    {
        std::lock_guard lock(mutex);
        holdWrites = false;
        changed.notify_all();
    }

    void send(Bytes report)
    {
        std::lock_guard lock(mutex);
        incoming.push_back(std::move(report));
        changed.notify_all();
    }
};

class FakeHandle final : public HidHandle {
public:
    // Counting in the constructor and destructor ties openHandles to handle lifetimes, so zero
    // means every handle on the node was destroyed.
    explicit FakeHandle(std::shared_ptr<FakeNode> node) : m_node(std::move(node)) { ++m_node->openHandles; }
    ~FakeHandle() override { --m_node->openHandles; }

    bool wakeable() const override { return m_node->wakeable; }

    void interrupt() override
    {
        std::lock_guard lock(m_node->mutex);
        m_node->interrupted = true;
        m_node->changed.notify_all();
    }

    // On a non-wakeable node a read returns a queued report at once, or 0 after a 1 ms sleep. On a
    // wakeable node it first waits for a report, gone or interrupt. An interrupt returns 0 even
    // when a report is queued.
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        {
            std::unique_lock lock(m_node->mutex);
            if (m_node->wakeable) {
                m_node->readTimeouts.insert(timeoutMs);
                // Only a broken controller that never wakes the read meets the guard.
                m_node->changed.wait_for(lock, 10s, [this] {
                    return m_node->gone || m_node->interrupted || !m_node->incoming.empty();
                });
                // interrupted is never cleared, so after one interrupt every later read on this
                // node also returns 0 at once.
                if (m_node->interrupted)
                    return 0;
            }
            if (m_node->gone)
                return -1;
            if (!m_node->incoming.empty()) {
                const Bytes report = std::move(m_node->incoming.front());
                m_node->incoming.pop_front();
                // Copies at most the buffer's size and returns that count; a 70-byte report read
                // into a 65-byte buffer yields 65 and the rest is dropped.
                const auto n = std::min(report.size(), buffer.size());
                std::copy_n(report.begin(), n, buffer.begin());
                return static_cast<int>(n);
            }
        }
        std::this_thread::sleep_for(1ms); // stands in for the read's timeout
        return 0;
    }

    // wait_for releases the mutex while holdWrites is set, so send and letWritesGo still work.
    // Once let go, a write to a gone node still fails and records nothing.
    bool write(std::span<const std::uint8_t> report) override
    {
        std::unique_lock lock(m_node->mutex);
        ++m_node->writesBegun;
        m_node->changed.notify_all();
        // Only a broken test that never lets go meets the guard.
        m_node->changed.wait_for(lock, 10s, [this] { return !m_node->holdWrites; });
        if (m_node->gone)
            return false;
        m_node->written.emplace_back(report.begin(), report.end());
        return true;
    }

private:
    std::shared_ptr<FakeNode> m_node;
};

class FakeBackend final : public HidBackend {
public:
    // One fake unit: what enumerate lists, the lengths reportLengths answers, whether open
    // succeeds, and the node all its handles share.
    struct Device {
        HidDeviceInfo info;
        std::optional<ReportLengths> lengths;
        bool openable = true;
        // Shared, so a test keeps the node after the controller drops its handles or the device
        // leaves the list.
        std::shared_ptr<FakeNode> node = std::make_shared<FakeNode>();
    };

    std::vector<Device> devices;

    // Returns null for a path not in devices, so a test fetches the node before erasing its
    // device.
    std::shared_ptr<FakeNode> node(const std::string& path)
    {
        for (auto& d : devices)
            if (d.info.path == path)
                return d.node;
        return nullptr;
    }

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> infos;
        for (const auto& d : devices)
            infos.push_back(d.info);
        return infos;
    }

    // A listed but unopenable device gives null, like a unit the user lacks permission for.
    std::unique_ptr<HidHandle> open(const std::string& path) override
    {
        for (auto& d : devices)
            if (d.info.path == path && d.openable)
                return std::make_unique<FakeHandle>(d.node);
        return nullptr;
    }

    // nullopt both for an unknown path and for a device whose lengths were left unset.
    std::optional<ReportLengths> reportLengths(const std::string& path) override
    {
        for (auto& d : devices)
            if (d.info.path == path)
                return d.lengths;
        return std::nullopt;
    }

    // Who holds each node's lock: a program of the test's, or another (the test sets it).
    std::map<std::string, std::string> lockedBy;

    // Refuses while the path has any entry, whether the test set it for another program or a Held
    // of this backend owns it. Held erases its entry when destroyed, which is how tests see a lock
    // given back.
    std::unique_ptr<DeviceLock> lock(const std::string& path) override
    {
        struct Held final : DeviceLock {
            Held(std::map<std::string, std::string>& table, std::string node) : locks(table), path(std::move(node)) {}
            ~Held() override { locks.erase(path); }
            std::map<std::string, std::string>& locks;
            std::string path;
        };
        if (lockedBy.contains(path))
            return nullptr;
        lockedBy[path] = "this program";
        return std::make_unique<Held>(lockedBy, path);
    }
};

class FakeWatch final : public DeviceWatch {
public:
    explicit FakeWatch(bool available) : m_available(available) {}
    // An unavailable watch keeps no callback and returns false, leaving fire empty; tests built
    // that way expect the controller to find changes by comparing enumerations.
    bool start(std::function<void()> changed) override
    {
        if (m_available)
            fire = std::move(changed);
        return m_available;
    }
    std::function<void()> fire;

private:
    bool m_available;
};

// Builds a listed, openable unit with fixed vendor and product ids and report lengths that accept
// the 65-byte writes the tests send. plugId tells apart units that share a path.
FakeBackend::Device unit(std::string path, std::string name = "Calyx", std::string plugId = "0003:0483:5750.0001")
{
    return {{std::move(path), 0x0483, 0x5750, std::move(name), std::move(plugId)}, ReportLengths{65, 65, true}};
}

// One delivery as the data callback saw it: the device object, the report id and the bytes after
// the id.
struct Delivered {
    HidDevice* device;
    std::uint8_t reportId;
    Bytes data;
};

class HidapiControllerTest : public ::testing::Test {
protected:
    // The controller needs a QCoreApplication for its events. Function-local statics make one for
    // the whole suite and keep argc and argv alive as long as it, as Qt requires.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "hid_controller_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void makeController(bool watchAvailable = true)
    {
        auto backend = std::make_unique<FakeBackend>();
        // devices is moved into the backend, so after this call tests change units through
        // m_backend.
        backend->devices = std::move(devices);
        m_backend = backend.get();
        auto watch = std::make_unique<FakeWatch>(watchAvailable);
        m_watch = watch.get();
        HidapiController::Options options;
        // Zero settle time and poll interval let one processEvents round run a rebuild or a poll.
        // A 1 ms read timeout keeps reads on non-wakeable nodes short.
        options.settleTime = 0ms;
        options.pollInterval = 0ms;
        options.readTimeoutMs = 1;
        controller = std::make_unique<HidapiController>(std::move(backend), std::move(watch), options);
        controller->setOnDeviceChange([this] { ++changes; });
        controller->setOnDeviceData([this](HidDevice& device, std::uint8_t id, std::span<const std::uint8_t> data) {
            delivered.push_back({&device, id, Bytes(data.begin(), data.end())});
            if (onData)
                onData();
        });
    }

    // Several rounds, so events posted while earlier ones are handled also run before the test
    // looks.
    static void processEvents()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Runs the event loop until count reports arrived; only a broken test reaches the guard.
    bool waitForReports(std::size_t count)
    {
        const auto guard = std::chrono::steady_clock::now() + 10s;
        while (delivered.size() < count && std::chrono::steady_clock::now() < guard)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return delivered.size() >= count;
    }

    // Collects product names, not paths, in list order, and checks that indexes run 0, 1, 2
    // without gaps.
    std::vector<std::string> listedPaths()
    {
        std::vector<std::string> paths;
        controller->enumerate([&paths](HidDevice& device, int index) {
            EXPECT_EQ(index, static_cast<int>(paths.size()));
            paths.push_back(device.productName());
            return true;
        });
        return paths;
    }

    std::vector<FakeBackend::Device> devices;
    FakeBackend* m_backend = nullptr;
    FakeWatch* m_watch = nullptr;
    std::unique_ptr<HidapiController> controller;
    int changes = 0;
    std::vector<Delivered> delivered;
    std::function<void()> onData;
};

TEST_F(HidapiControllerTest, FirstChangeOnceTheLoopRunsAndOneRebuildPerBurst)
{
    devices = {unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B"), unit("/dev/hidraw2", "C")};
    makeController();
    controller->start();
    // start raises nothing by itself; the first change is counted only once the loop runs.
    EXPECT_EQ(changes, 0);
    processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"A", "B", "C"}));

    // B leaves and D arrives: the others keep their order, D joins at the end.
    m_backend->devices.erase(m_backend->devices.begin() + 1);
    m_backend->devices.insert(m_backend->devices.begin(), unit("/dev/hidraw3", "D"));
    // Four fires in a row must give one rebuild, counted as a single change.
    for (int i = 0; i < 4; ++i)
        m_watch->fire();
    processEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"A", "C", "D"}));
}

// Reading takes a unit from nobody; the first write takes it for this program until it is given
// back, and a unit another program holds takes nothing and says it is in use.
TEST_F(HidapiControllerTest, TheFirstWriteTakesTheUnitUntilItIsGivenBack)
{
    devices = {unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B")};
    makeController();
    controller->start();
    processEvents();
    // Checking out opens the units but takes no lock; lockedBy stays empty until a write.
    HidDevice* a = controller->checkOutByIndex(0);
    HidDevice* b = controller->checkOutByIndex(1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(m_backend->lockedBy.empty()) << "checking out takes nothing";

    // With B held by another program, B's write fails without reaching its node, and inUse tells
    // why.
    m_backend->lockedBy["/dev/hidraw1"] = "another user's program";
    const Bytes report(65, 0);
    EXPECT_TRUE(a->writeFile(report));
    EXPECT_FALSE(a->inUse());
    EXPECT_FALSE(b->writeFile(report));
    EXPECT_TRUE(b->inUse());
    EXPECT_TRUE(m_backend->node("/dev/hidraw1")->written.empty());
    EXPECT_EQ(m_backend->lockedBy.at("/dev/hidraw0"), "this program");

    m_backend->lockedBy.erase("/dev/hidraw1");
    EXPECT_TRUE(b->writeFile(report));
    EXPECT_FALSE(b->inUse());
    // releaseWriting gives A's lock back while A stays checked out; B's lock goes with its
    // check-in.
    a->releaseWriting();
    EXPECT_FALSE(m_backend->lockedBy.contains("/dev/hidraw0"));
    controller->checkIn(b);
    EXPECT_TRUE(m_backend->lockedBy.empty()) << "a unit given back by its check-in";
    controller->checkIn(a);
}

// A unit that stops taking reports holds a write for seconds: the write waits on the unit's
// writer thread, never on the loop's, and neither does giving the unit back.
TEST_F(HidapiControllerTest, AHeldWriteHoldsTheWriterThreadOnly)
{
    devices = {unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B")};
    makeController();
    controller->start();
    processEvents();
    HidDevice* a = controller->checkOutByIndex(0);
    ASSERT_NE(a, nullptr);
    const auto node = m_backend->node("/dev/hidraw0");
    // From here each write on A's node blocks until letWritesGo.
    node->holdWrites = true;

    std::vector<bool> done;
    const auto record = [&done](bool taken) { done.push_back(taken); };
    const Bytes first(65, 1);
    const Bytes second(65, 2);
    const auto handedOver = std::chrono::steady_clock::now();
    // Both calls return at once though the first write is held. Each batch tells record once, true
    // only when all of its reports were taken. The second batch writes second, then fails on the
    // 3-byte report and tells false.
    a->writeReports({first}, record);
    a->writeReports({second, Bytes(3, 9)}, record); // a report the frame layout cannot serve
    EXPECT_LT(std::chrono::steady_clock::now() - handedOver, 100ms);
    EXPECT_TRUE(a->writing());
    processEvents();
    // Nothing is told while the write is held, even after the loop runs.
    EXPECT_TRUE(done.empty());

    node->letWritesGo();
    const auto guard = std::chrono::steady_clock::now() + 10s;
    while (done.size() < 2 && std::chrono::steady_clock::now() < guard)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    EXPECT_EQ(node->written, (std::vector<Bytes>{first, second}));
    EXPECT_FALSE(a->writing());

    // Given back while the unit holds a write: the check-in does not wait for it, nothing of it
    // is told afterwards, and the node's last handle closes once the unit lets the write go.
    node->holdWrites = true;
    a->writeReports({first}, record);
    {
        std::unique_lock lock(node->mutex);
        // The first and second reports were the first two writes, and the 3-byte one never reached
        // the node. So 3 means the writer is blocked inside this new write.
        ASSERT_TRUE(node->changed.wait_for(lock, 10s, [&node] { return node->writesBegun == 3; }));
    }
    const auto checkIn = std::chrono::steady_clock::now();
    controller->checkIn(a);
    // Check-in returns within 100 ms although a write is held. Only the writing handle stays open,
    // until that write ends.
    EXPECT_LT(std::chrono::steady_clock::now() - checkIn, 100ms);
    EXPECT_EQ(node->openHandles, 1);
    node->letWritesGo();
    while (node->openHandles > 0 && std::chrono::steady_clock::now() < guard)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(node->openHandles, 0);
    processEvents();
    // Still two results: the held write's result is never told once the unit is checked in.
    EXPECT_EQ(done.size(), 2u);

    // A unit another program drives refuses at once, without its writer.
    m_backend->lockedBy["/dev/hidraw1"] = "another user's program";
    HidDevice* b = controller->checkOutByIndex(1);
    ASSERT_NE(b, nullptr);
    b->writeReports({first}, record);
    EXPECT_EQ(done.size(), 3u);
    EXPECT_FALSE(done.back());
    EXPECT_TRUE(b->inUse());
    controller->checkIn(b);
}

TEST_F(HidapiControllerTest, WithoutAWatchEnumerationsAreCompared)
{
    devices = {unit("/dev/hidraw0", "A")};
    makeController(/*watchAvailable=*/false);
    controller->start();
    processEvents();
    // With no watch, each poll that finds the same list raises nothing, and the first poll after B
    // appears raises exactly one change.
    ASSERT_EQ(changes, 1);
    processEvents();
    EXPECT_EQ(changes, 1) << "an unchanged system raises nothing";

    m_backend->devices.push_back(unit("/dev/hidraw1", "B"));
    processEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(HidapiControllerTest, CheckOutRulesAndDeviceThatCannotBeOpened)
{
    devices = {unit("/dev/hidraw0", "Calyx"), unit("/dev/hidraw1", "Calyx DUO")};
    // Listed, but open fails, as for a node the user may not open.
    devices[1].openable = false;
    makeController();
    controller->start();
    processEvents();

    // Indexes outside 0 to count-1 give null.
    EXPECT_EQ(controller->checkOutByIndex(-1), nullptr);
    EXPECT_EQ(controller->checkOutByIndex(2), nullptr);

    HidDevice* first = controller->checkOutByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(controller->checkOutByIndex(0), nullptr) << "already taken";
    EXPECT_EQ(m_backend->node("/dev/hidraw0")->openHandles, 2) << "one handle to read, one to write";

    HidDevice* locked = controller->checkOutByIndex(1);
    ASSERT_NE(locked, nullptr) << "a unit without permission is still listed";
    EXPECT_FALSE(locked->isOpen());
    EXPECT_EQ(locked->productName(), "Calyx DUO");
    EXPECT_EQ(locked->vendorId(), 0x0483);
    // A unit that could not be opened refuses writes, yet still gives its listed name and ids.
    EXPECT_FALSE(locked->writeFile(Bytes(65, 1)));

    // Only report lengths the frame layout can serve reach the device.
    EXPECT_FALSE(first->writeFile(Bytes(3, 1)));
    EXPECT_FALSE(first->writeFile(Bytes(259, 1)));
    EXPECT_TRUE(first->writeFile(Bytes(65, 1)));
    EXPECT_EQ(m_backend->node("/dev/hidraw0")->written.size(), 1u);

    controller->checkIn(first);
    controller->checkIn(locked);
    // Check-in closes both handles, and the same index can be checked out again afterwards.
    EXPECT_EQ(m_backend->node("/dev/hidraw0")->openHandles, 0);
    HidDevice* again = controller->checkOutByIndex(0);
    ASSERT_NE(again, nullptr);
    controller->checkIn(again);
}

TEST_F(HidapiControllerTest, ReportsArriveInOrderAndNoneAfterCheckIn)
{
    devices = {unit("/dev/hidraw0")};
    makeController();
    controller->start();
    processEvents();
    const auto node = m_backend->node("/dev/hidraw0");

    HidDevice* device = controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    // Each report is 1, i, 1, i. Delivery takes the first byte as the report id and leaves i, 1, i
    // as data, in the order sent.
    for (std::uint8_t i = 0; i < 5; ++i)
        node->send({1, i, 1, i});
    ASSERT_TRUE(waitForReports(5));
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(delivered[i].device, device);
        EXPECT_EQ(delivered[i].reportId, 1);
        EXPECT_EQ(delivered[i].data, (Bytes{i, 1, i})) << int(i);
    }

    // Give it back while the device floods it; what was in flight is dropped.
    for (std::uint8_t i = 0; i < 50; ++i)
        node->send({1, i});
    ASSERT_TRUE(waitForReports(6));
    controller->checkIn(device);
    const auto afterCheckIn = delivered.size();
    processEvents();
    EXPECT_EQ(delivered.size(), afterCheckIn);
    // Check-in closed both handles even though the reader was busy with a flood.
    EXPECT_EQ(node->openHandles, 0);
}

TEST_F(HidapiControllerTest, CheckInFromInsideTheHandlerEndsDelivery)
{
    devices = {unit("/dev/hidraw0")};
    makeController();
    controller->start();
    processEvents();
    HidDevice* device = controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    // The handler checks the device in during delivery and clears itself. The second and third
    // queued reports must then never reach the callback.
    onData = [&] {
        // A rebuild run from a nested event loop inside the handler.
        controller->checkIn(device);
        onData = nullptr;
    };
    for (std::uint8_t i = 0; i < 3; ++i)
        m_backend->node("/dev/hidraw0")->send({1, i});
    ASSERT_TRUE(waitForReports(1));
    processEvents();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(HidapiControllerTest, WakeableHandleWaitsForReportsAndCheckInWakesIt)
{
    devices = {unit("/dev/hidraw0")};
    // Reads on this node block until a report or interrupt, so check-in can end reading only by
    // interrupting.
    devices[0].node->wakeable = true;
    makeController();
    controller->start();
    processEvents();
    const auto node = m_backend->node("/dev/hidraw0");
    HidDevice* device = controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    node->send({1, 5, 1, 1});
    ASSERT_TRUE(waitForReports(1));

    controller->checkIn(device);
    std::lock_guard lock(node->mutex);
    EXPECT_TRUE(node->interrupted) << "the stop wakes the waiting read";
    // A readTimeoutMs of 1 would have added 1 to the set; only -1, no limit, may appear.
    EXPECT_EQ(node->readTimeouts, std::set<int>{-1}) << "reads wait for the next report, however long";
}

TEST_F(HidapiControllerTest, UnnumberedReportsGetAZeroIdByte)
{
    devices = {unit("/dev/hidraw0")};
    // With false as the third field the reports are unnumbered: every byte is data and the id is
    // given as 0.
    devices[0].lengths = ReportLengths{9, 2, false};
    makeController();
    controller->start();
    processEvents();
    HidDevice* device = controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    m_backend->node("/dev/hidraw0")->send({0xAA, 0xBB});
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(delivered[0].reportId, 0);
    EXPECT_EQ(delivered[0].data, (Bytes{0xAA, 0xBB}));
    controller->checkIn(device);
}

TEST_F(HidapiControllerTest, VanishedDeviceFailsQuietlyUntilTheRebuild)
{
    devices = {unit("/dev/hidraw0"), unit("/dev/hidraw1", "Other")};
    makeController();
    controller->start();
    processEvents();
    HidDevice* device = controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);

    const auto node = m_backend->node("/dev/hidraw0");
    {
        std::lock_guard lock(node->mutex);
        // Set under the mutex because the reader may be checking gone at the same time.
        node->gone = true;
    }
    // The write to a gone unit fails quietly; the object stays valid until the rebuild and its
    // check-in.
    EXPECT_FALSE(device->writeFile(Bytes(65, 1)));
    m_backend->devices.erase(m_backend->devices.begin());
    m_watch->fire();
    processEvents();
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Other"}));
    controller->checkIn(device); // the old object is still valid until given back
    // Check-in closed every handle, and the gone node delivered no report.
    EXPECT_EQ(node->openHandles, 0);
    EXPECT_TRUE(delivered.empty());
}

// The kernel gives the next unit the node the last one freed. Pulled and plugged between two
// looks, the same model on the same node is still another device: the next look must say so.
TEST_F(HidapiControllerTest, ANodeHandedToTheNextUnitIsAnotherDevice)
{
    // Once with a watch that is fired and once with polling, each on a fresh controller built from
    // devices.
    for (const bool watching : {true, false}) {
        SCOPED_TRACE(watching ? "with a watch" : "comparing enumerations");
        devices = {unit("/dev/hidraw0", "Calyx", "0003:0483:5750.0001")};
        makeController(watching);
        controller->start();
        processEvents();
        ASSERT_EQ(changes, 1);
        HidDevice* pulled = controller->checkOutByIndex(0);
        ASSERT_NE(pulled, nullptr);
        EXPECT_EQ(pulled->plugId(), "0003:0483:5750.0001");

        // Same path and name; only plugId differs.
        m_backend->devices = {unit("/dev/hidraw0", "Calyx", "0003:0483:5750.0002")};
        if (watching)
            m_watch->fire();
        processEvents();
        EXPECT_EQ(changes, 2);
        HidDevice* plugged = controller->checkOutByIndex(0);
        ASSERT_NE(plugged, nullptr) << "the place of the new unit is free to check out";
        // The new unit is a new object at the same path with the new plugId; the pulled object can
        // still be checked in.
        EXPECT_NE(plugged, pulled);
        EXPECT_EQ(plugged->path(), "/dev/hidraw0");
        EXPECT_EQ(plugged->plugId(), "0003:0483:5750.0002");
        controller->checkIn(pulled);
        controller->checkIn(plugged);
        // Dropped before the next pass builds another controller.
        controller.reset();
        changes = 0;
    }
}

// The real library on whatever this machine has plugged in (often nothing).
TEST_F(HidapiControllerTest, RealSystemStartsAndListsEachNodeOnce)
{
    // The real backend: each enumerated path must appear once, and a path that does not exist
    // opens nothing and has no lengths.
    auto backend = makeHidapiBackend();
    std::set<std::string> paths;
    for (const auto& info : backend->enumerate())
        EXPECT_TRUE(paths.insert(info.path).second) << info.path;
    EXPECT_EQ(backend->open("/dev/hidraw-none"), nullptr);
    EXPECT_FALSE(backend->reportLengths("/dev/hidraw-none").has_value());

    // Default options: one change once the loop runs, indexes counted from 0, and one past the
    // last index checks out nothing.
    HidapiController real;
    int realChanges = 0;
    real.setOnDeviceChange([&realChanges] { ++realChanges; });
    real.start();
    processEvents();
    EXPECT_EQ(realChanges, 1);
    int listed = 0;
    real.enumerate([&listed](HidDevice&, int index) {
        EXPECT_EQ(index, listed++);
        return true;
    });
    EXPECT_EQ(real.checkOutByIndex(listed), nullptr);
}

} // namespace
} // namespace kavlo
