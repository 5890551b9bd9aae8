// The window's operations in the journal, against a simulated unit: the verdict the window shows is
// the one recorded, and a journal that cannot be written is said on the status line.
#include "gui/ui/main_window/unit_wire.h"

#include "core/journal/operation_journal.h"

#include <functional>

namespace kavlo::test {
namespace {

// Keeps appended lines in memory. While failure is set, each append returns it and stores nothing,
// which is how the tests make the journal unwritable.
struct MemoryJournal final : JournalStore {
    std::optional<std::string> append(std::string_view line) override
    {
        if (failure)
            return failure;
        lines.emplace_back(line);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::optional<std::string> failure;
};

// A fixed time, so the recorded local time is a known string.
JournalTime fixedTime()
{
    return {std::chrono::sys_days(std::chrono::year(2026) / 12 / 14), "2026-12-14T01:00:00+01:00"};
}

TEST(WindowJournal, EachOperationIsRecordedWithTheWindowsVerdict)
{
    struct Case {
        const char* label;
        const char* button;
        std::function<void(sim::SimUnit&, const Step&)> meanwhile; // as the unit is about to take a step
        JournalOperation operation;
        Outcome outcome;
        std::vector<std::string> differing;
        // Whether the unit answers the read back; this decides whether a poll completes the record
        // before the flush.
        bool answersPoll;
    };
    const Case cases[] = {
        {"Wi-Fi apply held", "Button_Apply_Save_Wi_Fi", {}, JournalOperation::WifiApply, Outcome::Held, {}, true},
        {"Fan apply held differently", "Button_Apply_Save_Fan",
         [](sim::SimUnit& unit, const Step& step) {
             // Changing the threshold as the write-mode step arrives makes the read back differ in
             // that one field.
             if (step == byteFrame(ParamWriteMode, 0))
                 unit.setValue(ParamHumidityThreshold, bytes({45}));
         },
         JournalOperation::FanApply, Outcome::HeldDifferently, {"humidity_threshold"}, true},
        {"Wi-Fi apply not read back", "Button_Apply_Save_Wi_Fi",
         [](sim::SimUnit& unit, const Step& step) {
             // Silencing the unit at that step leaves the read back unanswered.
             if (step == byteFrame(ParamWriteMode, 0))
                 unit.faults().silent = true;
         },
         JournalOperation::WifiApply, Outcome::Unconfirmed, {}, false},
        {"restore held", "Button_Restore_default_parameters", {}, JournalOperation::RestoreDefaults, Outcome::Held, {}, true},
        {"filter reset held", "Button_Reset_filter_timer", {}, JournalOperation::FilterReset, Outcome::Held, {}, true},
        {"filter reset that kept its count", "Button_Reset_filter_timer",
         [](sim::SimUnit& unit, const Step& step) {
             // Restoring a filter count when the timer is read makes the reset read back as not
             // taken.
             if (step == readRequest(ParamFilterTimer))
                 unit.setFilterSeconds(123456);
         },
         JournalOperation::FilterReset, Outcome::HeldDifferently, {"filter_timer"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        MemoryJournal store;
        OperationJournal journal(store, JournalFace::Window, "", fixedTime);
        h.form->session().setJournal(&journal);
        // Channel 9 is set before the read, so the restore case can find its change to 11 in the
        // record.
        h.unit.setValue(ParamWifiChannel, bytes({9}));
        h.readUnit();
        // The hook runs before each step the unit takes; cases with no meanwhile leave the unit as
        // it is.
        h.wire.beforeUnitTakes([&](const Step& step) {
            if (c.meanwhile)
                c.meanwhile(h.unit, step);
        });
        control<QPushButton>(&*h.form, c.button)->click();
        ASSERT_TRUE(h.settle());
        // A read back the unit leaves unanswered times out; the poll's tick may come with it.
        h.clock.fireWaitingTicks();
        ASSERT_TRUE(h.settle());
        // The poll tick is driven by hand, so the test decides when the record can be completed.
        h.form->session().pollTick();
        ASSERT_TRUE(h.settle());
        h.clock.fireWaitingTicks();
        ASSERT_TRUE(h.settle());
        // Before the flush a line exists only if the unit answered the poll.
        EXPECT_EQ(store.lines.size(), c.answersPoll ? 1u : 0u);
        // The window's end writes what a poll did not complete.
        h.form->session().setJournal(nullptr);
        // The journal is detached first, so the flush writes the pending record without the window
        // adding to it.
        journal.flush();
        ASSERT_EQ(store.lines.size(), 1u);
        const auto record = parseJournalLine(store.lines.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->operation, c.operation);
        EXPECT_EQ(record->verdict.outcome, c.outcome);
        EXPECT_EQ(record->verdict.differing, c.differing);
        EXPECT_EQ(record->face, JournalFace::Window);
        EXPECT_EQ(record->serial, "CLX-2403-000000000000001");
        // The link count depends only on whether the poll completed.
        EXPECT_EQ(record->links.size(), c.answersPoll ? 2u : 0u);
        EXPECT_EQ(record->localTime, "2026-12-14T01:00:00+01:00");
        if (c.operation == JournalOperation::RestoreDefaults) {
            EXPECT_NE(record->changes.dump().find(R"({"key":"wifi_channel","old":9,"new":11})"), std::string::npos)
                << record->changes.dump();
        }
    }
}

TEST(WindowJournal, AJournalThatCannotBeWrittenIsSaidOnTheStatusLine)
{
    UnitHarness h;
    MemoryJournal store;
    store.failure = "No space left on device";
    OperationJournal journal(store, JournalFace::Window, "", fixedTime);
    h.form->session().setJournal(&journal);
    h.readUnit();
    control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    auto* line = control<QLabel>(&*h.form, "Label_Status");
    // Right after the apply, only the apply's verdict is shown; the journal has not yet tried to
    // write.
    EXPECT_EQ(line->accessibleName().toStdString(), "The Wi-Fi settings were written to the unit and read back unchanged.");
    h.form->session().pollTick();
    ASSERT_TRUE(h.settle());
    // The apply itself stands: the unit holds what the tab shows.
    EXPECT_EQ(line->accessibleName().toStdString(), "The Wi-Fi settings were written to the unit and read back unchanged. "
                                                     "The journal could not be written.");
    // The failure goes only to the status line; no message is raised.
    EXPECT_TRUE(h.notifier.messages.isEmpty());
    h.form->session().setJournal(nullptr);
}

} // namespace
} // namespace kavlo::test
