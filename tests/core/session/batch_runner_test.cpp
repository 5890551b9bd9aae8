#include "core/session/batch_runner.h"

#include "core/device/param_codes.h"
#include "core/session/unit_list.h"
#include "support/fake_unit.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using test::FakeBus;
using test::FakeUnit;
using test::Received;
using test::VirtualClock;
using Ms = VirtualClock::Ms;
using Kind = Batch::Kind;
using Drop = BatchListener::Drop;

// A clock on an event loop: what is deferred runs only when the test turns the loop.
class LoopClock : public VirtualClock {
public:
    void defer(Callback callback) override { deferred.push_back(std::move(callback)); }
    // Runs the oldest deferred callback; false when none waits.
    bool turn()
    {
        if (deferred.empty())
            return false;
        Callback next = std::move(deferred.front());
        deferred.pop_front();
        next();
        return true;
    }
    std::deque<Callback> deferred;
};

struct Dropped {
    std::uint64_t unitId;
    Drop why;
    bool byUser;
    bool operator==(const Dropped&) const = default;
};

class Events : public BatchListener {
public:
    void unitDropped(std::uint64_t unitId, Drop why, bool byUser, const UnitLeft& left) override
    {
        dropped.push_back({unitId, why, byUser});
        lefts.push_back(left);
    }
    void batchEnded(std::uint64_t unitId) override { ended.push_back(unitId); }
    void drained() override { ++drains; }

    std::vector<Dropped> dropped;
    std::vector<UnitLeft> lefts;
    std::vector<std::uint64_t> ended;
    int drains = 0;
};

// The runner on its own, over the units of a bus, with the list rebuilt as the session does.
class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus.setOnDeviceChange([this] {
            list.rebuild();
            runner.dropUnlisted();
            runner.resume();
        });
        a = &bus.plug("/dev/hidraw3");
        b = &bus.plug("/dev/hidraw4");
        events = {};
    }

    std::uint64_t idOf(const FakeUnit& unit) const
    {
        for (const UnitEntry& entry : list.units())
            if (entry.device == &unit)
                return entry.id;
        return 0;
    }
    Batch writes(const FakeUnit& unit, int count, Kind kind = Kind::Operation) const
    {
        Batch batch;
        batch.unitId = idOf(unit);
        batch.kind = kind;
        for (int i = 1; i <= count; ++i)
            batch.send(ParamWifiChannel, std::string(1, static_cast<char>(i)));
        return batch;
    }

    LoopClock clock;
    FakeBus bus{clock};
    UnitList list{bus};
    Events events;
    BatchRunner runner{list, clock, events};
    FakeUnit* a = nullptr;
    FakeUnit* b = nullptr;
};

// A unit that holds a report, or that another program drives, takes nothing more of this program's
// for now: the batch under way and those waiting for the same unit are dropped, and the user is
// told only if one of them was asked for (a poll is not). The other unit's batch goes on.
TEST_F(Runner, AUnitThatTakesNothingLosesItsBatchesAndSaysWhetherTheUserAskedForOne)
{
    struct Case {
        const char* name;
        Kind running;
        std::vector<Kind> waiting;
        bool refusing; // another program drives the unit; else it holds the report
        bool told;
    };
    const std::vector<Case> cases{
        {"a poll alone", Kind::Poll, {}, false, false},
        {"polls only", Kind::Poll, {Kind::Poll}, true, false},
        {"an apply behind a poll", Kind::Poll, {Kind::Operation}, false, true},
        {"a search end behind a poll", Kind::Poll, {Kind::SearchEnd}, true, true},
        {"an apply", Kind::Operation, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->received.clear();
        b->received.clear();
        events = {};
        a->writeTime = c.refusing ? 0 : 5000;
        a->heldElsewhere = c.refusing;

        // Everything is queued behind a batch for b that ends after 10 ms.
        Batch first = writes(*b, 1);
        first.pause(10ms);
        runner.enqueue(std::move(first));
        runner.enqueue(writes(*a, 2, c.running));
        for (const Kind kind : c.waiting)
            runner.enqueue(writes(*a, 1, kind));
        runner.enqueue(writes(*b, 1));

        const Ms start = clock.now();
        const Ms dropAt = start + 10 + (c.refusing ? 0 : BatchRunner::kWriteTimeout.count());
        clock.runUntil(dropAt - 1);
        EXPECT_TRUE(events.dropped.empty());
        clock.runUntil(dropAt);
        const Drop why = c.refusing ? Drop::UnitInUse : Drop::WriteTimedOut;
        EXPECT_EQ(events.dropped, (std::vector<Dropped>{{idOf(*a), why, c.told}}));
        EXPECT_FALSE(runner.holds(idOf(*a)));
        ASSERT_EQ(b->received.size(), 2u);
        EXPECT_EQ(b->received.back().at, dropAt) << "the other unit's batch runs at once";
        EXPECT_TRUE(clock.runUntilIdle());
        EXPECT_LE(a->received.size(), 1u) << "at most the held report";
        EXPECT_FALSE(runner.busy());
    }
}

// A long run of writes goes out a few at a time, with the event loop turning in between. A turn
// that comes after its batch has ended, here because the unit was pulled, sends nothing, not even
// to the batch that runs by then.
TEST_F(Runner, ALongRunOfWritesGoesOutAFewAtATimeAndALateTurnSendsNothing)
{
    runner.enqueue(writes(*a, 10));
    EXPECT_EQ(a->received.size(), 4u);
    ASSERT_TRUE(clock.turn());
    EXPECT_EQ(a->received.size(), 8u);
    ASSERT_TRUE(clock.turn());
    EXPECT_FALSE(clock.turn());
    ASSERT_EQ(a->received.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(a->received[i].payload, std::string(1, static_cast<char>(i + 1)));
    EXPECT_EQ(events.ended, std::vector<std::uint64_t>{idOf(*a)});
    EXPECT_EQ(events.drains, 1);

    a->received.clear();
    runner.enqueue(writes(*a, 10));
    runner.enqueue(writes(*b, 10));
    ASSERT_EQ(a->received.size(), 4u);
    bus.pull(*a); // a's batch ends, and b's starts with four writes and a turn of its own
    ASSERT_EQ(b->received.size(), 4u);
    ASSERT_EQ(clock.deferred.size(), 2u);
    clock.turn(); // a's
    EXPECT_EQ(b->received.size(), 4u);
    clock.turn(); // b's
    EXPECT_EQ(b->received.size(), 8u);
    while (clock.turn()) {
    }
    EXPECT_EQ(b->received.size(), 10u);
    EXPECT_EQ(a->received.size(), 4u);
}

// A unit whose writer keeps the pauses takes a batch's writes and pauses up to each wait for an
// answer in one go, and takes each report at the moment it would have had it step by step. The
// limit on a held report leaves the run's own pauses out, here one longer than the limit.
TEST_F(Runner, AWriterThatKeepsThePausesTakesEachRunInOneGoOnTheSameTimes)
{
    bus.setOnDeviceData([this](HidDevice& device, std::uint8_t, std::span<const std::uint8_t> data) {
        runner.answered(device, data[0]);
    });
    const auto pause = BatchRunner::kWriteTimeout + 500ms;
    std::vector<std::vector<Received>> seen;
    for (const bool paces : {false, true}) {
        SCOPED_TRACE(paces ? "paced" : "step by step");
        a->received.clear();
        a->handOvers = 0;
        a->paces = paces;
        a->writeTime = 1;
        events = {};
        Batch batch = writes(*a, 1);
        batch.pause(20ms);
        batch.ask(ParamMasterLinkState);
        batch.await(ParamMasterLinkState);
        batch.pause(pause);
        batch.send(ParamWifiChannel, "\x07");
        batch.pause(5ms);
        const Ms start = clock.now();
        runner.enqueue(std::move(batch));
        EXPECT_TRUE(clock.runUntilIdle());
        EXPECT_TRUE(events.dropped.empty());
        EXPECT_EQ(events.ended, std::vector<std::uint64_t>{idOf(*a)});
        EXPECT_EQ(clock.now() - start, 1 + 20 + 1 + 2 + pause.count() + 1 + 5) << "the last pause is kept too";
        std::vector<Received> relative = a->received;
        for (Received& r : relative)
            r.at -= start;
        seen.push_back(relative);
        EXPECT_EQ(a->handOvers, paces ? 2 : 0);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1].size(), 3u);
}

// The answer to a request can come in before the news that the request was written: the reader
// and the writer hand their news over separately. A read chain still goes on at once.
TEST_F(Runner, AnAnswerThatOvertakesTheNewsOfItsWriteMovesTheChainOn)
{
    bus.setOnDeviceData([this](HidDevice& device, std::uint8_t, std::span<const std::uint8_t> data) {
        runner.answered(device, data[0]);
    });
    a->paces = true;
    a->writeTime = 1;
    a->answerDelay = 1;
    a->doneLag = 3;
    Batch chain;
    chain.unitId = idOf(*a);
    for (const std::uint8_t code : {ParamWifiLinkState, ParamMasterLinkState, ParamFilterTimer}) {
        chain.ask(code);
        chain.await(code);
        chain.pause(1ms);
    }
    const Ms start = clock.now();
    runner.enqueue(std::move(chain));
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(a->requests(), (std::vector<int>{ParamWifiLinkState, ParamMasterLinkState, ParamFilterTimer}));
    // The first write and the news of it; two more, each after its pause; the last pause.
    EXPECT_EQ(clock.now() - start, (1 + 3) + 2 * (1 + 1 + 3) + (1 + 3));
}

// A unit that holds a report while the program ends has the USB write's own limit to take it, so
// the batch that puts the unit back still goes out whole; without the ending, or past that limit,
// the batch is given up with what it may leave the unit in.
TEST_F(Runner, AReportHeldWhileTheProgramEndsGetsTheUsbLimitAndAGivenUpBatchSaysWhatItLeaves)
{
    struct Case {
        const char* name;
        Ms writeTime;
        bool finishing;
        Ms droppedAt; // 0: never
        std::size_t received;
    };
    // Once ending, the runner stays so: the case without it comes first.
    const std::vector<Case> cases{
        {"held 3 s", 3000, false, 2000, 0},
        {"held 3 s while ending", 3000, true, 0, 2},
        {"held 6 s while ending", 6000, true, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->received.clear();
        events = {};
        a->writeTime = c.writeTime;
        const Ms start = clock.now();
        // A search's end, which still starts once the program is ending.
        Batch batch;
        batch.unitId = idOf(*a);
        batch.kind = Kind::SearchEnd;
        batch.send(ParamWifiModule, std::string(1, '\0'));
        batch.send(ParamWifiModule, std::string(1, '\1'));
        runner.enqueue(std::move(batch));
        if (c.finishing)
            runner.finish();
        clock.runUntil(start + 20000);
        if (c.droppedAt == 0) {
            EXPECT_TRUE(events.dropped.empty());
        } else {
            ASSERT_EQ(events.dropped.size(), 1u);
            EXPECT_EQ(events.lefts.front(), (UnitLeft{.moduleOff = true}));
        }
        std::size_t receivedByDrop = 0;
        for (const auto& report : a->received)
            receivedByDrop += c.droppedAt == 0 || report.at <= start + c.droppedAt ? 1 : 0;
        EXPECT_EQ(receivedByDrop, c.received);
        EXPECT_FALSE(runner.busy());
        clock.runUntilIdle();
    }
}

// What writes that may not have reached the unit leave it in, from what was taken, what is
// unsure and what was never sent.
TEST(UnitLeftBy, CountsTheWritesThatPutTheUnitBackAndDidNotSurelyReachIt)
{
    const WriteMark off{ParamWifiModule, 0}, on{ParamWifiModule, 1};
    const WriteMark through{ParamAtPassThrough, 1}, back{ParamAtPassThrough, 0};
    const WriteMark writing{ParamWriteMode, 1}, written{ParamWriteMode, 0};
    struct Case {
        const char* name;
        std::vector<WriteMark> taken, unsure, unsent;
        UnitLeft left;
    };
    const std::vector<Case> cases{
        {"nothing sent at all", {}, {}, {writing, written, off, on}, {}},
        {"the module switched off, its switch on unsure", {writing, written, off}, {on}, {}, {.moduleOff = true}},
        {"the module switched off, its switch on never sent", {off}, {}, {on}, {.moduleOff = true}},
        {"write mode unsure, its end never sent", {}, {writing}, {written}, {.writeMode = true}},
        {"a search's end dropped", {}, {}, {back, off, on}, {.passThrough = true}},
        {"a search left on", {through}, {}, {}, {.passThrough = true}},
        {"every batch whole", {writing, written, off, on, through, back}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unitLeftBy(c.taken, c.unsure, c.unsent), c.left);
    }
}

} // namespace
} // namespace kavlo
