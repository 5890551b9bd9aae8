// The simulated bus on the HID backend's own terms: what the system's controller sees of nodes,
// handles, reads, writes and locks.
#include "sim/sim_bus.h"

#include "core/device/frames.h"
#include "core/device/param_codes.h"
#include "support/virtual_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace kavlo::sim {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using Steady = std::chrono::steady_clock;

// A loop whose posted work waits for the test.
class PostedLoop final : public EventLoop {
public:
    void pause(std::chrono::milliseconds, Callback callback) override { callback(); }
    Id callAfter(std::chrono::milliseconds, Callback) override { return 0; }
    void cancel(Id) override {}
    void post(Callback work) override
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(work));
    }
    int runPosted()
    {
        std::deque<Callback> posted;
        {
            std::lock_guard lock(m_mutex);
            posted.swap(m_posted);
        }
        for (auto& work : posted)
            work();
        return static_cast<int>(posted.size());
    }

private:
    std::mutex m_mutex;
    std::deque<Callback> m_posted;
};

Bytes request(std::uint8_t code)
{
    return buildFrames(ParamReadRequest, std::string(1, static_cast<char>(code)), kDefaultReportLength).front();
}

std::vector<std::string> nodes(HidBackend& backend)
{
    std::vector<std::string> found;
    for (const HidDeviceInfo& info : backend.enumerate())
        found.push_back(info.path + " " + info.productName);
    return found;
}

// Node names come as the kernel hands them out: the lowest one free, so a unit plugged after
// another was pulled gets its node; what tells them apart is the plug. The watch tells the
// controller's loop of each plug and pull, and an enumeration sees them all.
TEST(SimBus, NodesComeAndGoAsTheKernelNumbersThem)
{
    SimBus bus;
    auto backend = bus.backend();
    PostedLoop loop;
    auto watch = bus.watch(loop);
    int changes = 0;
    ASSERT_TRUE(watch->start([&changes] { ++changes; }));

    SimUnit calyx;
    SimUnit duo(Model::CalyxDuo, 2);
    bus.plug(calyx);
    bus.plug(calyx); // already plugged
    bus.addForeignDevice({0x046d, 0xc52b, "USB Receiver", 20, 20});
    bus.plug(duo);
    EXPECT_EQ(changes, 0) << "told on the loop's thread";
    EXPECT_FALSE(bus.idle()) << "changes not yet enumerated";
    EXPECT_EQ(loop.runPosted(), 3);
    EXPECT_EQ(changes, 3);

    const auto first = backend->enumerate();
    EXPECT_TRUE(bus.idle());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], (HidDeviceInfo{"/dev/sim-hidraw0", kUnitVendorId, kUnitProductId, "Calyx", "1"}));
    EXPECT_EQ(first[1].path, "/dev/sim-hidraw1");
    EXPECT_EQ(first[1].vendorId, 0x046d);
    const auto lengths = backend->reportLengths("/dev/sim-hidraw1");
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->output, 20);
    EXPECT_FALSE(backend->reportLengths("/dev/sim-hidraw9"));

    bus.unplug(calyx);
    EXPECT_THAT(nodes(*backend), ElementsAre("/dev/sim-hidraw1 USB Receiver", "/dev/sim-hidraw2 Calyx DUO"));
    bus.plugNewUnit(Model::Calyx);
    const auto later = backend->enumerate();
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[2].path, "/dev/sim-hidraw0") << "the lowest node free";
    EXPECT_NE(later[2].plugId, first[0].plugId) << "a new plug on the same node";
    EXPECT_EQ(bus.unitNumber(*bus.numberedUnit(3)), 3);
    EXPECT_EQ(bus.unitNumber(calyx), 1) << "a unit keeps its number when it comes back";

    EXPECT_EQ(loop.runPosted(), 2);
    EXPECT_EQ(changes, 5);
    bus.unplug(duo);
    watch.reset();
    bus.plug(duo);
    EXPECT_EQ(loop.runPosted(), 1);
    EXPECT_EQ(changes, 5) << "nothing is told once the watch is gone";
}

// Answers are read in the order of their times, one report a read, each on the wire after the
// one before it when the bus takes its time; an unknown request has none.
TEST(SimBus, AnswersAreReadInTheOrderOfTheirTimes)
{
    for (const bool usbTiming : {false, true}) {
        SCOPED_TRACE(usbTiming ? "USB timing" : "no timing");
        SimBus bus;
        bus.setUsbTiming(usbTiming);
        SimUnit unit;
        bus.plug(unit);
        auto backend = bus.backend();
        auto handle = backend->open("/dev/sim-hidraw0");
        ASSERT_NE(handle, nullptr);

        const auto start = Steady::now();
        unit.faults().delay = 100ms;
        ASSERT_TRUE(handle->write(request(ParamDeviceMode)));
        unit.faults().delay = 0ms;
        ASSERT_TRUE(handle->write(request(99)));
        ASSERT_TRUE(handle->write(request(ParamSerialNumber)));
        ASSERT_TRUE(handle->write(request(ParamSlaveNumber)));
        EXPECT_FALSE(bus.idle()) << "answers wait for a read";

        std::vector<std::uint8_t> codes;
        Bytes buffer(kDefaultReportLength);
        while (codes.size() < 3) {
            const int n = handle->read(buffer, 1000);
            ASSERT_GT(n, 0);
            EXPECT_EQ(buffer[0], kInputReportId);
            codes.push_back(buffer[1]);
        }
        EXPECT_THAT(codes, ElementsAre(ParamSerialNumber, ParamSlaveNumber, ParamDeviceMode));
        EXPECT_GE(Steady::now() - start, 90ms) << "the late answer comes at its time";
        EXPECT_EQ(handle->read(buffer, 0), 0);
        EXPECT_TRUE(bus.idle());
    }
}

// A pulled unit ends the read that waits for it with an error and takes no more writes; an
// interrupt wakes a read with nothing; a node nobody has open keeps nothing for later.
TEST(SimBus, APullEndsReadsAndWrites)
{
    SimBus bus;
    SimUnit unit;
    bus.plug(unit);
    auto backend = bus.backend();
    auto reader = backend->open("/dev/sim-hidraw0");
    auto writer = backend->open("/dev/sim-hidraw0");
    ASSERT_TRUE(reader && writer);
    EXPECT_TRUE(reader->wakeable());

    Bytes buffer(kDefaultReportLength);
    auto woken = std::async(std::launch::async, [&] { return reader->read(buffer, -1); });
    EXPECT_EQ(woken.wait_for(50ms), std::future_status::timeout);
    reader->interrupt();
    EXPECT_EQ(woken.get(), 0);

    auto second = backend->open("/dev/sim-hidraw0");
    auto ended = std::async(std::launch::async, [&] { return second->read(buffer, -1); });
    EXPECT_EQ(ended.wait_for(50ms), std::future_status::timeout);
    bus.unplug(unit);
    EXPECT_LT(ended.get(), 0);
    EXPECT_FALSE(writer->write(request(ParamDeviceMode)));
    EXPECT_EQ(backend->open("/dev/sim-hidraw0"), nullptr);

    reader.reset();
    writer.reset();
    second.reset();
    bus.plug(unit);
    bus.flood(unit, 5);
    EXPECT_EQ(bus.pendingAnswers(), 0u) << "nobody reads the node";
}

// What a unit does to a write: a stalled unit holds it until it takes the report, or fails it at
// the write's limit without the report ever reaching it; failing writes fail at once; a report of
// the wrong length never goes out; a pull ends a held write at once.
TEST(SimBus, WhatAUnitDoesToAWrite)
{
    struct Case {
        const char* label;
        std::function<void(SimBus&, SimUnit&)> fault;
        bool taken;
        std::chrono::milliseconds least;
        std::chrono::milliseconds most;
        bool pulledMeanwhile = false;
    };
    const Case cases[] = {
        {"takes it", [](SimBus&, SimUnit&) {}, true, 0ms, 1000ms},
        {"stalls shorter than the limit", [](SimBus& bus, SimUnit& unit) { bus.stall(unit, 200ms); }, true, 150ms, 2000ms},
        {"stalls past the limit", [](SimBus& bus, SimUnit& unit) { bus.stall(unit, 10s); }, false, 250ms, 3000ms},
        {"fails writes", [](SimBus& bus, SimUnit& unit) { bus.failWrites(unit); }, false, 0ms, 1000ms},
        {"is pulled while it stalls", [](SimBus& bus, SimUnit& unit) { bus.stall(unit, 10s); }, false, 0ms, 250ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimBus bus;
        bus.setWriteLimit(300ms);
        SimUnit unit;
        bus.plug(unit);
        auto handle = bus.backend()->open("/dev/sim-hidraw0");
        ASSERT_NE(handle, nullptr);
        c.fault(bus, unit);
        const auto start = Steady::now();
        std::future<void> pull;
        if (c.pulledMeanwhile) {
            pull = std::async(std::launch::async, [&bus, &unit] {
                // Once the write waits for the unit.
                while (bus.idle())
                    bus.waitForActivity(1ms);
                bus.unplug(unit);
            });
        }
        EXPECT_EQ(handle->write(request(ParamDeviceMode)), c.taken);
        const auto took = Steady::now() - start;
        if (pull.valid())
            pull.get();
        EXPECT_GE(took, c.least);
        EXPECT_LT(took, c.most);
        EXPECT_EQ(unit.received().size(), c.taken ? 1u : 0u);
        EXPECT_EQ(bus.pendingAnswers(), c.taken ? 1u : 0u);
        if (bus.isPlugged(unit)) {
            EXPECT_FALSE(handle->write(Bytes(64, 0))) << "one byte short of a report";
        }
    }
}

TEST(SimBus, TraceLinesNameTheUnitByPlugOrder)
{
    SimBus bus;
    SimUnit first;
    SimUnit second(Model::CalyxDuo, 2);
    bus.plug(second);
    bus.plug(first);
    ASSERT_TRUE(second.setReportLengths(6, 65));
    ASSERT_TRUE(first.setReportLengths(5, 65));
    std::vector<std::string> lines;
    bus.setTraceHook([&](int number, std::span<const std::uint8_t> report) { lines.push_back(traceLine(number, report)); });
    auto backend = bus.backend();
    auto h2 = backend->open("/dev/sim-hidraw0");
    auto h1 = backend->open("/dev/sim-hidraw1");
    ASSERT_TRUE(h2->write(buildFrames(ParamReadRequest, "\x05", 6).front()));
    ASSERT_TRUE(h1->write(buildFrames(ParamReadRequest, "\x17", 5).front()));
    EXPECT_THAT(lines, ElementsAre("1 01 10 01 05 00 00", "2 01 10 01 17 00"));

    // To a file, each line complete as soon as the report is written.
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kavlo-sim-trace-" + std::to_string(Steady::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "trace.txt").string();
    std::string error;
    ASSERT_TRUE(bus.traceToFile(path, error)) << error;
    ASSERT_TRUE(h1->write(buildFrames(ParamWifiName, "AB", 5).front()));
    ASSERT_TRUE(h2->write(buildFrames(ParamWriteMode, "\x01", 6).front()));
    std::vector<std::string> written;
    {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            written.push_back(line);
    }
    EXPECT_THAT(written, ElementsAre("2 01 06 02 41 42", "1 01 0d 01 01 00 00"));
    EXPECT_FALSE(bus.traceToFile((dir / "no/such/dir/t").string(), error));
    EXPECT_FALSE(error.empty());
    bus.setTraceHook({}); // closes the file
    std::filesystem::remove_all(dir);
}

TEST(SimBus, TheUnitClockMovesPluggedUnitsOn)
{
    test::VirtualClock clock;
    SimBus bus;
    SimUnit plugged;
    SimUnit pulled(Model::Calyx, 2);
    bus.plug(plugged);
    bus.plug(pulled);
    bus.unplug(pulled);
    plugged.setFilterSeconds(0);
    pulled.setFilterSeconds(0);

    bus.startUnitClock(clock, 500ms);
    clock.advance(2999);
    EXPECT_EQ(plugged.filterSeconds(), 2u) << "whole seconds of the unit's time";
    bus.stopUnitClock();
    clock.advance(5000);
    EXPECT_EQ(plugged.filterSeconds(), 2u);
    EXPECT_EQ(pulled.filterSeconds(), 0u);
}

// A unit this user may not open is listed but cannot be opened, from its next opening on.
// Programs that share a unit meet on its lock: the second is refused until the first lets go,
// whether the units keep who holds them or a lock of the caller's stands for the node's.
TEST(SimBus, OpeningAndLockingAUnit)
{
    SimUnit unit;
    SimBus one;
    SimBus other;
    one.plug(unit);
    other.plug(unit);
    auto backend = one.backend();
    auto otherBackend = other.backend();

    one.setAccessible(unit, false);
    EXPECT_EQ(nodes(*backend).size(), 1u);
    EXPECT_EQ(backend->open("/dev/sim-hidraw0"), nullptr);
    one.setAccessible(unit, true);
    EXPECT_NE(backend->open("/dev/sim-hidraw0"), nullptr);

    auto held = backend->lock("/dev/sim-hidraw0");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(otherBackend->lock("/dev/sim-hidraw0"), nullptr);
    held.reset();
    EXPECT_NE(otherBackend->lock("/dev/sim-hidraw0"), nullptr);

    int asked = 0;
    one.setUnitLocks([&asked](const SimUnit&) -> std::unique_ptr<DeviceLock> {
        ++asked;
        return nullptr;
    });
    EXPECT_EQ(backend->lock("/dev/sim-hidraw0"), nullptr);
    EXPECT_EQ(asked, 1);
    one.addForeignDevice({});
    EXPECT_NE(backend->lock("/dev/sim-hidraw1"), nullptr) << "a device that is no unit is never held";
}

} // namespace
} // namespace kavlo::sim
