// The once-a-second status poll and the maintenance buttons, against a simulated unit.
#include "gui/ui/main_window/unit_wire.h"

#include "gui/ui/window_style.h"

#include <QAbstractButton>
#include <QAccessible>

#include <functional>

namespace kavlo::test {
namespace {

// Shows the window and brings the Filter page to the front, the two conditions that together make
// a poll also ask for the filter timer.
void showFilterPage(MainWindow& form)
{
    form.show();
    control<QTabWidget>(&form, "PageControl")->setCurrentWidget(control<QWidget>(&form, "Filter"));
}

// Each case starts a fresh harness and fires one poll tick by hand. The two link states are always
// asked, 20 ms apart. The filter timer is added only when the window is shown and the Filter page
// is current, so a hidden window with that page in front asks for no more than the shown window on
// another page.
TEST(WindowPoll, AsksForTheFilterTimerOnlyWhileItsPageIsOnDisplay)
{
    struct Case {
        const char* label;
        bool windowShown;
        bool filterPage;
        bool asksFilter;
    };
    // The first two cases each hold just one of the two conditions, so a poll that looked at only
    // one of them fails one of these cases.
    const Case cases[] = {
        {"window hidden, Filter page in front", false, true, false},
        {"window shown, Wi-Fi page in front", true, false, false},
        {"window shown, Filter page in front", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        if (c.windowShown)
            h.form->show();
        if (c.filterPage)
            control<QTabWidget>(&*h.form, "PageControl")->setCurrentWidget(control<QWidget>(&*h.form, "Filter"));
        // Read before the poll, so that when the timer is not asked the label can be checked
        // against it after the replies are handled.
        const QString labelBefore = control<QLabel>(&*h.form, "Label_Timer_filter")->text();
        h.form->session().pollTick();

        std::vector<Step> expected{readRequest(ParamWifiLinkState), pauseStep(20), readRequest(ParamMasterLinkState)};
        if (c.asksFilter) {
            expected.push_back(pauseStep(20));
            expected.push_back(readRequest(ParamFilterTimer));
        }
        // The wire records requests and pauses in the order the session sent them, before the unit
        // has answered. Settling afterwards lets the replies reach the window.
        EXPECT_EQ(h.wire.steps(), expected);
        ASSERT_TRUE(h.settle());
        if (!c.asksFilter) {
            EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), labelBefore);
        }
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

// One harness serves every case, so each poll has to overwrite what the one before it set. Any
// nonzero state, 7 and 255 included, counts as connected and turns the panel lime; zero turns it
// red.
TEST(WindowPoll, LinkPanelsFollowTheReportedStates)
{
    struct Case {
        int wifi;
        int master;
        const char* wifiText;
        const char* masterText;
    };
    const Case cases[] = {
        {1, 0, "Wi-Fi Connected", "Master Disconnected"},
        {0, 7, "Wi-Fi Disconnected", "Master Connected"},
        {255, 1, "Wi-Fi Connected", "Master Connected"},
        {0, 0, "Wi-Fi Disconnected", "Master Disconnected"},
    };
    UnitHarness h;
    auto* wifiPanel = control<QLabel>(&*h.form, "Panel_Wi_Fi_State_connection");
    auto* masterPanel = control<QLabel>(&*h.form, "Panel_Master_State_connection");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "states " << c.wifi << ", " << c.master);
        // Every case value fits a byte, so the cast keeps it as it is.
        h.unit.setWifiLinkState(static_cast<std::uint8_t>(c.wifi));
        h.unit.setMasterLinkState(static_cast<std::uint8_t>(c.master));
        h.form->session().pollTick();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(wifiPanel->text(), QString::fromLatin1(c.wifiText));
        EXPECT_EQ(masterPanel->text(), QString::fromLatin1(c.masterText));
        EXPECT_EQ(backgroundColour(wifiPanel), c.wifi ? kStatusLime : kStatusRed);
        EXPECT_EQ(backgroundColour(masterPanel), c.master ? kStatusLime : kStatusRed);
        // The record keeps the state byte as reported, so 255 stays 255 and is not folded to 1.
        EXPECT_EQ(h.form->session().record().WifiLinkState, c.wifi);
        EXPECT_EQ(h.form->session().record().MasterLinkState, c.master);
    }
}

// The label splits the unit's count of seconds into days, hours, minutes and seconds. Each part
// has at least two digits and days are not capped, so the largest three-byte count shows 194 days.
TEST(WindowPoll, FilterLabelInTheLanguageOfTheMomentTheReplyArrives)
{
    struct Case {
        std::uint32_t seconds; // 00 00 09, 00 0E 10, 01 E2 40, FF FF FF
        int language;          // switched to between the request and the reply
        const char* label;
    };
    // Worked example: 0x01E240 is 123456 s, which is 1 day (86400 s) with 37056 s left, then 10 h
    // (36000 s) with 1056 s left, then 17 min (1020 s) and 36 s. 0xFFFFFF is 16777215 s, which is
    // 194 days, 4 h, 20 min and 15 s.
    const Case cases[] = {
        {0x000009, kEnglish, "Days: 00    Hours: 00    Minutes: 00    Seconds: 09"},
        {0x000E10, kEnglish, "Days: 00    Hours: 01    Minutes: 00    Seconds: 00"},
        {0x01E240, kEnglish, "Days: 01    Hours: 10    Minutes: 17    Seconds: 36"},
        {0xFFFFFF, kEnglish, "Days: 194    Hours: 04    Minutes: 20    Seconds: 15"},
        {0x01E240, 4, "Tage: 01    Std.: 10    Min.: 17    Sek.: 36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        showFilterPage(*h.form);
        h.unit.setFilterSeconds(c.seconds);
        h.form->session().pollTick();
        // The language is changed after the poll has gone out and before settling lets the reply
        // in. The label therefore has to be built in the language current when the reply arrives.
        // activated is emitted by hand, since setCurrentIndex alone does not emit it.
        if (c.language != h.form->languageIndex()) {
            control<QComboBox>(&*h.form, "ComboBox_Language")->setCurrentIndex(c.language);
            emit control<QComboBox>(&*h.form, "ComboBox_Language")->activated(c.language);
        }
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), QString::fromUtf8(c.label));
    }
}

// With no unit selected, a poll tick must neither send anything nor raise a message.
TEST(WindowPoll, SilentWithoutAUnit)
{
    SimHarness h;
    
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(h.form->session().selectedDevice(), nullptr);
    h.form->session().pollTick();
    EXPECT_TRUE(h.notifier.messages.isEmpty());

    // A unit that was selected and is gone gets nothing either.
    auto& unit = h.plug();
    ASSERT_TRUE(h.settle());
    h.controller.unplug(unit);
    ASSERT_TRUE(h.settle());
    // Cleared only after the unplug has settled, so the check below sees nothing but what the
    // later poll might have sent.
    unit.clearReceived();
    h.form->session().pollTick();
    EXPECT_TRUE(unit.received().empty());
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

// The reset is read back at once: the label shows the unit's new count, and the status line says
// whether the count went back to zero.
TEST(WindowMaintenance, ResetFilterTimerIsReadBack)
{
    // The meanwhile hook changes the unit between the reset and its read back. A small count such
    // as 59 still counts as a reset, the old count of 123456 does not, and a silent unit leaves
    // the label as it was. Each of the three ends says something different on the status line.
    struct Case {
        const char* label;
        std::function<void(sim::SimUnit&)> meanwhile; // what the unit does as the read back reaches it
        const char* timer;
        const char* status;
    };
    const Case cases[] = {
        {"reset", {}, "Days: 00    Hours: 00    Minutes: 00    Seconds: 00", "The filter timer was reset."},
        {"a few seconds on", [](sim::SimUnit& unit) { unit.setFilterSeconds(59); },
         "Days: 00    Hours: 00    Minutes: 00    Seconds: 59", "The filter timer was reset."},
        {"the count kept", [](sim::SimUnit& unit) { unit.setFilterSeconds(123456); },
         "Days: 01    Hours: 10    Minutes: 17    Seconds: 36",
         "The reset was sent, but the unit's filter timer did not go back to zero."},
        {"no answer", [](sim::SimUnit& unit) { unit.faults().silent = true; },
         "Days: 01    Hours: 10    Minutes: 17    Seconds: 36",
         "The reset was sent, but the unit did not answer when its filter timer was read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        showFilterPage(*h.form);
        h.form->session().pollTick();
        // The first poll sets the label to the unit's starting count, so a silent read back can be
        // seen to leave it unchanged.
        ASSERT_TRUE(h.settle());
        ASSERT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(),
                  QStringLiteral("Days: 01    Hours: 10    Minutes: 17    Seconds: 36"));

        h.wire.reset();
        // The hook acts only on the read request, not on the reset frame, so the reset still
        // zeroes the count before the hook sets a new one.
        h.wire.beforeUnitTakes([&](const Step& step) {
            if (c.meanwhile && step == readRequest(ParamFilterTimer))
                c.meanwhile(h.unit);
        });
        control<QPushButton>(&*h.form, "Button_Reset_filter_timer")->click();
        EXPECT_EQ(h.notifier.questions,
                  QStringList{QStringLiteral("Reset the filter timer? Do this only after fitting a new filter.")});
        ASSERT_TRUE(h.settle());
        // The reset frame, then a 200 ms pause, then one read of the timer. Nothing else may go
        // out.
        const std::vector<Step> sent{byteFrame(ParamResetFilterTimer, 0), pauseStep(200), readRequest(ParamFilterTimer)};
        EXPECT_EQ(h.wire.steps(), sent);
        // A request the unit leaves unanswered times out.
        h.clock.fireWaitingTicks();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text().toStdString(), c.timer);
        EXPECT_EQ(control<QLabel>(&*h.form, "Label_Status")->text().toStdString(), c.status);
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

// The unit is first given values unlike its defaults and read into the window, so the values after
// the restore can be told from those shown before it.
TEST(WindowMaintenance, RestoreDefaultsThenReadsEverythingBack)
{
    UnitHarness h;
    h.unit.setValue(ParamWifiPassword, "changed!");
    h.unit.setValue(ParamHumidityThreshold, bytes({45}));
    h.readUnit();
    ASSERT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("changed!"));

    control<QPushButton>(&*h.form, "Button_Restore_default_parameters")->click();
    // Taken right after the click and before settling. It holds what the click sends at once:
    // write mode 1, the restore command, a 200 ms pause and the first read request.
    const auto start = h.wire.steps();
    const std::vector<Step> expectedStart{byteFrame(ParamWriteMode, 1), byteFrame(ParamRestoreDefaults, 0),
                                          pauseStep(200), readRequest(ParamDeviceMode)};
    EXPECT_EQ(start, expectedStart);
    ASSERT_TRUE(h.settle());

    // After the command only read requests go out: the whole chain, once, in order.
    const auto frames = h.wire.frames();
    ASSERT_GE(frames.size(), 2u);
    std::vector<int> requested;
    // Frames 0 and 1 are the write-mode and restore frames; pauses are not frames. Byte 0 of each
    // later payload is the parameter code asked for.
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].code, ParamReadRequest);
        requested.push_back(static_cast<unsigned char>(frames[i].payload.at(0)));
    }
    // The codes must come in this order, with none repeated or missing.
    EXPECT_EQ(requested, (std::vector<int>{5, 12, 6, 7, 8, 9, 10, 11, 14, 15, 24, 25, 26, 27, 28, 29, 30, 33, 31,
                                           32, 43, 47}));
    EXPECT_EQ(h.unit.writeMode(), 1);
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("12345678"));
    // The password and the slider now show the unit's defaults, no longer "changed!" and 45.
    EXPECT_EQ(control<QSlider>(&*h.form, "TrackBar_Humidity_sensor")->value(), 14);
    EXPECT_TRUE(h.notifier.messages.isEmpty());
    // The single question is the confirmation asked before the restore.
    EXPECT_EQ(h.notifier.questions.size(), 1);
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Status")->text().toStdString(),
              "The unit's factory settings were restored; the window shows them.");
}

// The status line is a notice in a status bar, which screen readers speak as it is shown anew
// (heard in the screen reader's own test): named whole though its text is cut to its width, and
// in the language of the moment.
TEST(WindowMaintenance, TheStatusLineIsANoticeNamedByAllItSays)
{
    UnitHarness h;
    auto* line = control<QLabel>(&*h.form, "Label_Status");
    // The accessibility interface of the label. Its role and its parent's role are what screen
    // readers go by.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Notification);
    ASSERT_NE(face->parent(), nullptr);
    EXPECT_EQ(face->parent()->role(), QAccessible::StatusBar);

    // At 60 pixels the drawn text is a cut form of the sentence. This lets the test show that the
    // accessible name carries the whole sentence and not what is drawn.
    line->resize(60, line->height());
    control<QPushButton>(&*h.form, "Button_Restore_default_parameters")->click();
    ASSERT_TRUE(h.settle());
    const std::string restored = "The unit's factory settings were restored; the window shows them.";
    EXPECT_NE(line->text().toStdString(), restored);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(), restored);
    // Nothing else of it is read after its name: neither the cut text nor its tooltip.
    EXPECT_TRUE(face->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(face->text(QAccessible::Value).isEmpty());

    // Changing the language has to give the name in the new language, here German, with no further
    // button press.
    h.form->showLanguage(4);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(),
              "Die Werkseinstellungen des Geräts wurden wiederhergestellt; das Fenster zeigt sie.");
}

// Receive ends on the status line, as the other buttons do, so a screen reader hears it end.
TEST(WindowReceive, TheStatusLineSaysWhetherEverySettingCameIn)
{
    struct Case {
        const char* label;
        bool silent;
        int language;
        const char* status;
    };
    const Case cases[] = {
        {"answered", false, kEnglish, "Received the settings of unit 2."},
        {"answered, in German", false, 4, "Die Einstellungen von Gerät 2 wurden abgerufen."},
        {"silent", true, kEnglish,
         "Unit 2 did not send all of its settings; the window may still show old values."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h(sim::Model::Calyx, c.language);
        // The second unit of the list, so that the number said is the list's, not a count.
        auto& second = h.plug(sim::Model::CalyxDuo);
        ASSERT_TRUE(h.settle());
        auto* devices = control<QComboBox>(&*h.form, "ComboBox_Choose_device");
        // A second unit is chosen the way a user would: the index is set and activated is emitted
        // by hand.
        devices->setCurrentIndex(1);
        emit devices->activated(1);
        ASSERT_TRUE(h.settle());
        // Silence starts only after the selection has settled, so the selection itself goes
        // through normally.
        second.faults().silent = c.silent;
        QLabel* status = WindowControls(&*h.form).Label_Status;
        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        // Nothing may be said before settling, because the status comes only from the end of the
        // read chain.
        EXPECT_TRUE(status->text().isEmpty()) << "said before the unit answered";
        ASSERT_TRUE(h.settle());
        // A silent unit is given up on when its answer's time is out.
        for (int tick = 0; tick < 50 && status->accessibleName().isEmpty(); ++tick) {
            h.clock.fireWaitingTicks();
            ASSERT_TRUE(h.settle());
        }
        EXPECT_EQ(status->accessibleName().toStdString(), c.status);
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

// Units coming and going are said on the status line; a question about a unit that goes closes,
// and a Yes for a unit that is gone, or back under a new plug, sends nothing.
TEST(WindowPlugging, TheStatusLineSaysWhichUnitCameOrWentAndAQuestionClosesWithItsUnit)
{
    {
        SCOPED_TRACE("plugged and pulled");
        UnitHarness h;
        QLabel* status = WindowControls(&*h.form).Label_Status;
        auto& second = h.plug();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(status->accessibleName().toStdString(), "Unit 2 was plugged in.");
        h.controller.unplug(h.unit);
        ASSERT_TRUE(h.settle());
        // After the first unit is gone the second one is first in the list, so pulling it is also
        // said as unit 1, and the line reads the same.
        EXPECT_EQ(status->accessibleName().toStdString(), "Unit 1 was unplugged.");
        h.controller.unplug(second);
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(status->accessibleName().toStdString(), "Unit 1 was unplugged.");
    }
    struct Case {
        const char* label;
        const char* button;
        bool pluggedBack;
    };
    const Case cases[] = {
        {"restore, pulled", "Button_Restore_default_parameters", false},
        {"restore, pulled and plugged back", "Button_Restore_default_parameters", true},
        {"filter reset, pulled", "Button_Reset_filter_timer", false},
        {"fan apply to an unread unit, pulled and plugged back", "Button_Apply_Save_Fan", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        QLabel* status = WindowControls(&*h.form).Label_Status;
        // Runs while the question is open: the unit is pulled, and in some cases plugged back,
        // before the answer comes. Anything it received is cleared, so only traffic after the
        // answer is checked.
        h.notifier.whileAsked = [&] {
            h.controller.unplug(h.unit);
            ASSERT_TRUE(h.settle());
            EXPECT_EQ(status->accessibleName().toStdString(),
                      "Unit 1 was unplugged, so the question about it was closed; nothing was sent.");
            if (c.pluggedBack) {
                // The same unit comes back under a new plug. A Yes to the question that was closed
                // must still send nothing to it.
                h.controller.plug(h.unit);
                ASSERT_TRUE(h.settle());
            }
            h.unit.clearReceived();
        };
        control<QPushButton>(&*h.form, c.button)->click();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(h.notifier.questions.size(), 1);
        // The question was withdrawn once, when its unit went.
        EXPECT_EQ(h.notifier.withdrawn, 1);
        if (c.pluggedBack) {
            EXPECT_EQ(status->accessibleName().toStdString(), "Unit 1 was plugged in.");
        }
        // Stays -1, as in the No test below, where nothing is sent to the unit.
        EXPECT_EQ(h.unit.writeMode(), -1);
        // After the question closed, only read requests may be on the wire, such as those that
        // follow plugging the unit back.
        for (const Step& step : h.wire.frames())
            EXPECT_EQ(step.code, ParamReadRequest) << "written after the question closed";
    }
}

// Neither maintenance button acts on its first key: it asks, and a No sends nothing.
TEST(WindowMaintenance, AnsweredNoNothingIsSent)
{
    // Both buttons are tried in English and in language 4, whose texts here are German. The
    // question has to be the table's text for that language.
    struct Case {
        const char* button;
        int question;
    };
    const Case cases[] = {
        {"Button_Restore_default_parameters", kMessageConfirmRestore},
        {"Button_Reset_filter_timer", kMessageConfirmFilterReset},
    };
    for (const int language : {kEnglish, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " in " + std::to_string(language));
            UnitHarness h(sim::Model::Calyx, language);
            // A count of 5000 makes a reset that did go through show up as a change.
            h.unit.setFilterSeconds(5000);
            h.notifier.defaultAnswer = false;
            control<QPushButton>(&*h.form, c.button)->click();
            ASSERT_TRUE(h.settle());
            ASSERT_EQ(h.notifier.questions.size(), 1);
            const std::string_view asked = text(c.question, language);
            EXPECT_EQ(h.notifier.questions[0], QString::fromUtf8(asked.data(), static_cast<qsizetype>(asked.size())));
            // A No sends nothing, not even the write-mode frame that comes before the restore.
            EXPECT_TRUE(h.wire.frames().empty());
            EXPECT_EQ(h.unit.writeMode(), -1);
            EXPECT_EQ(h.unit.filterSeconds(), 5000u);
            EXPECT_TRUE(control<QLabel>(&*h.form, "Label_Status")->text().isEmpty());
        }
    }
}

// With no unit selected, each button that would talk to a unit must say so and change nothing.
TEST(WindowMaintenance, EveryButtonSaysNoUnitIsConnectedWithoutOne)
{
    SimHarness h;
    
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(h.form->session().selectedDevice(), nullptr);
    // An item that the search button would remove if it started a scan. It must survive every
    // click.
    control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->addItem(QStringLiteral("Kept"));
    const char* const buttons[] = {
        "Button_Get_current_parameters", "Button_Restore_default_parameters", "Button_Apply_Save_Wi_Fi",
        "Button_Apply_Save_Fan",         "Button_Search_Wi_Fi",               "Button_Reset_filter_timer",
    };
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        h.notifier.messages.clear();
        auto* button = h.find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(h.notifier.messages, QStringList{QStringLiteral("No unit is connected.")});
    }
    // Searching without a unit must not start the repeat timer either.
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->count(), 1);
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), QStringLiteral("Kept"));
    // The record stays equal to a default-built one, so no button wrote into it.
    EXPECT_EQ(h.form->session().record(), SettingsRecord{});
}

} // namespace
} // namespace kavlo::test
