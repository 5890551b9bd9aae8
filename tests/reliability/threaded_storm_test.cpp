// The plug storm on the program's own HID controller: reader threads, device nodes that vanish
// under them, and the window on top, with simulated units behind the nodes.
#include "core/device/system_hid_controller.h"
#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "support/fakes.h"
#include "support/qt_application.h"
#include "sim/sim_unit.h"
#include "gui/ui/main_window.h"
#include "support/window_controls.h"
#include "gui/session/qt_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace kavlo::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// One device node with a simulated unit behind it. Reader threads and the user-interface thread
// meet here, so everything is under the lock.
struct UnitNode {
    // Each node's simulated unit is a Calyx carrying the node's number. gone starts true, so no
    // node is plugged until the storm toggles it.
    explicit UnitNode(unsigned index) : unit(sim::Model::Calyx, index) {}

    std::mutex mutex;
    sim::SimUnit unit;
    std::deque<Bytes> incoming;
    // While gone is set, reads report an error, writes are refused and enumerate() leaves the node
    // out.
    bool gone = true;
    // This is the unit's received count at the moment of its pull. The storm checks that it does
    // not grow while the node is gone.
    std::size_t receivedAtPull = 0;
    // It is counted by NodeHandle's constructor and destructor outside the mutex, so it is atomic.
    // The test requires it to be zero at the end.
    std::atomic<int> openHandles{0};
};

// A handle on one node. A write hands the report to the simulated unit at once and queues its
// answers, and reads take those answers off the queue in order.
class NodeHandle final : public HidHandle {
public:
    explicit NodeHandle(UnitNode& node) : m_node(node) { ++m_node.openHandles; }
    ~NodeHandle() override { --m_node.openHandles; }

    // A read gives -1 once the node is gone, or one queued report cut to the buffer's size. With
    // nothing queued, it returns 0 after a short sleep. The timeout argument is ignored.
    int read(std::span<std::uint8_t> buffer, int) override
    {
        {
            std::lock_guard lock(m_node.mutex);
            if (m_node.gone)
                return -1;
            if (!m_node.incoming.empty()) {
                const Bytes report = std::move(m_node.incoming.front());
                m_node.incoming.pop_front();
                const auto n = std::min(report.size(), buffer.size());
                std::copy_n(report.begin(), n, buffer.begin());
                return static_cast<int>(n);
            }
        }
        // The sleep happens after the lock is released, so writers and the storm thread are not
        // held up by an idle reader.
        std::this_thread::sleep_for(200us); // the read's short timeout
        return 0;
    }

    bool write(std::span<const std::uint8_t> report) override
    {
        // The gone check and receive() run under one lock, so a pull cannot fall between them.
        // That is what keeps receivedAtPull exact.
        std::lock_guard lock(m_node.mutex);
        if (m_node.gone)
            return false;
        for (auto& answer : m_node.unit.receive(report))
            m_node.incoming.push_back(std::move(answer.report));
        return true;
    }

private:
    UnitNode& m_node;
};

// The backend works over the test's node vector by reference. Node i is "/dev/hidraw" + i, so unit
// 1 sits at /dev/hidraw0.
class UnitBackend final : public HidBackend {
public:
    explicit UnitBackend(std::vector<std::unique_ptr<UnitNode>>& nodes) : m_nodes(nodes) {}

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> infos;
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            std::lock_guard lock(m_nodes[i]->mutex);
            if (!m_nodes[i]->gone)
                infos.push_back({path(i), sim::kUnitVendorId, sim::kUnitProductId, "Calyx", path(i)});
        }
        return infos;
    }

    std::unique_ptr<HidHandle> open(const std::string& nodePath) override
    {
        UnitNode* node = find(nodePath);
        if (!node)
            return nullptr;
        std::lock_guard lock(node->mutex);
        // The check runs under the node's lock. A handle made here raises openHandles.
        return node->gone ? nullptr : std::make_unique<NodeHandle>(*node);
    }

    std::optional<ReportLengths> reportLengths(const std::string& nodePath) override
    {
        if (!find(nodePath))
            return std::nullopt;
        // Lengths are answered for any known path, even one whose node is gone.
        return ReportLengths{sim::kDefaultReportLength, sim::kDefaultReportLength, true};
    }

private:
    static std::string path(std::size_t i) { return "/dev/hidraw" + std::to_string(i); }
    UnitNode* find(const std::string& nodePath)
    {
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (path(i) == nodePath)
                return m_nodes[i].get();
        return nullptr;
    }

    std::vector<std::unique_ptr<UnitNode>>& m_nodes;
};

// The callback is only stored. The test calls fire() itself after each plug or pull, so the
// controller hears of changes exactly when the test says.
class ManualWatch final : public DeviceWatch {
public:
    bool start(std::function<void()> changed) override
    {
        fire = std::move(changed);
        return true;
    }
    std::function<void()> fire;
};

TEST(ThreadedPlugStorm, ReadersStopCleanlyWhileUnitsComeAndGo)
{
    std::vector<std::unique_ptr<UnitNode>> nodes;
    for (unsigned i = 1; i <= 3; ++i)
        nodes.push_back(std::make_unique<UnitNode>(i));

    auto watch = std::make_unique<ManualWatch>();
    ManualWatch& changes = *watch;
    SystemHidController::Options options;
    options.settleTime = 0ms;
    options.readTimeoutMs = 1;
    QtClock loop;
    auto controller = std::make_unique<SystemHidController>(loop, std::make_unique<UnitBackend>(nodes),
                                                            std::move(watch), options);
    RecordingNotifier notifier;
    InstantClock clock;
    FakeLanguageStore store;
    auto form = std::make_unique<MainWindow>(FormServices{*controller, notifier, clock, store, kEnglish, {}});

    std::atomic<int> delivered{0};
    // The data callback counts every report for the failure message and hands the data to the
    // window's session.
    controller->setOnDeviceData([&](HidDevice& device, std::uint8_t /*reportId*/, std::span<const std::uint8_t> data) {
        ++delivered;
        form->session().deviceData(device, data);
    });
    controller->start();

    // A fixed seed makes the same sequence of pulls, clicks and ticks on every run.
    std::mt19937 random(7);
    // chance(60) is true when the draw from 0..99 is below 60, so 60 of the 100 values pass.
    const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    for (int round = 0; round < 1000; ++round) {
        UnitNode& node = *nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
        {
            std::lock_guard lock(node.mutex);
            node.gone = !node.gone;
            // Queued answers are dropped on each toggle, so a plugged-again unit never hands out
            // answers from before its pull.
            node.incoming.clear();
            if (node.gone)
                node.receivedAtPull = node.unit.received().size();
        }
        // fire() is called after the node's lock is released.
        changes.fire();

        if (chance(60))
            control<QPushButton>(&*form, "Button_Get_current_parameters")->click();
        if (chance(30))
            control<QPushButton>(&*form, "Button_Search_Wi_Fi")->click();
        if (chance(30))
            form->session().searchRepeatTick();
        if (chance(50))
            form->session().pollTick();
        // Between zero and eight passes of the event loop run each round, so posted work sometimes
        // runs at once and sometimes piles up across several plugs and pulls.
        for (int n = std::uniform_int_distribution<int>(0, 8)(random); n > 0; --n)
            QCoreApplication::processEvents();

        // Every pulled node is checked each round: its unit must not have received a single report
        // since its pull.
        for (const auto& other : nodes) {
            std::lock_guard lock(other->mutex);
            if (other->gone) {
                ASSERT_EQ(other->unit.received().size(), other->receivedAtPull) << "round " << round;
            }
        }
    }
    // Afterwards the first unit, plugged in alone, reads normally through the same controller.
    for (const auto& node : nodes) {
        std::lock_guard lock(node->mutex);
        // Only the first node stays plugged.
        node->gone = node.get() != nodes.front().get();
        node->incoming.clear();
    }
    changes.fire();
    // The loop pumps events in 10 ms slices until done() holds or 30 s have passed, then gives the
    // final value of done().
    const auto settleUntil = [](const std::function<bool()>& done) {
        // Only a broken controller ever meets the guard.
        const auto guard = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < guard)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    ASSERT_TRUE(settleUntil([&] { return form->session().selectedDevice() != nullptr; }));
    // The field is emptied so that a match below can only come from a fresh read of the unit.
    control<Ipv4AddressEdit>(&*form, "JvGateway")->setText(QString());
    control<QPushButton>(&*form, "Button_Get_current_parameters")->click();
    // The expected text is the unit's gateway parameter written as four dotted decimal octets.
    const QString gateway = QStringLiteral("%1.%2.%3.%4")
                                .arg(nodes.front()->unit.address(ParamGatewayAddress)[0])
                                .arg(nodes.front()->unit.address(ParamGatewayAddress)[1])
                                .arg(nodes.front()->unit.address(ParamGatewayAddress)[2])
                                .arg(nodes.front()->unit.address(ParamGatewayAddress)[3]);
    EXPECT_TRUE(settleUntil([&] { return control<Ipv4AddressEdit>(&*form, "JvGateway")->text() == gateway; }))
        << control<Ipv4AddressEdit>(&*form, "JvGateway")->text().toStdString() << " " << delivered.load() << " reports delivered";

    // Closing the window and then the controller ends every reader and closes every handle.
    form.reset();
    // The window was built on *controller, so it has to go before the controller does.
    controller.reset();
    for (const auto& node : nodes)
        EXPECT_EQ(node->openHandles.load(), 0);
}

} // namespace
} // namespace kavlo::test
