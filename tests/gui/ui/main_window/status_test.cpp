// The once-a-second status poll and the maintenance buttons, against a simulated unit.
#include "gui/ui/main_window/unit_wire.h"

#include "gui/ui/window_style.h"

#include <QAbstractButton>

namespace kavlo::test {
namespace {

Step readRequest(std::uint8_t code)
{
    return byteFrame(ParamReadRequest, code);
}

void showFilterPage(MainWindow& form)
{
    form.show();
    control<QTabWidget>(&form, "PageControl")->setCurrentWidget(control<QWidget>(&form, "Filter"));
}

TEST(WindowPoll, AsksForTheFilterTimerOnlyWhileItsPageIsOnDisplay)
{
    struct Case {
        const char* label;
        bool windowShown;
        bool filterPage;
        bool asksFilter;
    };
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
        const QString labelBefore = control<QLabel>(&*h.form, "Label_Timer_filter")->text();
        h.form->session().pollTick();

        std::vector<Step> expected{readRequest(ParamWifiLinkState), pauseStep(20), readRequest(ParamMasterLinkState)};
        if (c.asksFilter) {
            expected.push_back(pauseStep(20));
            expected.push_back(readRequest(ParamFilterTimer));
        }
        EXPECT_EQ(h.wire.steps(), expected);
        ASSERT_TRUE(h.settle());
        if (!c.asksFilter) {
            EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), labelBefore);
        }
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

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
        h.unit.setWifiLinkState(static_cast<std::uint8_t>(c.wifi));
        h.unit.setMasterLinkState(static_cast<std::uint8_t>(c.master));
        h.form->session().pollTick();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(wifiPanel->text(), QString::fromLatin1(c.wifiText));
        EXPECT_EQ(masterPanel->text(), QString::fromLatin1(c.masterText));
        EXPECT_EQ(backgroundColour(wifiPanel), c.wifi ? kStatusLime : kStatusRed);
        EXPECT_EQ(backgroundColour(masterPanel), c.master ? kStatusLime : kStatusRed);
        EXPECT_EQ(h.form->session().record().WifiLinkState, c.wifi);
        EXPECT_EQ(h.form->session().record().MasterLinkState, c.master);
    }
}

TEST(WindowPoll, FilterLabelInTheLanguageOfTheMomentTheReplyArrives)
{
    struct Case {
        std::uint32_t seconds; // 00 00 09, 00 0E 10, 01 E2 40, FF FF FF
        int language;          // switched to between the request and the reply
        const char* label;
    };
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
        if (c.language != h.form->languageIndex()) {
            control<QComboBox>(&*h.form, "ComboBox_Language")->setCurrentIndex(c.language);
            emit control<QComboBox>(&*h.form, "ComboBox_Language")->activated(c.language);
        }
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), QString::fromUtf8(c.label));
    }
}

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
    unit.clearReceived();
    h.form->session().pollTick();
    EXPECT_TRUE(unit.received().empty());
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

TEST(WindowMaintenance, ResetFilterTimerShowsOnTheNextPoll)
{
    UnitHarness h;
    showFilterPage(*h.form);
    h.form->session().pollTick();
    ASSERT_TRUE(h.settle());
    const QString running = QStringLiteral("Days: 01    Hours: 10    Minutes: 17    Seconds: 36");
    ASSERT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), running);

    h.wire.reset();
    control<QPushButton>(&*h.form, "Button_Reset_filter_timer")->click();
    EXPECT_EQ(h.wire.steps(), std::vector<Step>{byteFrame(ParamResetFilterTimer, 0)});
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(), running);

    h.form->session().pollTick();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(),
              QStringLiteral("Days: 00    Hours: 00    Minutes: 00    Seconds: 00"));
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

TEST(WindowMaintenance, RestoreDefaultsThenReadsEverythingBack)
{
    UnitHarness h;
    h.unit.setValue(ParamWifiPassword, "changed!");
    h.unit.setValue(ParamHumidityThreshold, bytes({45}));
    h.readUnit();
    ASSERT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("changed!"));

    control<QPushButton>(&*h.form, "Button_Restore_default_parameters")->click();
    const auto start = h.wire.steps();
    const std::vector<Step> expectedStart{byteFrame(ParamWriteMode, 1), byteFrame(ParamRestoreDefaults, 0),
                                          pauseStep(200), readRequest(ParamDeviceMode)};
    EXPECT_EQ(start, expectedStart);
    ASSERT_TRUE(h.settle());

    // After the command only read requests go out: the whole chain, once, in order.
    const auto frames = h.wire.frames();
    ASSERT_GE(frames.size(), 2u);
    std::vector<int> requested;
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].code, ParamReadRequest);
        requested.push_back(static_cast<unsigned char>(frames[i].payload.at(0)));
    }
    EXPECT_EQ(requested, (std::vector<int>{5, 12, 6, 7, 8, 9, 10, 11, 14, 15, 24, 25, 26, 27, 28, 29, 30, 33, 31,
                                           32, 43, 47}));
    EXPECT_EQ(h.unit.writeMode(), 1);
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("12345678"));
    EXPECT_EQ(control<QSlider>(&*h.form, "TrackBar_Humidity_sensor")->value(), 14);
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

TEST(WindowMaintenance, EveryButtonSaysNoUnitIsConnectedWithoutOne)
{
    SimHarness h;
    
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(h.form->session().selectedDevice(), nullptr);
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
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->count(), 1);
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), QStringLiteral("Kept"));
    EXPECT_EQ(h.form->session().record(), SettingsRecord{});
}

} // namespace
} // namespace kavlo::test
