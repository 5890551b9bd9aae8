/*
 * Tests SimController, which plays the HID layer: SimUnit objects are plugged into it, enumerated
 * and checked out as HidDevice handles, and unit answers reach the test only through the data
 * handler, on a VirtualClock the test advances. Bench ties a controller to that clock and records
 * device-change events and deliveries, and settle runs the loop until idle. Requests go out as
 * read requests through sendParameter, the controller queues the unit's answers on the bus, and
 * the loop later hands them out. The tests fix event counts, enumeration order, check-out rules,
 * delivery order and timing, tracing, unit time and held writes.
 */
#include "sim/sim_controller.h"

#include "core/device/frames.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"

#include "support/virtual_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kavlo::sim {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// One call of the data handler: the handle it came on, the report id passed separately, and a copy
// of the bytes so they outlive the handler's span.
struct Delivery {
    HidDevice* device;
    std::uint8_t reportId;
    Bytes data;
};

// A controller on a clock of the test's, with handlers that record what reaches the program.
struct Bench {
    test::VirtualClock clock;
    SimController controller{clock};
    int changes = 0;
    std::vector<Delivery> deliveries;
    // Optional extra step a test sets to act inside a delivery; it runs after the delivery is
    // recorded, so it can read deliveries.back().
    std::function<void(const Delivery&)> onData;

    Bench()
    {
        // Counts each device-change event the loop delivers; tests compare only this count.
        controller.setOnDeviceChange([this] { ++changes; });
        controller.setOnDeviceData([this](HidDevice& d, std::uint8_t id, std::span<const std::uint8_t> data) {
            deliveries.push_back({&d, id, Bytes(data.begin(), data.end())});
            if (onData)
                onData(deliveries.back());
        });
    }

    // Runs the loop and delivers every answer without waiting for its time.
    bool settle()
    {
        // runUntilIdle gets an idle step that advances the clock by zero; every test asserts that
        // settling returns true.
        return controller.runUntilIdle([this] { clock.advance(0); });
    }

    // First byte of each delivery, which the tests compare with the parameter code of the answer;
    // an empty delivery shows as 0.
    std::vector<std::uint8_t> deliveredCodes() const
    {
        std::vector<std::uint8_t> codes;
        for (const auto& d : deliveries)
            codes.push_back(d.data.empty() ? 0 : d.data[0]);
        return codes;
    }
};

// Asks the device for one value: a read request whose one-byte payload is the code to read.
void request(HidDevice* device, std::uint8_t code)
{
    sendParameter(device, ParamReadRequest, std::string(1, static_cast<char>(code)));
}

TEST(SimController, DeviceChangesArePostedOncePerEvent)
{
    Bench b;
    SimUnit first;
    SimUnit second(Model::CalyxDuo, 2);
    b.controller.plug(first); // before start: no event of its own
    b.controller.start();
    EXPECT_EQ(b.changes, 0) << "raised only once the loop runs";
    ASSERT_TRUE(b.settle());
    // Plugging before start raised nothing; start posts one change, which only the running loop
    // delivers.
    EXPECT_EQ(b.changes, 1);

    b.controller.plug(second);
    b.controller.plug(second); // already plugged
    const int foreign = b.controller.addForeignDevice({});
    b.controller.unplug(first);
    b.controller.unplug(first);
    b.controller.removeForeignDevice(foreign);
    EXPECT_EQ(b.changes, 1);
    ASSERT_TRUE(b.settle());
    // Second plug, foreign add, first unplug and foreign remove each post one event, the repeated
    // plug and unplug none, so 1 + 4 = 5.
    EXPECT_EQ(b.changes, 5);
}

TEST(SimController, EnumeratesInPlugOrderWithForeignDevices)
{
    Bench b;
    SimUnit calyx;
    SimUnit duo(Model::CalyxDuo, 2);
    b.controller.plug(calyx);
    b.controller.addForeignDevice({0x046d, 0xc52b, "USB Receiver", 20, 20});
    b.controller.plug(duo);

    std::vector<std::string> seen;
    // Each line holds index, name, vendor:product in decimal and output report length; the foreign
    // device's 0x046d:0xc52b shows as 1133:50475 with the length 20 it was given.
    b.controller.enumerate([&](HidDevice& d, int index) {
        seen.push_back(std::to_string(index) + " " + d.productName() + " " + std::to_string(d.vendorId()) + ":"
                       + std::to_string(d.productId()) + " " + std::to_string(d.outputReportLength()));
        return true;
    });
    EXPECT_THAT(seen, ElementsAre("0 Calyx 1155:22352 65", "1 USB Receiver 1133:50475 20",
                                  "2 Calyx DUO 1155:22352 65"));

    int offered = 0;
    // Returning false stops enumeration: the first call gives 1 < 2, true, the second 2 < 2,
    // false, so exactly two devices are offered.
    b.controller.enumerate([&](HidDevice&, int) { return ++offered < 2; });
    EXPECT_EQ(offered, 2);

    // Pulling the first unit moves the others up.
    b.controller.unplug(calyx);
    std::vector<std::string> names;
    b.controller.enumerate([&](HidDevice& d, int) {
        names.push_back(d.productName());
        return true;
    });
    // Indexes are positions in the current list, not fixed per device.
    EXPECT_THAT(names, ElementsAre("USB Receiver", "Calyx DUO"));
}

TEST(SimController, CheckOutAndCheckIn)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    // Indexes outside the list give null; with one device both -1 and 1 are out of range.
    EXPECT_EQ(b.controller.checkOutByIndex(-1), nullptr);
    EXPECT_EQ(b.controller.checkOutByIndex(1), nullptr);
    HidDevice* device = b.controller.checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device, b.controller.deviceOf(unit));
    EXPECT_EQ(b.controller.checkOutByIndex(0), nullptr) << "already taken";

    // Check-in closes the handle but keeps the object, so the same pointer comes back on the next
    // check-out.
    b.controller.checkIn(device);
    // A full 65-byte output report: report id 1 at byte 0, the code at byte 1.
    Bytes report(65, 0);
    report[0] = 1;
    report[1] = ParamReadRequest;
    EXPECT_FALSE(device->writeFile(report)) << "a checked-in device has no open handle";
    EXPECT_EQ(b.controller.checkOutByIndex(0), device);
    EXPECT_TRUE(device->writeFile(report));
    b.controller.checkIn(nullptr); // unknown pointers are ignored
}

TEST(SimController, AnswersArriveLaterInOrderOneAtATime)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    HidDevice* device = b.controller.checkOutByIndex(0);
    int depth = 0;
    // Each delivery advances the clock inside the handler; a delivery started from within that
    // advance would push depth to 2.
    b.onData = [&](const Delivery&) {
        ++depth;
        EXPECT_EQ(depth, 1) << "a delivery inside another";
        b.clock.advance(1000); // the loop runs on inside the handler, as under a message box
        --depth;
    };

    for (const std::uint8_t code : kReadChain)
        request(device, code);
    request(device, ParamWifiLinkState);
    request(device, 99); // unknown: no answer
    request(device, ParamMasterLinkState);
    EXPECT_TRUE(b.deliveries.empty()) << "nothing is delivered inside writeFile";
    // Every known code is answered once and code 99 not at all, so 24 pending means the chain
    // holds 22 codes plus the two link states.
    EXPECT_EQ(b.controller.pendingAnswers(), 24u);

    ASSERT_TRUE(b.settle());
    std::vector<std::uint8_t> expected(std::begin(kReadChain), std::end(kReadChain));
    expected.push_back(ParamWifiLinkState);
    expected.push_back(ParamMasterLinkState);
    // Answers leave in request order, with the unanswered code simply absent.
    EXPECT_EQ(b.deliveredCodes(), expected);
    for (const auto& d : b.deliveries) {
        EXPECT_EQ(d.device, device);
        EXPECT_EQ(d.reportId, 1);
        // The unit's 65-byte answers arrive as report id 1 plus 64 data bytes.
        EXPECT_EQ(d.data.size(), 64u);
    }
}

TEST(SimController, ReadChainDrivenFromTheDataHandler)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    b.controller.setUsbDelay(1ms);
    HidDevice* device = b.controller.checkOutByIndex(0);
    // Each answer triggers the next request, so one read is outstanding at a time;
    // nextChainRequest gives none after the last code and the chain ends.
    b.onData = [&](const Delivery& d) {
        if (const auto next = nextChainRequest(d.data[0]))
            request(device, *next);
    };
    request(device, ParamDeviceMode);
    ASSERT_TRUE(b.settle());

    EXPECT_EQ(b.deliveries.size(), std::size(kReadChain));
    std::vector<std::uint8_t> asked;
    // Byte 3 of a received report is the first payload byte, which for a read request is the code
    // asked for.
    for (const auto& r : unit.received())
        asked.push_back(r[3]);
    EXPECT_THAT(asked, testing::ElementsAreArray(kReadChain));
}

TEST(SimController, NothingArrivesAfterCheckInOrUnplug)
{
    Bench b;
    SimUnit kept;
    SimUnit pulled(Model::Calyx, 2);
    b.controller.plug(kept);
    b.controller.plug(pulled);
    HidDevice* keptDevice = b.controller.checkOutByIndex(0);
    HidDevice* pulledDevice = b.controller.checkOutByIndex(1);

    request(keptDevice, ParamDeviceMode);
    request(pulledDevice, ParamDeviceMode);
    b.controller.checkIn(keptDevice);
    b.controller.unplug(pulled);
    // Check-in drops the kept device's answer and unplug drops the pulled one's, so nothing is
    // pending even before the loop runs.
    EXPECT_EQ(b.controller.pendingAnswers(), 0u);
    ASSERT_TRUE(b.settle());
    EXPECT_TRUE(b.deliveries.empty());

    // The unplugged device stays a valid object until it is checked in, but takes no writes.
    Bytes report(65, 0);
    EXPECT_EQ(pulledDevice->productName(), "Calyx");
    EXPECT_FALSE(pulledDevice->writeFile(report));
    b.controller.checkIn(pulledDevice);

    // A unit pulled while its scan is still sending: the rest of the scan is lost.
    keptDevice = b.controller.checkOutByIndex(0);
    sendParameter(keptDevice, ParamAtPassThrough, "\x01");
    sendParameter(keptDevice, ParamAtCommand, "AT+CWLAP\r\n");
    // Switching the pass-through on yields no answer, so this single delivery is the first scan
    // line; the unplug then loses the remaining lines.
    ASSERT_TRUE(b.controller.deliverNext());
    b.controller.unplug(kept);
    ASSERT_TRUE(b.settle());
    EXPECT_EQ(b.deliveries.size(), 1u);
}

TEST(SimController, LaterScanLinesDoNotHoldUpOtherAnswers)
{
    Bench b;
    SimUnit unit;
    unit.setScanSpread(10min); // far beyond how long the test takes
    b.controller.plug(unit);
    HidDevice* device = b.controller.checkOutByIndex(0);
    sendParameter(device, ParamAtPassThrough, "\x01");
    sendParameter(device, ParamAtCommand, "AT+CWLAP\r\n");
    request(device, ParamWifiLinkState);
    ASSERT_TRUE(b.settle());

    const auto codes = b.deliveredCodes();
    // One delivery per network plus the link state; the pass-through switch-on adds none.
    ASSERT_EQ(codes.size(), unit.networks().size() + 1);
    // Scan lines carry the pass-through code; the first is due at once and so precedes the link
    // state, while later lines, due far ahead, come after it although settle does not wait for
    // their time.
    EXPECT_EQ(codes[0], ParamAtPassThrough);
    EXPECT_EQ(codes[1], ParamWifiLinkState);
    // The third delivery is the second network's line, since the link state took the second slot.
    EXPECT_EQ(extractNetworkName(b.deliveries[2].data), "Cafe, Guests");
    EXPECT_EQ(extractNetworkName(b.deliveries.back().data), "");
}

TEST(SimController, WritesTheUnitRefuses)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    const int foreign = b.controller.addForeignDevice({});
    HidDevice* device = b.controller.checkOutByIndex(0);
    HidDevice* other = b.controller.checkOutByIndex(1);
    // A unit takes only writes of exactly its output report length, 65 here.
    EXPECT_FALSE(device->writeFile(Bytes(64, 0))) << "shorter than the output report";
    EXPECT_FALSE(device->writeFile(Bytes(66, 0))) << "longer than the output report";
    // The foreign device accepts the write, and none of it reaches the unit.
    EXPECT_TRUE(other->writeFile(Bytes(65, 0)));
    EXPECT_TRUE(unit.received().empty());
    b.controller.removeForeignDevice(foreign);
    // After removal, the still checked-out foreign handle refuses writes.
    EXPECT_FALSE(other->writeFile(Bytes(65, 0)));
    b.controller.checkIn(other);
}

TEST(SimController, AcceptedWritesBlockForTheOutputDelay)
{
    // Records each requested pause instead of blocking, so the delay is visible without taking
    // time.
    struct RecordingSleeper final : Sleeper {
        std::vector<std::chrono::milliseconds> pauses;
        void sleep(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
    };
    Bench b;
    RecordingSleeper sleeper;
    b.controller.setSleeper(sleeper);
    SimUnit unit;
    b.controller.plug(unit);
    HidDevice* device = b.controller.checkOutByIndex(0);
    request(device, ParamDeviceMode);
    EXPECT_TRUE(sleeper.pauses.empty()) << "no wait unless a delay is set";

    b.controller.setOutputDelay(1ms);
    request(device, ParamDeviceMode);
    EXPECT_FALSE(device->writeFile(Bytes(64, 0))) << "a refused write does not wait";
    // Only the accepted write after setOutputDelay paused, once, for exactly the delay.
    EXPECT_THAT(sleeper.pauses, ElementsAre(1ms));
    ASSERT_TRUE(b.settle());
    // Both accepted requests were answered; the refused write produced no answer.
    EXPECT_EQ(b.deliveredCodes(), Bytes({ParamDeviceMode, ParamDeviceMode}));
}

TEST(SimController, TruncatedAndFloodedReports)
{
    Bench b;
    SimUnit unit;
    unit.faults().truncateTo = 3;
    b.controller.plug(unit);
    // Flooding a unit with no checked-out handle queues nothing.
    b.controller.flood(unit, 5); // not checked out: no reader, nothing sent
    EXPECT_EQ(b.controller.pendingAnswers(), 0u);

    HidDevice* device = b.controller.checkOutByIndex(0);
    request(device, ParamSlaveAddress);
    ASSERT_TRUE(b.settle());
    ASSERT_EQ(b.deliveries.size(), 1u);
    // Cut to 3 bytes, the answer keeps id, code and length byte 4; without the id the delivery is
    // the code and that length, with no address bytes.
    EXPECT_EQ(b.deliveries[0].data, (Bytes{ParamSlaveAddress, 4}));

    unit.faults().truncateTo = 0;
    b.controller.setUsbDelay(1ms);
    b.controller.flood(unit, 200);
    ASSERT_TRUE(b.settle());
    // Every flood report is delivered, added to the one earlier answer: 200 + 1.
    EXPECT_EQ(b.deliveries.size(), 201u);
}

TEST(SimController, TraceLinesNameTheUnitByPlugOrder)
{
    Bench b;
    SimUnit first;
    SimUnit second(Model::CalyxDuo, 2);
    // Plugged first, this unit is number 1 and index 0; the other is number 2 at index 1.
    b.controller.plug(second);
    b.controller.plug(first);
    // Each unit writes reports of its own output length, so their trace lines carry 6 and 5 bytes.
    ASSERT_TRUE(second.setReportLengths(6, 65));
    ASSERT_TRUE(first.setReportLengths(5, 65));
    std::vector<std::string> lines;
    b.controller.setTraceHook(
        [&](int number, std::span<const std::uint8_t> report) { lines.push_back(traceLine(number, report)); });
    HidDevice* d2 = b.controller.checkOutByIndex(0);
    HidDevice* d1 = b.controller.checkOutByIndex(1);
    request(d2, ParamDeviceMode);
    request(d1, ParamSerialNumber);
    // The hook sees each report when it is written, before any answer: unit 1's 6 bytes, then unit
    // 2's 5.
    EXPECT_THAT(lines, ElementsAre("1 01 10 01 05 00 00", "2 01 10 01 17 00"));

    // To a file, each line complete as soon as the report is written.
    const auto dir = std::filesystem::temp_directory_path()
                     / ("kavlo-sim-trace-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "trace.txt").string();
    std::string error;
    ASSERT_TRUE(b.controller.traceToFile(path, error)) << error;
    sendParameter(d1, ParamWifiName, "AB");
    sendParameter(d2, ParamWriteMode, "\x01");
    std::vector<std::string> written;
    {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            written.push_back(line);
    }
    // Lines are readable in written order while the trace is still open; unit 2's line carries
    // length 02 and the two bytes of "AB".
    EXPECT_THAT(written, ElementsAre("2 01 06 02 41 42", "1 01 0d 01 01 00 00"));

    // A unit keeps its number when it comes back.
    b.controller.checkIn(d2);
    b.controller.unplug(second);
    b.controller.plug(second);
    EXPECT_EQ(b.controller.unitNumber(second), 1);
    // A path under a missing directory fails and fills error.
    EXPECT_FALSE(b.controller.traceToFile((dir / "no/such/dir/t").string(), error));
    EXPECT_FALSE(error.empty());
    b.controller.setTraceHook({}); // closes the file
    std::filesystem::remove_all(dir);
}

// The bus wakes on the loop's own clock: an answer comes once the clock reaches its time, with
// nobody forcing it.
TEST(SimController, AnswersComeWhenTheClockReachesThem)
{
    Bench b;
    SimUnit unit;
    b.controller.setUsbDelay(100ms);
    b.controller.plug(unit);
    b.controller.start();
    // Start posts one change for the unit plugged before it; advancing by zero delivers it.
    EXPECT_EQ(b.controller.pendingChanges(), 1);
    b.clock.advance(0);
    EXPECT_EQ(b.changes, 1);
    EXPECT_EQ(b.controller.pendingChanges(), 0);

    HidDevice* device = b.controller.checkOutByIndex(0);
    request(device, ParamDeviceMode);
    request(device, ParamSerialNumber);
    // With 100 ms per report the first answer is due at 100 and the second at 200, so nothing by
    // 50, one by 110, both by 210.
    b.clock.advance(50);
    EXPECT_TRUE(b.deliveries.empty());
    b.clock.advance(60);
    EXPECT_EQ(b.deliveredCodes(), Bytes({ParamDeviceMode})) << "the bus carries one report at a time";
    b.clock.advance(100);
    EXPECT_EQ(b.deliveredCodes(), Bytes({ParamDeviceMode, ParamSerialNumber}));

    // Nothing of a controller that is gone fires later.
    request(device, ParamDeviceMode);
    // Unplugging and replugging drops the answer to this request.
    b.controller.unplug(unit);
    b.controller.plug(unit);
    SimUnit other;
    {
        // A second controller on the same clock is destroyed with a pending answer and a running
        // unit clock; nothing of it may fire afterwards.
        SimController gone(b.clock);
        gone.start();
        gone.plug(other);
        gone.startUnitClock();
        request(gone.checkOutByIndex(0), ParamDeviceMode);
    }
    b.clock.advance(1000);
    // Still only the two earlier deliveries.
    EXPECT_EQ(b.deliveries.size(), 2u);
}

TEST(SimController, TheUnitClockMovesPluggedUnitsOn)
{
    Bench b;
    SimUnit plugged;
    SimUnit pulled(Model::Calyx, 2);
    b.controller.plug(plugged);
    b.controller.plug(pulled);
    // Pulled before the unit clock starts, so the clock never moves it.
    b.controller.unplug(pulled);
    plugged.setFilterSeconds(0);
    pulled.setFilterSeconds(0);

    b.controller.startUnitClock(500ms);
    // Ticks at 500, 1000, 1500, 2000 and 2500 ms give 2.5 s of unit time, counted as 2 whole
    // seconds.
    b.clock.advance(2999);
    EXPECT_EQ(plugged.filterSeconds(), 2u) << "whole seconds of the unit's time";
    b.controller.stopUnitClock();
    // Once stopped, further clock time moves no unit.
    b.clock.advance(5000);
    EXPECT_EQ(plugged.filterSeconds(), 2u);
    EXPECT_EQ(pulled.filterSeconds(), 0u);

    b.controller.advanceUnits(4s);
    EXPECT_EQ(plugged.filterSeconds(), 6u) << "five ticks of half a second, then four seconds at once";
}

// A unit this user may not open is listed, reads nothing and takes no write, from its next
// check-out on.
TEST(SimController, AUnitThatCannotBeOpened)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    b.controller.setAccessible(unit, false);
    HidDevice* device = b.controller.checkOutByIndex(0);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->writeFile(Bytes(65, 0)));
    // A flood to a unit that could not be opened queues nothing, and the unit receives nothing.
    b.controller.flood(unit, 5);
    EXPECT_EQ(b.controller.pendingAnswers(), 0u);
    EXPECT_TRUE(unit.received().empty());

    b.controller.setAccessible(unit, true);
    EXPECT_FALSE(device->isOpen()) << "the handle it has stays as it was opened";
    b.controller.checkIn(device);
    device = b.controller.checkOutByIndex(0);
    EXPECT_TRUE(device->isOpen());
    EXPECT_TRUE(device->writeFile(Bytes(65, 0)));
}

// Reports handed to a stalled unit wait on the loop's clock, so the caller's loop turns on; a
// check-in drops them, an unplug fails them.
TEST(SimController, HeldWritesWaitOnTheLoopsClock)
{
    Bench b;
    SimUnit unit;
    b.controller.plug(unit);
    HidDevice* device = b.controller.checkOutByIndex(0);
    Bytes report(65, 0);
    report[0] = 1;
    report[1] = ParamReadRequest;
    std::vector<bool> done;
    // Hands two reports to the device in one call; the callback records once whether they were
    // taken.
    const auto hand = [&] { device->writeReports({report, report}, [&done](bool taken) { done.push_back(taken); }); };

    // Stalls the unit for 200 ms of real time; the write then waits on the virtual clock.
    unit.faults().stalledUntil = std::chrono::steady_clock::now() + 200ms;
    hand();
    EXPECT_TRUE(device->writing());
    EXPECT_TRUE(done.empty());
    // The wait is a timer: the stall being over does not end it, the clock does.
    unit.faults().stalledUntil = {};
    b.clock.advance(150);
    EXPECT_TRUE(unit.received().empty());
    b.clock.advance(50);
    // After 200 ms of clock time both reports are taken and one success is reported.
    EXPECT_THAT(done, ElementsAre(true));
    EXPECT_EQ(unit.received().size(), 2u);
    EXPECT_FALSE(device->writing());

    // A stall far longer than the write timeout.
    unit.faults().stalledUntil = std::chrono::steady_clock::now() + 10min;
    hand();
    b.controller.checkIn(device);
    b.clock.advance(std::chrono::milliseconds(kUsbWriteTimeout).count());
    EXPECT_THAT(done, ElementsAre(true)) << "a check-in drops what is held, and tells nobody";

    device = b.controller.checkOutByIndex(0);
    hand();
    b.controller.unplug(unit);
    b.clock.advance(2 * std::chrono::milliseconds(kUsbWriteTimeout).count()); // each report waits its limit
    // The unplug fails the held write with false; only the two reports of the first hand-over ever
    // reached the unit.
    EXPECT_THAT(done, ElementsAre(true, false));
    EXPECT_EQ(unit.received().size(), 2u);
    b.controller.checkIn(device);
}

} // namespace
} // namespace kavlo::sim
