// The controller of the system's HID devices over a fake backend, on the window's Qt loop and on
// the commands' own loop alike.
#include "core/device/system_hid_controller.h"
#include "cli/steady_loop.h"
#include "gui/device/system_device_watch.h"
#include "gui/session/qt_clock.h"
#include "platform/hidapi/hidapi_backend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// One device node of the fake system: what its handles read and what was written to it.
struct FakeNode {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Bytes> incoming;
    std::vector<Bytes> written;
    std::vector<std::chrono::steady_clock::time_point> writtenAt;
    bool gone = false;
    std::atomic<int> openHandles{0};
    // A node whose handles can be woken: reads wait for a report, and what they were told.
    bool wakeable = false;
    bool interrupted = false;
    std::set<int> readTimeouts;
    // A unit that stops taking reports: each write waits until the test lets it go.
    bool holdWrites = false;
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
    explicit FakeHandle(std::shared_ptr<FakeNode> node) : m_node(std::move(node)) { ++m_node->openHandles; }
    ~FakeHandle() override { --m_node->openHandles; }

    bool wakeable() const override { return m_node->wakeable; }

    void interrupt() override
    {
        std::lock_guard lock(m_node->mutex);
        m_node->interrupted = true;
        m_node->changed.notify_all();
    }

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
                if (m_node->interrupted)
                    return 0;
            }
            if (m_node->gone)
                return -1;
            if (!m_node->incoming.empty()) {
                const Bytes report = std::move(m_node->incoming.front());
                m_node->incoming.pop_front();
                const auto n = std::min(report.size(), buffer.size());
                std::copy_n(report.begin(), n, buffer.begin());
                return static_cast<int>(n);
            }
        }
        std::this_thread::sleep_for(1ms); // stands in for the read's timeout
        return 0;
    }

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
        m_node->writtenAt.push_back(std::chrono::steady_clock::now());
        return true;
    }

private:
    std::shared_ptr<FakeNode> m_node;
};

class FakeBackend final : public HidBackend {
public:
    struct Device {
        HidDeviceInfo info;
        std::optional<ReportLengths> lengths;
        bool openable = true;
        std::shared_ptr<FakeNode> node = std::make_shared<FakeNode>();
    };

    std::vector<Device> devices;

    std::shared_ptr<FakeNode> node(const std::string& path)
    {
        for (auto& d : devices)
            if (d.info.path == path)
                return d.node;
        return nullptr;
    }

    // Outlives the backend, for a test that looks after the controller has gone.
    std::shared_ptr<int> enumerations = std::make_shared<int>(0);

    std::vector<HidDeviceInfo> enumerate() override
    {
        ++*enumerations;
        std::vector<HidDeviceInfo> infos;
        for (const auto& d : devices)
            infos.push_back(d.info);
        return infos;
    }

    std::unique_ptr<HidHandle> open(const std::string& path) override
    {
        for (auto& d : devices)
            if (d.info.path == path && d.openable)
                return std::make_unique<FakeHandle>(d.node);
        return nullptr;
    }

    std::optional<ReportLengths> reportLengths(const std::string& path) override
    {
        for (auto& d : devices)
            if (d.info.path == path)
                return d.lengths;
        return std::nullopt;
    }

    // Who holds each node's lock: a program of the test's, or another (the test sets it).
    std::map<std::string, std::string> lockedBy;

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

FakeBackend::Device unit(std::string path, std::string name = "Calyx", std::string plugId = "0003:0483:5750.0001")
{
    return {{std::move(path), 0x0483, 0x5750, std::move(name), std::move(plugId)}, ReportLengths{65, 65, true}};
}

struct Delivered {
    HidDevice* device;
    std::uint8_t reportId;
    Bytes data;
};

// The window's loop: Qt's events.
struct QtLoop {
    static constexpr const char* kName = "QtLoop";
    QtClock loop;

    void runFor(std::chrono::milliseconds duration)
    {
        QEventLoop wait;
        QTimer::singleShot(duration, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Also waits on what other threads do, which posts no event.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto guard = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < guard) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    static std::unique_ptr<DeviceWatch> systemWatch() { return makeSystemDeviceWatch(); }
};

// The commands' loop.
struct CommandLoop {
    static constexpr const char* kName = "CommandLoop";
    cli::SteadyLoop loop;

    void runFor(std::chrono::milliseconds duration) { loop.runFor(duration); }
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto guard = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < guard)
            loop.runFor(5ms, done);
        return done();
    }
    static std::unique_ptr<DeviceWatch> systemWatch() { return nullptr; }
};

struct LoopName {
    template <typename Loop>
    static std::string GetName(int) { return Loop::kName; }
};

template <typename Loop>
class SystemHidControllerTest : public ::testing::Test {
protected:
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
        backend->devices = std::move(devices);
        m_backend = backend.get();
        auto watch = std::make_unique<FakeWatch>(watchAvailable);
        m_watch = watch.get();
        SystemHidController::Options options;
        options.settleTime = 0ms;
        // Not 0: a timer due at once, always, would keep the commands' loop from ever running out.
        options.pollInterval = 1ms;
        options.readTimeoutMs = 1;
        controller = std::make_unique<SystemHidController>(loop.loop, std::move(backend), std::move(watch), options);
        controller->setOnDeviceChange([this] { ++changes; });
        controller->setOnDeviceData([this](HidDevice& device, std::uint8_t id, std::span<const std::uint8_t> data) {
            delivered.push_back({&device, id, Bytes(data.begin(), data.end())});
            if (onData)
                onData();
        });
    }

    // The controller on these units, started, with its first list built.
    void startWith(std::vector<FakeBackend::Device> units, bool watchAvailable = true)
    {
        devices = std::move(units);
        makeController(watchAvailable);
        controller->start();
        turn();
    }

    // Lets the loop handle what is due now, and a few polls.
    void turn() { loop.runFor(20ms); }

    // Only a broken controller meets the guard.
    bool settleUntil(const std::function<bool()>& done) { return loop.runUntil(done, 10s); }
    bool waitForReports(std::size_t count)
    {
        return settleUntil([this, count] { return delivered.size() >= count; });
    }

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

    // First, so that it outlives the controller on it.
    Loop loop;
    std::vector<FakeBackend::Device> devices;
    FakeBackend* m_backend = nullptr;
    FakeWatch* m_watch = nullptr;
    std::unique_ptr<SystemHidController> controller;
    int changes = 0;
    std::vector<Delivered> delivered;
    std::function<void()> onData;
};

using Loops = ::testing::Types<QtLoop, CommandLoop>;
TYPED_TEST_SUITE(SystemHidControllerTest, Loops, LoopName);

TYPED_TEST(SystemHidControllerTest, FirstChangeOnceTheLoopRunsAndOneRebuildPerBurst)
{
    this->devices = {unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B"), unit("/dev/hidraw2", "C")};
    this->makeController();
    this->controller->start();
    EXPECT_EQ(this->changes, 0);
    this->turn();
    EXPECT_EQ(this->changes, 1);
    EXPECT_EQ(this->listedPaths(), (std::vector<std::string>{"A", "B", "C"}));

    // B leaves and D arrives: the others keep their order, D joins at the end.
    this->m_backend->devices.erase(this->m_backend->devices.begin() + 1);
    this->m_backend->devices.insert(this->m_backend->devices.begin(), unit("/dev/hidraw3", "D"));
    for (int i = 0; i < 4; ++i)
        this->m_watch->fire();
    this->turn();
    EXPECT_EQ(this->changes, 2);
    EXPECT_EQ(this->listedPaths(), (std::vector<std::string>{"A", "C", "D"}));
}

// Reading takes a unit from nobody; the first write takes it for this program until it is given
// back, and a unit another program holds takes nothing and says it is in use.
TYPED_TEST(SystemHidControllerTest, TheFirstWriteTakesTheUnitUntilItIsGivenBack)
{
    this->startWith({unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B")});
    HidDevice* a = this->controller->checkOutByIndex(0);
    HidDevice* b = this->controller->checkOutByIndex(1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(this->m_backend->lockedBy.empty()) << "checking out takes nothing";

    this->m_backend->lockedBy["/dev/hidraw1"] = "another user's program";
    const Bytes report(65, 0);
    EXPECT_TRUE(a->writeFile(report));
    EXPECT_FALSE(a->inUse());
    EXPECT_FALSE(b->writeFile(report));
    EXPECT_TRUE(b->inUse());
    EXPECT_TRUE(this->m_backend->node("/dev/hidraw1")->written.empty());
    EXPECT_EQ(this->m_backend->lockedBy.at("/dev/hidraw0"), "this program");

    this->m_backend->lockedBy.erase("/dev/hidraw1");
    EXPECT_TRUE(b->writeFile(report));
    EXPECT_FALSE(b->inUse());
    a->releaseWriting();
    EXPECT_FALSE(this->m_backend->lockedBy.contains("/dev/hidraw0"));
    this->controller->checkIn(b);
    EXPECT_TRUE(this->m_backend->lockedBy.empty()) << "a unit given back by its check-in";
    this->controller->checkIn(a);
}

// A unit that stops taking reports holds a write for seconds: the write waits on the unit's
// writer thread, never on the loop's, and neither does giving the unit back.
TYPED_TEST(SystemHidControllerTest, AHeldWriteHoldsTheWriterThreadOnly)
{
    this->startWith({unit("/dev/hidraw0", "A"), unit("/dev/hidraw1", "B")});
    HidDevice* a = this->controller->checkOutByIndex(0);
    ASSERT_NE(a, nullptr);
    const auto node = this->m_backend->node("/dev/hidraw0");
    node->holdWrites = true;

    std::vector<bool> done;
    const auto record = [&done](bool taken) { done.push_back(taken); };
    const Bytes first(65, 1);
    const Bytes second(65, 2);
    const auto handedOver = std::chrono::steady_clock::now();
    a->writeReports({first}, record);
    a->writeReports({second, Bytes(3, 9)}, record); // a report the frame layout cannot serve
    EXPECT_LT(std::chrono::steady_clock::now() - handedOver, 100ms);
    EXPECT_TRUE(a->writing());
    this->turn();
    EXPECT_TRUE(done.empty());

    node->letWritesGo();
    ASSERT_TRUE(this->settleUntil([&done] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    EXPECT_EQ(node->written, (std::vector<Bytes>{first, second}));
    EXPECT_FALSE(a->writing());

    // Given back while the unit holds a write: the check-in does not wait for it, nothing of it
    // is told afterwards, and the node's last handle closes once the unit lets the write go.
    node->holdWrites = true;
    a->writeReports({first}, record);
    {
        std::unique_lock lock(node->mutex);
        ASSERT_TRUE(node->changed.wait_for(lock, 10s, [&node] { return node->writesBegun == 3; }));
    }
    const auto checkIn = std::chrono::steady_clock::now();
    this->controller->checkIn(a);
    EXPECT_LT(std::chrono::steady_clock::now() - checkIn, 100ms);
    EXPECT_EQ(node->openHandles, 1);
    node->letWritesGo();
    EXPECT_TRUE(this->settleUntil([&node] { return node->openHandles == 0; }));
    this->turn();
    EXPECT_EQ(done.size(), 2u);

    // A unit another program drives refuses at once, without its writer.
    this->m_backend->lockedBy["/dev/hidraw1"] = "another user's program";
    HidDevice* b = this->controller->checkOutByIndex(1);
    ASSERT_NE(b, nullptr);
    b->writeReports({first}, record);
    EXPECT_EQ(done.size(), 3u);
    EXPECT_FALSE(done.back());
    EXPECT_TRUE(b->inUse());
    this->controller->checkIn(b);
}

// A run keeps its pauses on the unit's writer thread and tells of its end once. Giving the unit
// back during a pause ends the pause at once, and the rest of the run is never written.
TYPED_TEST(SystemHidControllerTest, ARunKeepsItsPausesOnTheWriterThread)
{
    using SteadyClock = std::chrono::steady_clock;
    this->startWith({unit("/dev/hidraw0", "A")});
    HidDevice* a = this->controller->checkOutByIndex(0);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->pacesWrites());
    const auto node = this->m_backend->node("/dev/hidraw0");
    std::vector<bool> done;
    const auto record = [&done](bool taken) { done.push_back(taken); };
    const Bytes first(65, 1);
    const Bytes second(65, 2);

    a->writePaced({{0ms, first}, {30ms, second}, {20ms, {}}}, record);
    EXPECT_TRUE(a->writing());
    ASSERT_TRUE(this->settleUntil([&done] { return !done.empty(); }));
    const auto told = SteadyClock::now();
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_FALSE(a->writing());
    ASSERT_EQ(node->written, (std::vector<Bytes>{first, second}));
    EXPECT_GE(node->writtenAt[1] - node->writtenAt[0], 30ms);
    EXPECT_GE(told - node->writtenAt[1], 20ms) << "the pause at the end of the run";

    a->writePaced({{0ms, first}, {10s, second}}, record);
    {
        std::unique_lock lock(node->mutex);
        ASSERT_TRUE(node->changed.wait_for(lock, 10s, [&node] { return node->writesBegun == 3; }));
    }
    const auto checkIn = SteadyClock::now();
    this->controller->checkIn(a);
    EXPECT_LT(SteadyClock::now() - checkIn, 2s);
    EXPECT_TRUE(this->settleUntil([&node] { return node->openHandles == 0; }));
    this->turn();
    EXPECT_EQ(node->written.size(), 3u);
    EXPECT_EQ(done.size(), 1u);
}

TYPED_TEST(SystemHidControllerTest, WithoutAWatchEnumerationsAreCompared)
{
    this->startWith({unit("/dev/hidraw0", "A")}, /*watchAvailable=*/false);
    ASSERT_EQ(this->changes, 1);
    this->turn();
    EXPECT_EQ(this->changes, 1) << "an unchanged system raises nothing";

    this->m_backend->devices.push_back(unit("/dev/hidraw1", "B"));
    this->turn();
    EXPECT_EQ(this->changes, 2);
    EXPECT_EQ(this->listedPaths(), (std::vector<std::string>{"A", "B"}));
}

TYPED_TEST(SystemHidControllerTest, CheckOutRulesAndDeviceThatCannotBeOpened)
{
    this->devices = {unit("/dev/hidraw0", "Calyx"), unit("/dev/hidraw1", "Calyx DUO")};
    this->devices[1].openable = false;
    this->startWith(std::move(this->devices));

    EXPECT_EQ(this->controller->checkOutByIndex(-1), nullptr);
    EXPECT_EQ(this->controller->checkOutByIndex(2), nullptr);

    HidDevice* first = this->controller->checkOutByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(this->controller->checkOutByIndex(0), nullptr) << "already taken";
    EXPECT_EQ(this->m_backend->node("/dev/hidraw0")->openHandles, 2) << "one handle to read, one to write";

    HidDevice* locked = this->controller->checkOutByIndex(1);
    ASSERT_NE(locked, nullptr) << "a unit without permission is still listed";
    EXPECT_FALSE(locked->isOpen());
    EXPECT_EQ(locked->productName(), "Calyx DUO");
    EXPECT_EQ(locked->vendorId(), 0x0483);
    EXPECT_FALSE(locked->writeFile(Bytes(65, 1)));

    // Only report lengths the frame layout can serve reach the device.
    EXPECT_FALSE(first->writeFile(Bytes(3, 1)));
    EXPECT_FALSE(first->writeFile(Bytes(259, 1)));
    EXPECT_TRUE(first->writeFile(Bytes(65, 1)));
    EXPECT_EQ(this->m_backend->node("/dev/hidraw0")->written.size(), 1u);

    this->controller->checkIn(first);
    this->controller->checkIn(locked);
    EXPECT_EQ(this->m_backend->node("/dev/hidraw0")->openHandles, 0);
    HidDevice* again = this->controller->checkOutByIndex(0);
    ASSERT_NE(again, nullptr);
    this->controller->checkIn(again);
}

TYPED_TEST(SystemHidControllerTest, ReportsArriveInOrderAndNoneAfterCheckIn)
{
    this->startWith({unit("/dev/hidraw0")});
    const auto node = this->m_backend->node("/dev/hidraw0");

    HidDevice* device = this->controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    for (std::uint8_t i = 0; i < 5; ++i)
        node->send({1, i, 1, i});
    ASSERT_TRUE(this->waitForReports(5));
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(this->delivered[i].device, device);
        EXPECT_EQ(this->delivered[i].reportId, 1);
        EXPECT_EQ(this->delivered[i].data, (Bytes{i, 1, i})) << int(i);
    }

    // Give it back while the device floods it; what was in flight is dropped.
    for (std::uint8_t i = 0; i < 50; ++i)
        node->send({1, i});
    ASSERT_TRUE(this->waitForReports(6));
    this->controller->checkIn(device);
    const auto afterCheckIn = this->delivered.size();
    this->turn();
    EXPECT_EQ(this->delivered.size(), afterCheckIn);
    EXPECT_EQ(node->openHandles, 0);
}

TYPED_TEST(SystemHidControllerTest, CheckInFromInsideTheHandlerEndsDelivery)
{
    this->startWith({unit("/dev/hidraw0")});
    HidDevice* device = this->controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    this->onData = [&] {
        // A rebuild run from a nested event loop inside the handler.
        this->controller->checkIn(device);
        this->onData = nullptr;
    };
    for (std::uint8_t i = 0; i < 3; ++i)
        this->m_backend->node("/dev/hidraw0")->send({1, i});
    ASSERT_TRUE(this->waitForReports(1));
    this->turn();
    EXPECT_EQ(this->delivered.size(), 1u);
}

TYPED_TEST(SystemHidControllerTest, WakeableHandleWaitsForReportsAndCheckInWakesIt)
{
    this->devices = {unit("/dev/hidraw0")};
    this->devices[0].node->wakeable = true;
    this->startWith(std::move(this->devices));
    const auto node = this->m_backend->node("/dev/hidraw0");
    HidDevice* device = this->controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    node->send({1, 5, 1, 1});
    ASSERT_TRUE(this->waitForReports(1));

    this->controller->checkIn(device);
    std::lock_guard lock(node->mutex);
    EXPECT_TRUE(node->interrupted) << "the stop wakes the waiting read";
    EXPECT_EQ(node->readTimeouts, std::set<int>{-1}) << "reads wait for the next report, however long";
}

TYPED_TEST(SystemHidControllerTest, UnnumberedReportsGetAZeroIdByte)
{
    this->devices = {unit("/dev/hidraw0")};
    this->devices[0].lengths = ReportLengths{9, 2, false};
    this->startWith(std::move(this->devices));
    HidDevice* device = this->controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    this->m_backend->node("/dev/hidraw0")->send({0xAA, 0xBB});
    ASSERT_TRUE(this->waitForReports(1));
    EXPECT_EQ(this->delivered[0].reportId, 0);
    EXPECT_EQ(this->delivered[0].data, (Bytes{0xAA, 0xBB}));
    this->controller->checkIn(device);
}

TYPED_TEST(SystemHidControllerTest, VanishedDeviceFailsQuietlyUntilTheRebuild)
{
    this->startWith({unit("/dev/hidraw0"), unit("/dev/hidraw1", "Other")});
    HidDevice* device = this->controller->checkOutByIndex(0);
    ASSERT_NE(device, nullptr);

    const auto node = this->m_backend->node("/dev/hidraw0");
    {
        std::lock_guard lock(node->mutex);
        node->gone = true;
    }
    EXPECT_FALSE(device->writeFile(Bytes(65, 1)));
    this->m_backend->devices.erase(this->m_backend->devices.begin());
    this->m_watch->fire();
    this->turn();
    EXPECT_EQ(this->listedPaths(), (std::vector<std::string>{"Other"}));
    this->controller->checkIn(device); // the old object is still valid until given back
    EXPECT_EQ(node->openHandles, 0);
    EXPECT_TRUE(this->delivered.empty());
}

// The kernel gives the next unit the node the last one freed. Pulled and plugged between two
// looks, the same model on the same node is still another device: the next look must say so.
TYPED_TEST(SystemHidControllerTest, ANodeHandedToTheNextUnitIsAnotherDevice)
{
    for (const bool watching : {true, false}) {
        SCOPED_TRACE(watching ? "with a watch" : "comparing enumerations");
        this->startWith({unit("/dev/hidraw0", "Calyx", "0003:0483:5750.0001")}, watching);
        ASSERT_EQ(this->changes, 1);
        HidDevice* pulled = this->controller->checkOutByIndex(0);
        ASSERT_NE(pulled, nullptr);
        EXPECT_EQ(pulled->plugId(), "0003:0483:5750.0001");

        this->m_backend->devices = {unit("/dev/hidraw0", "Calyx", "0003:0483:5750.0002")};
        if (watching)
            this->m_watch->fire();
        this->turn();
        EXPECT_EQ(this->changes, 2);
        HidDevice* plugged = this->controller->checkOutByIndex(0);
        ASSERT_NE(plugged, nullptr) << "the place of the new unit is free to check out";
        EXPECT_NE(plugged, pulled);
        EXPECT_EQ(plugged->path(), "/dev/hidraw0");
        EXPECT_EQ(plugged->plugId(), "0003:0483:5750.0002");
        this->controller->checkIn(pulled);
        this->controller->checkIn(plugged);
        this->controller.reset();
        this->changes = 0;
    }
}

// The controller may go before its loop has run what it set there: the loop outlives it, so what
// is left of its timers must not run on the controller that has gone.
TYPED_TEST(SystemHidControllerTest, NothingOfItRunsOnceItHasGone)
{
    enum class Left { FirstList, Rebuild, Comparison };
    for (const Left left : {Left::FirstList, Left::Rebuild, Left::Comparison}) {
        SCOPED_TRACE(static_cast<int>(left));
        this->devices = {unit("/dev/hidraw0")};
        this->makeController(/*watchAvailable=*/left == Left::Rebuild);
        const std::shared_ptr<int> enumerations = this->m_backend->enumerations;
        this->controller->start();
        if (left != Left::FirstList)
            this->turn();
        if (left == Left::Rebuild)
            this->m_watch->fire();
        const int before = *enumerations;
        this->controller.reset();
        this->turn();
        EXPECT_EQ(*enumerations, before);
    }
}

// The real library on whatever this machine has plugged in (often nothing), with the system's
// watch on the window's loop and none on the commands'.
TYPED_TEST(SystemHidControllerTest, RealSystemStartsAndListsEachNodeOnce)
{
    auto backend = makeHidapiBackend();
    std::set<std::string> paths;
    for (const auto& info : backend->enumerate())
        EXPECT_TRUE(paths.insert(info.path).second) << info.path;
    EXPECT_EQ(backend->open("/dev/hidraw-none"), nullptr);
    EXPECT_FALSE(backend->reportLengths("/dev/hidraw-none").has_value());

    SystemHidController real(this->loop.loop, std::move(backend), TypeParam::systemWatch());
    int realChanges = 0;
    real.setOnDeviceChange([&realChanges] { ++realChanges; });
    real.start();
    this->turn();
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
