#include "core/session/unit_session.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "core/settings/operations.h"
#include "support/fake_unit.h"
#include "support/opening_forms.h"
#include "support/recording_sink.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using test::FakeBus;
using test::FakeUnit;
using test::pauseStep;
using test::Received;
using test::RecordingSink;
using test::Step;
using test::VirtualClock;
using Ms = VirtualClock::Ms;

// The read chain's requests, in the order the unit expects them.
const std::vector<int> kChain{5, 12, 6, 7, 8, 9, 10, 11, 14, 15, 24, 25, 26, 27, 28, 29, 30, 33, 31, 32, 43, 47};

std::string b(int v)
{
    return std::string(1, static_cast<char>(v));
}

// The reports in order, with the time between two of them as a pause: the shape in which the
// operations write a batch.
std::vector<Step> asSteps(const std::vector<Received>& received)
{
    std::vector<Step> steps;
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (i > 0 && received[i].at > received[i - 1].at)
            steps.push_back(pauseStep(static_cast<int>(received[i].at - received[i - 1].at)));
        steps.push_back({received[i].code, received[i].payload});
    }
    return steps;
}

std::vector<Received> searchStartAt(Ms t)
{
    return {{t, ParamAtPassThrough, b(1)},
            {t, ParamAtCommand, "AT+CWQAP\r\n"},
            {t + 100, ParamAtCommand, "AT+CWMODE_DEF=1\r\n"},
            {t + 200, ParamAtCommand, "AT+CWLAP\r\n"}};
}

std::vector<Received> searchEndAt(Ms t)
{
    return {{t, ParamAtPassThrough, b(0)}, {t, ParamWifiModule, b(0)}, {t + 200, ParamWifiModule, b(1)}};
}

std::vector<Received> joined(std::initializer_list<std::vector<Received>> parts)
{
    std::vector<Received> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

SettingValues masterWithoutRouter()
{
    return test::openingWifiForm({{ParamWifiPassword, std::string("secret-pw")}});
}

class Listener : public SessionListener {
public:
    void unitsChanged() override { ++rebuilds; }
    void formChanged(const std::vector<FormUpdate>& changes) override
    {
        updates.insert(updates.end(), changes.begin(), changes.end());
    }
    void networkFound(const std::string& name) override { networks.push_back(name); }
    void searchFoundNothing() override { ++foundNothing; }
    bool filterTimerShown() const override { return filterShown; }
    void idle() override { ++idles; }
    void unitInUse() override { ++inUse; }
    void writeTimedOut() override { ++timedOut; }

    int rebuilds = 0;
    int inUse = 0;
    int timedOut = 0;
    std::vector<FormUpdate> updates;
    std::vector<std::string> networks;
    int foundNothing = 0;
    bool filterShown = false;
    int idles = 0;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.setListener(&listener);
        a = &bus.plug("/dev/hidraw3");
        a->received.clear(); // the serial-number request of the selection
        listener.idles = 0;
    }

    VirtualClock clock;
    FakeBus bus{clock};
    UnitSession session{bus, clock};
    Listener listener;
    FakeUnit* a = nullptr;
};

TEST_F(Session, ReadChainAsksEachCodeOneMillisecondAfterTheAnswerToTheLast)
{
    a->answerDelay = 3;
    ASSERT_TRUE(session.readSettings());
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->requests(), kChain);
    for (std::size_t k = 0; k < kChain.size(); ++k)
        EXPECT_EQ(a->requestTimes(static_cast<std::uint8_t>(kChain[k])), std::vector<Ms>{static_cast<Ms>(k) * 4})
            << "request " << kChain[k];
    // After the answer to 47 comes the pause and then nothing.
    EXPECT_EQ(clock.pauses, std::vector<std::chrono::milliseconds>(kChain.size(), 1ms));
    EXPECT_EQ(clock.now(), 21 * 4 + 3 + 1);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(listener.idles, 1);
}

TEST_F(Session, AnswersNobodyWaitsForAreShownAndSendNothing)
{
    a->answerCopies = 2; // a unit that answers twice, or a second program reading the same node
    a->answerDelay = 5;
    a->values[ParamAllowOff] = b(1);
    session.readSettings();

    clock.advance(2);
    a->answer(ParamAllowOff); // unasked, while the chain waits for 5
    EXPECT_EQ(a->requests(), std::vector<int>{5});
    EXPECT_EQ(listener.updates.back(), (FormUpdate{ParamAllowOff, 1}));

    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->requests(), kChain);

    a->received.clear();
    const auto shown = listener.updates.size();
    a->answer(ParamDeviceMode); // an unsolicited answer of the chain's first code
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_TRUE(a->received.empty());
    EXPECT_EQ(listener.updates.size(), shown + 1);
}

TEST_F(Session, TheAnswerOfAnotherUnitDoesNotMoveTheChain)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    a->received.clear();
    a->answerDelay = 5;
    session.readSettings();
    clock.runUntil(1);
    session.select(1); // the user picks the other unit while the chain waits for its answer
    clock.runUntil(2);
    other.answer(ParamDeviceMode); // shown, as the selected unit's, but not the answer asked for
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->requests(), std::vector<int>{5});
    EXPECT_EQ(other.requests(), std::vector<int>{ParamSerialNumber});
}

TEST_F(Session, AUnitThatDoesNotAnswerStopsTheChainAndTheNextBatchRuns)
{
    a->silentOn = {ParamSlaveIpMode};
    session.readSettings();
    session.applyFan(test::openingFanForm()); // clicked while the chain runs
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->requests(), std::vector<int>(kChain.begin(), kChain.begin() + 6));
    const auto asked = a->requestTimes(ParamSlaveIpMode);
    ASSERT_EQ(asked.size(), 1u);
    const auto after = a->receivedFrom(asked[0] + 1);
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after.front(), (Received{asked[0] + 1000, ParamWriteMode, b(1)}));
    EXPECT_EQ(after.back(), (Received{asked[0] + 1000, ParamWriteMode, b(0)}));

    a->received.clear();
    a->answer(ParamSlaveIpMode); // too late: the chain has stopped
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_TRUE(a->received.empty());
}

TEST_F(Session, WifiApplyGoesOutAsTheOperationWritesItWithThePausesOnTheClock)
{
    const SettingValues form = masterWithoutRouter();
    SettingsRecord copy = session.record();
    RecordingSink expected;
    ASSERT_FALSE(applyWifiSettings(copy, form, expected));

    ASSERT_EQ(session.applyWifi(form), SettingStop{});
    // The click returns with what comes before the first pause sent and nothing more.
    EXPECT_EQ(a->received.size(), 13u);
    clock.advance(99);
    EXPECT_EQ(a->received.size(), 13u);
    clock.advance(1);
    EXPECT_EQ(a->received.size(), 14u);
    clock.advance(249);
    EXPECT_EQ(a->received.size(), 14u);
    clock.advance(1);
    ASSERT_EQ(a->received.size(), 15u);

    EXPECT_EQ(asSteps(a->received), expected.steps);
    EXPECT_EQ(a->received.front(), (Received{0, ParamWriteMode, b(1)}));
    EXPECT_EQ(a->received[12], (Received{0, ParamWriteMode, b(0)}));
    EXPECT_EQ(a->received[13], (Received{100, ParamWifiModule, b(0)}));
    EXPECT_EQ(a->received[14], (Received{350, ParamWifiModule, b(1)}));
    EXPECT_EQ(session.record(), copy);
    EXPECT_FALSE(session.busy());
}

TEST_F(Session, FanApplyGoesOutAtOnceAsTheOperationWritesIt)
{
    const SettingValues form = test::openingFanForm({{ParamFanDirection, 1}, {ParamNightTimer, 5400}});
    SettingsRecord copy = session.record();
    RecordingSink expected;
    ASSERT_FALSE(applyFanSettings(copy, form, expected));

    ASSERT_EQ(session.applyFan(form), SettingStop{});
    EXPECT_EQ(asSteps(a->received), expected.steps);
    EXPECT_EQ(a->received.back(), (Received{0, ParamWriteMode, b(0)}));
    EXPECT_EQ(session.record(), copy);
    EXPECT_FALSE(session.busy());
}

TEST_F(Session, ARefusedApplySendsNothingAndAnOperationWithoutAUnitNeither)
{
    const SettingsRecord before = session.record();
    const SettingValues noName = test::openingWifiForm({{ParamConnectionType, 1}});
    EXPECT_EQ(session.applyWifi(noName), (SettingStop{ParamWifiName, StopReason::TooShort}));
    SettingValues noTime = test::openingFanForm({{ParamAllowOff, 0}});
    noTime.erase(ParamPartyTimer);
    EXPECT_EQ(session.applyFan(noTime), (SettingStop{ParamPartyTimer, StopReason::NoValue}));
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(a->received.empty());
    // A refused click leaves the session as it was.
    EXPECT_EQ(session.record(), before);

    bus.pull(*a);
    EXPECT_EQ(session.applyWifi(masterWithoutRouter()), std::nullopt);
    EXPECT_EQ(session.applyFan(test::openingFanForm()), std::nullopt);
    EXPECT_FALSE(session.readSettings());
    EXPECT_FALSE(session.startSearch());
    EXPECT_FALSE(session.restoreDefaults());
    EXPECT_FALSE(session.resetFilterTimer());
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.searching());
}

TEST_F(Session, AClickDuringABatchWaitsUntilTheBatchHasEnded)
{
    session.applyWifi(masterWithoutRouter());
    clock.advance(50);
    session.applyFan(test::openingFanForm());
    session.resetFilterTimer();
    EXPECT_EQ(a->received.size(), 13u);
    EXPECT_TRUE(session.busy());

    EXPECT_TRUE(clock.runUntilIdle());
    const auto tail = a->receivedFrom(350);
    ASSERT_EQ(tail.size(), 1u + 13u + 1u);
    EXPECT_EQ(tail[0], (Received{350, ParamWifiModule, b(1)}));
    EXPECT_EQ(tail[1], (Received{350, ParamWriteMode, b(1)}));
    EXPECT_EQ(tail[13], (Received{350, ParamWriteMode, b(0)}));
    EXPECT_EQ(tail[14], (Received{350, ParamResetFilterTimer, b(0)}));
}

TEST_F(Session, PollTicksInsideABatchBecomeOnePollAfterIt)
{
    a->answerDelay = 199; // each step of the chain takes 200 ms, the whole chain 4.4 s
    session.start();
    session.readSettings();
    clock.runUntil(5100);

    const auto requests = a->requests();
    ASSERT_GE(requests.size(), kChain.size());
    EXPECT_EQ(std::vector<int>(requests.begin(), requests.begin() + 22), kChain);
    // The ticks at 1, 2, 3 and 4 s fell inside the chain: one poll after it, then the next tick.
    EXPECT_EQ(a->requestTimes(ParamWifiLinkState), (std::vector<Ms>{4400, 5000}));
    EXPECT_EQ(a->requestTimes(ParamMasterLinkState), (std::vector<Ms>{4420, 5020}));
}

TEST_F(Session, ThePollAsksForTheFilterTimerOnlyWhileItsPageShows)
{
    session.start();
    clock.runUntil(1500);
    EXPECT_EQ(a->received.front().at, 1000);
    EXPECT_EQ(asSteps(a->received),
              (std::vector<Step>{{ParamReadRequest, b(34)}, pauseStep(20), {ParamReadRequest, b(41)}}));

    a->received.clear();
    listener.filterShown = true;
    clock.runUntil(2500);
    EXPECT_EQ(a->received.front().at, 2000);
    EXPECT_EQ(asSteps(a->received), (std::vector<Step>{{ParamReadRequest, b(34)},
                                                       pauseStep(20),
                                                       {ParamReadRequest, b(41)},
                                                       pauseStep(20),
                                                       {ParamReadRequest, b(38)}}));
}

TEST_F(Session, SearchRepeatsUntilTheFirstReplyAndEndsOneAndAHalfSecondsAfterIt)
{
    ASSERT_TRUE(session.startSearch());
    EXPECT_TRUE(session.searching());
    clock.runUntil(5000);
    a->send(FakeUnit::scanLine("Birch Lane"));
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->received, joined({searchStartAt(0), searchStartAt(2000), searchStartAt(4000), searchEndAt(6500)}));
    EXPECT_EQ(listener.networks, std::vector<std::string>{"Birch Lane"});
    EXPECT_EQ(listener.foundNothing, 0);
    EXPECT_FALSE(session.searching());
}

TEST_F(Session, AStreamOfScanRepliesDoesNotPostponeTheEndOfTheSearch)
{
    session.startSearch();
    for (Ms t : {300, 800, 1300}) {
        clock.runUntil(t);
        a->send(FakeUnit::scanLine("net" + std::to_string(t)));
    }
    clock.runUntil(2300); // after the end: the reply starts the finish again
    a->send(FakeUnit::scanLine("late"));
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->receivedFrom(201), joined({searchEndAt(1800), searchEndAt(3800)}));
    EXPECT_EQ(listener.networks, (std::vector<std::string>{"net300", "net800", "net1300", "late"}));
}

TEST_F(Session, ScanRepliesOfAListedButUnselectedUnitAreIgnored)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    ASSERT_EQ(session.selectedUnit()->path, "/dev/hidraw3");
    a->received.clear();
    session.startSearch();
    clock.runUntil(300);
    other.send(FakeUnit::scanLine("Elsewhere"));
    clock.runUntil(2500);

    EXPECT_TRUE(listener.networks.empty());
    EXPECT_TRUE(session.searchRepeatTimer().isOn());
    EXPECT_FALSE(session.searchFinishTimer().isOn());
    EXPECT_EQ(a->received, joined({searchStartAt(0), searchStartAt(2000)}));
}

TEST_F(Session, TheSearchGoesOnWithoutAUnitAndReachesTheUnitSelectedNext)
{
    session.startSearch();
    clock.runUntil(500);
    bus.pull(*a);
    clock.runUntil(3000);
    EXPECT_TRUE(session.searching());
    FakeUnit& next = bus.plug("/dev/hidraw8");
    next.received.clear();
    clock.runUntil(4500);

    EXPECT_EQ(a->received, searchStartAt(0));
    EXPECT_EQ(next.received, searchStartAt(4000));
}

TEST_F(Session, TurningToAnotherUnitMidSearchEndsTheSearchOnTheFirst)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    clock.runUntil(100);
    ASSERT_EQ(session.selectedIndex(), 0);
    a->received.clear();
    other.received.clear();
    session.startSearch();
    clock.runUntil(1000);
    session.select(1);
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->received, joined({searchStartAt(100), searchEndAt(1000)}));
    EXPECT_EQ(other.requests(), std::vector<int>{ParamSerialNumber});
    EXPECT_FALSE(session.searching());
    EXPECT_EQ(listener.foundNothing, 0);
}

TEST_F(Session, ASearchWithoutAReplyGivesUpAfterTenSeconds)
{
    session.startSearch();
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->received, joined({searchStartAt(0), searchStartAt(2000), searchStartAt(4000), searchStartAt(6000),
                                   searchStartAt(8000), searchEndAt(10000)}));
    EXPECT_EQ(listener.foundNothing, 1);
    EXPECT_FALSE(session.searching());
}

TEST_F(Session, RestoreAndReset)
{
    ASSERT_TRUE(session.restoreDefaults());
    EXPECT_TRUE(clock.runUntilIdle());
    ASSERT_GE(a->received.size(), 3u);
    EXPECT_EQ(a->received[0], (Received{0, ParamWriteMode, b(1)}));
    EXPECT_EQ(a->received[1], (Received{0, ParamRestoreDefaults, b(0)}));
    EXPECT_EQ(a->received[2], (Received{200, ParamReadRequest, b(5)}));
    EXPECT_EQ(a->requests(), kChain);
    // Only read requests follow: write mode is left at 1.
    EXPECT_EQ(std::ranges::count(a->received, std::uint8_t{ParamWriteMode}, &Received::code), 1);

    a->received.clear();
    ASSERT_TRUE(session.resetFilterTimer());
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->received, (std::vector<Received>{{clock.now(), ParamResetFilterTimer, b(0)}}));
}

TEST_F(Session, TheSelectedUnitStaysSelectedWhileItIsThere)
{
    FakeUnit& duo = bus.plug("/dev/hidraw5", std::string(modelName(UnitModel::CalyxDuo)));
    EXPECT_EQ(session.selectedUnit()->path, "/dev/hidraw3");
    session.select(1);
    EXPECT_EQ(duo.requests(), std::vector<int>{ParamSerialNumber});
    EXPECT_EQ(session.selectedUnit()->model, UnitModel::CalyxDuo);

    bus.plug("/dev/hidraw6", "USB Optical Mouse", 0x046d, 0xc077); // any input device
    EXPECT_EQ(session.selectedIndex(), 1);
    bus.pull(*a);
    EXPECT_EQ(session.selectedIndex(), 0);
    EXPECT_EQ(session.selectedUnit()->path, "/dev/hidraw5");

    a = &bus.plug("/dev/hidraw3");
    a->received.clear();
    bus.pull(duo); // the selected unit is gone: the first entry is selected
    EXPECT_EQ(session.selectedUnit()->path, "/dev/hidraw3");
    EXPECT_EQ(a->requests(), std::vector<int>{ParamSerialNumber});

    bus.pull(*a);
    EXPECT_EQ(session.selectedUnit(), nullptr);
    EXPECT_EQ(session.selectedIndex(), -1);
}

TEST_F(Session, APulledUnitEndsItsBatchesAtOnceAndNothingGoesElsewhere)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    session.start();
    clock.runUntil(900);
    other.received.clear();
    a->received.clear();
    session.applyWifi(masterWithoutRouter());
    session.applyWifi(masterWithoutRouter());
    session.readSettings();
    clock.runUntil(1050); // the poll tick at 1000 waits for the batches
    bus.pull(*a);
    clock.runUntil(1060);
    FakeUnit& back = bus.plug("/dev/hidraw3"); // the same unit, plugged in again at once
    clock.runUntil(1500);

    ASSERT_EQ(a->received.size(), 14u);
    EXPECT_EQ(a->received.back(), (Received{1000, ParamWifiModule, b(0)}));
    EXPECT_EQ(back.received, std::vector<Received>{});
    // The unit selected next is asked for its serial number once and gets the poll that waited.
    EXPECT_EQ(other.received, (std::vector<Received>{{1050, ParamReadRequest, b(ParamSerialNumber)},
                                                     {1050, ParamReadRequest, b(ParamWifiLinkState)},
                                                     {1070, ParamReadRequest, b(ParamMasterLinkState)}}));
}

// A mouse or a security key plugged in and out beside the units is none of their business: the
// units keep their handles, and a chain under way loses no answer and gets no request between.
TEST_F(Session, AnotherDeviceComingAndGoingLeavesTheUnitsAlone)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    a->answerDelay = 5;
    a->received.clear();
    other.received.clear();
    const int rebuilds = listener.rebuilds;
    session.readSettings();
    clock.runUntil(23); // the answer to the third request is on its way
    FakeUnit& key = bus.plug("/dev/hidraw5", "Security Key", 0x1050, 0x0407);
    clock.runUntil(40);
    bus.pull(key);
    EXPECT_TRUE(clock.runUntilIdle());

    EXPECT_EQ(a->requests(), kChain);
    EXPECT_TRUE(other.received.empty());
    EXPECT_EQ(a->checkOuts, 1);
    EXPECT_EQ(other.checkOuts, 1);
    EXPECT_EQ(listener.rebuilds, rebuilds) << "the list of units did not change";
}

// The kernel hands the node of a pulled unit to the next one. Told by its plug, the next unit is
// another unit: nothing meant for the last one reaches it, and it is asked who it is.
TEST_F(Session, AUnitOnTheNodeOfThePulledOneIsAnotherUnit)
{
    session.applyWifi(masterWithoutRouter());
    session.readSettings();
    ASSERT_TRUE(session.busy());
    const std::uint64_t pulledId = session.selectedUnit()->id;
    FakeUnit& next = bus.swap(*a);
    EXPECT_TRUE(clock.runUntilIdle());

    ASSERT_NE(session.selectedUnit(), nullptr);
    EXPECT_EQ(session.selectedUnit()->path, "/dev/hidraw3");
    EXPECT_NE(session.selectedUnit()->id, pulledId);
    EXPECT_EQ(session.selectedDevice(), &next);
    EXPECT_EQ(next.requests(), std::vector<int>{ParamSerialNumber});
    EXPECT_EQ(next.received.size(), 1u);
}

// Asking a unit for its serial number is a request like any other: it waits for the batch under
// way, so a unit never gets a read request while its Wi-Fi module is off.
TEST_F(Session, TheSerialNumberRequestWaitsForTheBatchUnderWay)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    a->received.clear();
    session.applyWifi(masterWithoutRouter());
    clock.advance(150); // between "module off" and "module on"
    session.select(0);
    session.select(1);
    session.select(0);
    EXPECT_TRUE(clock.runUntilIdle());

    ASSERT_EQ(a->received.size(), 16u);
    EXPECT_EQ(a->received[14], (Received{350, ParamWifiModule, b(1)}));
    EXPECT_EQ(a->received[15], (Received{350, ParamReadRequest, b(ParamSerialNumber)}));
    EXPECT_TRUE(other.received.empty()) << "only the last pick is asked";
}

// Another program (another user's, or one run with sudo) drives the unit: what this one asks of it
// is refused as a whole and said once per request of the user, never once per poll; the unit this
// one turns away from is given back.
TEST_F(Session, AUnitInUseElsewhereRefusesWholeBatchesAndIsGivenBackWhenLeft)
{
    FakeUnit& other = bus.plug("/dev/hidraw4");
    session.start();
    a->heldElsewhere = true;
    session.applyWifi(masterWithoutRouter());
    session.readSettings();
    EXPECT_TRUE(a->received.empty());
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(listener.inUse, 2);
    clock.runUntil(3500);
    EXPECT_EQ(listener.inUse, 2) << "polls are refused without a word";

    a->heldElsewhere = false;
    session.readSettings();
    clock.runUntil(3900);
    EXPECT_EQ(a->requests(), kChain);
    EXPECT_TRUE(a->held);
    session.select(1);
    EXPECT_FALSE(a->held) << "a unit turned away from is free for other programs";
    EXPECT_TRUE(other.held);
    session.deselect();
    EXPECT_FALSE(other.held);
}

// A unit written through a writer of its own: the batch goes on only once the unit has the
// report, so one report at a time is under way, in order, whatever the writer's pace.
TEST_F(Session, ABatchWaitsForEachWriteItHandsOver)
{
    a->writeTime = 3;
    a->answerDelay = 2;
    session.readSettings();
    session.applyFan(test::openingFanForm());
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->mostUnderWay, 1);
    EXPECT_EQ(a->requests(), kChain);
    EXPECT_EQ(a->requestTimes(static_cast<std::uint8_t>(kChain[1])), std::vector<Ms>{3 + 2 + 1 + 3}) << "written, answered, paused, written";
    EXPECT_EQ(listener.timedOut, 0);
    EXPECT_FALSE(session.busy());
}

// A poll that falls inside a batch waits for it, also while the batch's own report is still with
// the unit's writer: only a report held after its batch was given up makes a poll pass by.
TEST_F(Session, APollDuringABatchsOwnWriteComesAfterTheBatch)
{
    a->paces = true;
    a->writeTime = 5;
    ASSERT_TRUE(session.readSettings());
    ASSERT_TRUE(a->writing());
    session.pollTick();
    EXPECT_TRUE(clock.runUntilIdle());
    const auto asked = a->requests();
    ASSERT_GT(asked.size(), kChain.size());
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(kChain.size())), kChain);
    EXPECT_EQ(asked[kChain.size()], ParamWifiLinkState) << "the poll, once the chain was done";
}

// A unit that stops taking reports holds the write for 5 s (a USB write's own limit). The batch
// is given up after kWriteTimeout with one word to the user, together with the unit's batches
// behind it; polls pass the unit by while the report is held, and one of their own that times
// out is not told.
TEST_F(Session, AUnitThatHoldsAReportEndsTheBatchAtTheLimit)
{
    constexpr Ms limit = UnitSession::kWriteTimeout.count();
    a->writeTime = 5000;
    session.start();
    session.applyFan(test::openingFanForm());
    session.readSettings();
    clock.runUntil(limit - 1);
    EXPECT_TRUE(session.busy());
    EXPECT_EQ(listener.timedOut, 0);
    clock.runUntil(limit);
    EXPECT_EQ(listener.timedOut, 1);
    EXPECT_FALSE(session.busy()) << "the read chain behind it is dropped too";

    clock.runUntil(5000 + 500);
    EXPECT_EQ(a->received.size(), 1u) << "only the held report, which the unit took in the end";
    EXPECT_EQ(a->mostUnderWay, 1) << "no poll queued behind the held report";

    // The first poll after it meets a unit that holds its report in turn: given up silently.
    clock.runUntil(5000 + limit);
    EXPECT_EQ(a->underWay, 1);
    EXPECT_EQ(listener.timedOut, 1);

    a->writeTime = 0;
    clock.runUntil(11000);
    session.readSettings();
    clock.runUntil(11500);
    const auto requests = a->requests();
    ASSERT_GE(requests.size(), kChain.size());
    EXPECT_EQ(std::vector<int>(requests.end() - static_cast<std::ptrdiff_t>(kChain.size()), requests.end()), kChain)
        << "a unit that takes reports again is written as before";
}

TEST(SessionLifetime, APauseThatEndsAfterTheSessionIsGoneDoesNothing)
{
    VirtualClock clock; // a clock that outlives the session, as the program's own does
    FakeBus bus{clock};
    auto session = std::make_unique<UnitSession>(bus, clock);
    FakeUnit& unit = bus.plug("/dev/hidraw3");
    session->applyWifi(masterWithoutRouter());
    clock.advance(50);
    session.reset();
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(unit.received.size(), 1u + 13u); // the serial-number request and the writes before the pause
}

// The program ends: what finishThen() leaves on the wire and when it is done.
class Finish : public Session {
protected:
    void finish()
    {
        session.finishThen([this] {
            ++doneCount;
            doneAt = clock.now();
        });
    }
    int doneCount = 0;
    Ms doneAt = -1;
};

TEST_F(Finish, AWifiApplyCompletesWithTheModuleBackOn)
{
    session.start();
    session.applyWifi(masterWithoutRouter());
    clock.advance(50);
    session.applyFan(test::openingFanForm()); // not begun: dropped
    finish();
    EXPECT_EQ(doneCount, 0);
    EXPECT_TRUE(clock.runUntilIdle()); // the poll has stopped too

    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(doneAt, 350);
    ASSERT_EQ(a->received.size(), 15u);
    EXPECT_EQ(a->received[12], (Received{0, ParamWriteMode, b(0)}));
    EXPECT_EQ(a->received[14], (Received{350, ParamWifiModule, b(1)}));
}

TEST_F(Finish, AWaitingSearchGetsItsEndSequence)
{
    session.startSearch();
    clock.runUntil(500);
    finish();
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->received, joined({searchStartAt(0), searchEndAt(500)}));
    EXPECT_EQ(doneAt, 700);
    EXPECT_EQ(doneCount, 1);
}

TEST_F(Finish, ASearchInItsStartSequenceCompletesItThenEnds)
{
    session.startSearch();
    clock.runUntil(50);
    finish();
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->received, joined({searchStartAt(0), searchEndAt(200)}));
    EXPECT_EQ(doneAt, 400);
}

TEST_F(Finish, ACollectingSearchEndsOnce)
{
    session.startSearch();
    clock.runUntil(300);
    a->send(FakeUnit::scanLine("Birch Lane"));
    clock.runUntil(500);
    finish();
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->received, joined({searchStartAt(0), searchEndAt(500)}));
    EXPECT_EQ(doneCount, 1);
}

TEST_F(Finish, AReadChainStopsAtOnce)
{
    a->answerDelay = 5;
    session.readSettings();
    clock.runUntil(12); // the request for 6 has just gone out
    finish();
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->requests(), (std::vector<int>{5, 12, 6}));
}

TEST_F(Finish, AReadChainBetweenTwoRequestsStopsAfterThePause)
{
    a->answerDelay = 5;
    session.readSettings();
    clock.runUntil(5); // the answer to 5 is in, the pause before the next request runs
    finish();
    clock.runUntil(6);
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_LE(a->requests().size(), 2u);
}

TEST_F(Finish, NothingRunningIsDoneAtOnce)
{
    session.start();
    finish();
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_TRUE(a->received.empty());
}

// The message a held report ends with names the limit; the two stay in step in every language.
TEST(WriteLimit, ItsMessageNamesItsSecondsInEveryLanguage)
{
    const std::string seconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(UnitSession::kWriteTimeout).count());
    for (int language = 0; language < kLanguageCount; ++language)
        EXPECT_NE(std::string(text(kMessageWriteTimedOut, language)).find(seconds), std::string::npos) << language;
}

} // namespace
} // namespace kavlo
