// Reports of the selected unit: what each one stores and shows, which request follows it, and
// the whole read of a simulated unit.
#include "gui/ui/main_window/device_test_support.h"
#include "support/window_controls.h"
#include "support/form_harness.h"
#include "support/sim_harness.h"

#include <QTime>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>

namespace kavlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pauses = std::vector<std::chrono::milliseconds>;
// Length of the pause that each answered chain request is expected to leave in the harness clock.
// The tests compare recorded pauses against it, so a chain of n answers yields n copies of this
// value.
const std::chrono::milliseconds kChainPause{1};

// Everything a report could change in the window, as one comparable list.
QStringList snapshot(const MainWindow& form)
{
    const WindowControls ui(&form);
    QStringList state;
    for (const QLabel* label : {ui.Label_Serial_number, ui.Label_Humidity_sensor, ui.Label_External_sensor2,
                                ui.Label_Timer_filter, ui.Panel_Wi_Fi_State_connection,
                                ui.Panel_Master_State_connection, ui.Label_Password})
        state << label->text();
    // The enabled flag is recorded with each address because the slave IP mode report enables or
    // disables the slave address field.
    for (const auto* address : {ui.JvIPAddress_IP_Slave, ui.JvIPAddress_IP_Master, ui.JvGateway})
        state << address->text() << QString::number(address->isEnabled());
    for (const QTimeEdit* time : {ui.JvTimeEdit_Timer_after_reacting_any_sensor, ui.JvTimeEdit_Timer_night_mode,
                                  ui.JvTimeEdit_Timer_party_mode})
        state << time->text();
    // Current indexes are stored rather than texts, so a value that left the list unselected
    // (index -1) differs from any valid choice.
    for (const QComboBox* list : {ui.ComboBox_Number_Slave, ui.ComboBox_IP_Slave, ui.ComboBox_Wi_Fi_channel,
                                  ui.ComboBox_Security_WI_FI})
        state << QString::number(list->currentIndex());
    state << ui.ComboBox_Wi_Fi_name->currentText() << ui.Edit_Password->text()
          << QString::number(ui.Edit_Password->isEnabled());
    // The explicit element type is needed because the braced list mixes radio buttons and check
    // boxes. A plain braced list could not deduce one common pointer type.
    for (const QAbstractButton* button : std::initializer_list<const QAbstractButton*>{
             ui.RadioButton_master, ui.RadioButton_slave,
          ui.RadioButton_without_router, ui.RadioButton_with_router, ui.RadioButton_Supply, ui.RadioButton_Exhaust,
          ui.RadioButton_Exhaust_DUO, ui.RadioButton_Supply_Exhaust_DUO, ui.CheckBox_Available_OFF_device,
          ui.CheckBox_Humidity_sensor, ui.CheckBox_External_sensor1, ui.CheckBox_External_sensor2})
        state << QString::number(button->isChecked());
    // Slider positions are recorded as well as the labels beside them, since a threshold report
    // sets both.
    state << QString::number(ui.TrackBar_Humidity_sensor->value())
          << QString::number(ui.TrackBar_External_sensor2->value());
    return state;
}

// A window whose selected unit is a fake device; the test hands it reports one by one.
struct Dispatch : FormHarness {
    // Each test builds a fresh harness, so no report or selection carries over from an earlier
    // case.
    Dispatch()
    {
        
        // raiseChange lets the window pick up the plugged fake device as its selected unit. Writes
        // and pauses are cleared afterwards, so every later check sees only what the delivered
        // reports caused.
        unit = &controller.plug(0x0483, 0x5750, "Calyx");
        controller.raiseChange();
        unit->writes.clear();
        clock.pauses.clear();
    }

    // Reports come from the selected unit unless another device is given, which lets a test feed
    // reports from a listed but unselected unit.
    void answer(const Bytes& data, HidDevice* from = nullptr)
    {
        controller.deliver(from ? *from : *unit, 1, data);
    }

    FakeHidDevice* unit = nullptr;
};

// Builds a text report as code, length byte, then the raw text, zero-padded or cut to 64 bytes. A
// text shorter than 62 bytes is therefore always followed by zeros, even without its own
// terminator.
Bytes withText(std::uint8_t code, std::uint8_t length, std::string_view text)
{
    Bytes report{code, length};
    report.insert(report.end(), text.begin(), text.end());
    report.resize(64, 0);
    return report;
}

// Each case delivers one report that nobody requested. The test checks what the window and record
// show, that nothing is written or paused, and where the code sits in the read chain table.
TEST(Dispatcher, EachReportIsStoredAndShownAndAnUnaskedOneSendsNothing)
{
    using Check = std::function<void(const MainWindow&)>;
    // One report case: its name for the trace, the raw bytes, the chain facts for its code, and a
    // check run on the window afterwards.
    struct Case {
        const char* what;
        Bytes report;
        std::optional<std::uint8_t> next; // the read request that follows it in the chain, if any
        bool pause;                       // part of the chain: its answer is followed by the 1 ms pause
        // Receives the window after the report is handled and asserts the controls or record
        // fields that the report should set.
        Check check;
    };
    // Timer reports carry three big-endian bytes of seconds, shown as hours and minutes of one
    // day. For example, 0x001518 is 5400 s, which shows as 01:30. 0xFFFFFF is 16777215 s; modulo
    // 86400 that leaves 15615 s, which shows as 04:20.
    const Case cases[] = {
        {"slave address", {10, 4, 0xC0, 0xA8, 0x04, 0x02}, 11, true,
         [](const MainWindow& f) {
             // The four payload bytes are shown in dotted form, while the record keeps them as
             // four raw bytes.
             EXPECT_EQ(control<Ipv4AddressEdit>(&f, "JvIPAddress_IP_Slave")->text(), "192.168.4.2");
             EXPECT_EQ(f.session().record().SlaveAddress, std::string("\xC0\xA8\x04\x02", 4));
         }},
        {"master address", {11, 4, 10, 1, 2, 50}, 14, true,
         [](const MainWindow& f) {
             EXPECT_EQ(control<Ipv4AddressEdit>(&f, "JvIPAddress_IP_Master")->text(), "10.1.2.50");
             EXPECT_EQ(f.session().record().MasterAddress, std::string("\x0A\x01\x02\x32", 4));
         }},
        {"gateway ends the chain", {47, 4, 0, 0, 0, 0}, std::nullopt, true,
         [](const MainWindow& f) {
             // An all-zero payload still shows as a full dotted address rather than an empty
             // field.
             EXPECT_EQ(control<Ipv4AddressEdit>(&f, "JvGateway")->text(), "0.0.0.0");
             EXPECT_EQ(f.session().record().GatewayAddress, std::string(4, '\0'));
         }},
        {"5400 s", {33, 3, 0x00, 0x15, 0x18}, 31, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QTimeEdit>(&f, "JvTimeEdit_Timer_after_reacting_any_sensor")->text(), "01:30"); }},
        {"90000 s drops the day", {31, 3, 0x01, 0x5F, 0x90}, 32, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QTimeEdit>(&f, "JvTimeEdit_Timer_night_mode")->text(), "01:00"); }},
        {"largest duration", {32, 3, 0xFF, 0xFF, 0xFF}, 43, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QTimeEdit>(&f, "JvTimeEdit_Timer_party_mode")->text(), "04:20"); }},
        {"humidity 20 to the minimum", {29, 1, 20}, 30, true,
         [](const MainWindow& f) {
             // Both sliders move in steps of 5 %, and the humidity slider is clamped to 8..16,
             // which is 40 to 80 %RH. So 20 lands on the minimum 8. The record still keeps the raw
             // 20. Among the cases nearby, 73 rounds to step 15 and 72 to step 14.
             EXPECT_EQ(control<QSlider>(&f, "TrackBar_Humidity_sensor")->value(), 8);
             EXPECT_EQ(control<QLabel>(&f, "Label_Humidity_sensor")->text(), "40 %RH");
             EXPECT_EQ(f.session().record().HumidityThreshold, 20);
         }},
        {"humidity 100 to the maximum", {29, 1, 100}, 30, true,
         [](const MainWindow& f) {
             // 100 is above 80 %RH, so the slider stops at 16 and the label shows 80 %RH.
             EXPECT_EQ(control<QSlider>(&f, "TrackBar_Humidity_sensor")->value(), 16);
             EXPECT_EQ(control<QLabel>(&f, "Label_Humidity_sensor")->text(), "80 %RH");
         }},
        {"humidity 73 rounds up", {29, 1, 73}, 30, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QLabel>(&f, "Label_Humidity_sensor")->text(), "75 %RH"); }},
        {"humidity 72 rounds down", {29, 1, 72}, 30, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QSlider>(&f, "TrackBar_Humidity_sensor")->value(), 14); }},
        {"voltage 52", {30, 1, 52}, 33, true,
         [](const MainWindow& f) {
             // 52 % rounds to the nearest step of 5, slider position 10, shown as 50 %. The 0 case
             // below shows that this slider's minimum is one step, 5 %.
             EXPECT_EQ(control<QSlider>(&f, "TrackBar_External_sensor2")->value(), 10);
             EXPECT_EQ(control<QLabel>(&f, "Label_External_sensor2")->text(), "50 %");
         }},
        {"voltage 0 to the minimum", {30, 1, 0}, 33, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QLabel>(&f, "Label_External_sensor2")->text(), "5 %"); }},
        {"channel 0", {14, 1, 0}, 15, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Wi_Fi_channel")->currentIndex(), -1); }},
        {"channel 14", {14, 1, 14}, 15, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Wi_Fi_channel")->currentIndex(), -1); }},
        {"channel 13", {14, 1, 13}, 15, true,
         [](const MainWindow& f) {
             // Channels 0 and 14 in the cases above leave no selection, so the list holds no entry
             // for them. Channel 13 is listed and is stored as the plain number.
             EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Wi_Fi_channel")->currentText(), "13");
             EXPECT_EQ(f.session().record().WifiChannel, 13);
         }},
        {"slave number 32", {8, 1, 31}, 9, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Number_Slave")->currentText(), "32"); }},
        {"slave number out of the list", {8, 1, 32}, 9, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Number_Slave")->currentIndex(), -1); }},
        {"static slave address", {9, 1, 0}, 10, true,
         [](const MainWindow& f) {
             // Mode 0 selects Static and enables the slave address field, so the user can edit it.
             EXPECT_EQ(control<QComboBox>(&f, "ComboBox_IP_Slave")->currentText(), "Static");
             EXPECT_TRUE(control<Ipv4AddressEdit>(&f, "JvIPAddress_IP_Slave")->isEnabled());
         }},
        {"unknown slave address mode", {9, 1, 7}, 10, true,
         [](const MainWindow& f) {
             // Any mode other than 0 shows DHCP and disables the address field. The record still
             // keeps the raw 7, so the unknown value is not lost.
             EXPECT_EQ(control<QComboBox>(&f, "ComboBox_IP_Slave")->currentText(), "DHCP");
             EXPECT_FALSE(control<Ipv4AddressEdit>(&f, "JvIPAddress_IP_Slave")->isEnabled());
             EXPECT_EQ(f.session().record().SlaveIpMode, 7);
         }},
        {"security is a digit", {15, 1, '2'}, 24, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Security_WI_FI")->currentText(), "WPA_PSK"); }},
        {"security open", {15, 1, '0'}, 24, true,
         [](const MainWindow& f) {
             // The character '0' selects Open, and an open network leaves the password field
             // disabled.
             EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Security_WI_FI")->currentText(), "Open");
             EXPECT_FALSE(control<QLineEdit>(&f, "Edit_Password")->isEnabled());
         }},
        {"security as a small number", {15, 1, 0}, 24, true,
         [](const MainWindow& f) {
             // The byte value 0, unlike the character '0', selects WPA_WPA2_PSK and leaves the
             // password field enabled.
             EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Security_WI_FI")->currentText(), "WPA_WPA2_PSK");
             EXPECT_TRUE(control<QLineEdit>(&f, "Edit_Password")->isEnabled());
         }},
        {"off allowed cleared", {24, 1, 0}, 25, true,
         [](const MainWindow& f) { EXPECT_FALSE(control<QCheckBox>(&f, "CheckBox_Available_OFF_device")->isChecked()); }},
        {"off allowed other value", {24, 1, 2}, 25, true,
         [](const MainWindow& f) { EXPECT_TRUE(control<QCheckBox>(&f, "CheckBox_Available_OFF_device")->isChecked()); }},
        {"exhaust", {25, 1, 1}, 26, true,
         [](const MainWindow& f) { EXPECT_TRUE(control<QRadioButton>(&f, "RadioButton_Exhaust")->isChecked()); }},
        {"relay sensor off", {27, 1, 0}, 28, true,
         [](const MainWindow& f) { EXPECT_FALSE(control<QCheckBox>(&f, "CheckBox_External_sensor1")->isChecked()); }},
        {"boost in current mode", {43, 1, 0}, 47, true,
         [](const MainWindow& f) { EXPECT_TRUE(control<QRadioButton>(&f, "RadioButton_Supply_Exhaust_DUO")->isChecked()); }},
        {"name longer than its length byte", withText(6, 2, std::string_view("Home\0X", 6)), 7, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Wi_Fi_name")->currentText(), "Home"); }},
        {"name report without payload", {6}, 7, true,
         [](const MainWindow& f) { EXPECT_EQ(control<QComboBox>(&f, "ComboBox_Wi_Fi_name")->currentText(), ""); }},
        {"password bytes", withText(7, 3, "p\xE4ss"), 8, true,
         [](const MainWindow& f) {
             // Byte 0xE4 is read as Latin-1 for the field, while the record keeps the unchanged
             // bytes.
             EXPECT_EQ(control<QLineEdit>(&f, "Edit_Password")->text(), QString::fromLatin1("p\xE4ss"));
             EXPECT_EQ(f.session().record().WifiPassword, "p\xE4ss");
         }},
        {"serial length 0", withText(23, 0, "ABC"), std::nullopt, false,
         [](const MainWindow& f) { EXPECT_EQ(control<QLabel>(&f, "Label_Serial_number")->text(), ""); }},
        {"serial as long as its length byte", withText(23, 5, "ABCDEFGH"), std::nullopt, false,
         [](const MainWindow& f) { EXPECT_EQ(control<QLabel>(&f, "Label_Serial_number")->text(), "ABCDE"); }},
        {"serial ends at a zero", withText(23, 8, std::string_view("AB\0CD", 5)), std::nullopt, false,
         [](const MainWindow& f) { EXPECT_EQ(control<QLabel>(&f, "Label_Serial_number")->text(), "AB"); }},
        {"serial is plain text", withText(23, 8, "<b>x</b>"), std::nullopt, false,
         [](const MainWindow& f) {
             // The markup appears literally because the label is set to plain text rather than
             // rich text.
             EXPECT_EQ(control<QLabel>(&f, "Label_Serial_number")->text(), "<b>x</b>");
             EXPECT_EQ(control<QLabel>(&f, "Label_Serial_number")->textFormat(), Qt::PlainText);
         }},
    };
    // Every case gets its own harness, so one case's report cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dispatch h;
        h.answer(c.report);
        c.check(*h.form);
        // Nobody asked for it: it is shown, and it sends nothing.
        EXPECT_TRUE(h.unit->writes.empty());
        EXPECT_TRUE(h.clock.pauses.empty());
        // This checks the chain table itself: a report delivered alone sends nothing, yet the
        // table says which request would follow its code. Serial 23 and gateway 47 have no
        // successor.
        EXPECT_EQ(nextChainRequest(c.report.front()), c.next);
        // A pause is expected exactly when the code appears once in kReadChain. Serial 23 is not
        // in the chain, so its cases expect no pause.
        EXPECT_EQ(std::ranges::count(kReadChain, c.report.front()) == 1, c.pause);
    }
}

// Each truncated report is delivered raw, not padded by withText, so its size is exactly as
// written. Every control, the record, writes and pauses must all stay unchanged.
TEST(Dispatcher, AReportTooShortForItsValueIsAsIfItNeverCame)
{
    const Bytes cases[] = {
        {5},                       // byte code without its byte
        {15, 1},                   // character code without its character
        {29, 0},                   // threshold without payload
        {10, 4, 192, 168, 4},      // address of three octets
        {47, 4},                   // gateway without octets
        {33, 3, 0, 0x15},          // duration of two bytes
        {31},                      // duration without length
        {38, 3, 1, 2},             // filter timer of two bytes
        {34},                      // link state without its byte
        {23, 5, 'A', 'B', 'C'},    // serial whose length byte runs past the report
        {23},                      // serial without length byte
    };
    for (const Bytes& report : cases) {
        SCOPED_TRACE(testing::PrintToString(report));
        Dispatch h;
        // A known serial is shown first, so a partial serial report that did take effect would
        // visibly overwrite "SN1".
        h.answer({ParamSerialNumber, 3, 'S', 'N', '1'});
        const QStringList before = snapshot(*h.form);
        // The record is copied by value, so the later equality compares it against the state
        // before the bad report.
        const SettingsRecord record = h.form->session().record();
        h.answer(report);
        EXPECT_EQ(snapshot(*h.form), before);
        EXPECT_EQ(h.form->session().record(), record);
        EXPECT_TRUE(h.unit->writes.empty());
        EXPECT_TRUE(h.clock.pauses.empty());
    }
}

TEST(Dispatcher, ReportsOfOtherUnitsAndUnknownCodesChangeNothing)
{
    Dispatch h;
    // A second unit is plugged so that two units are listed while the first stays selected. Its
    // reports are then delivered as those of a listed but unselected device.
    auto& other = h.controller.plug(0x0483, 0x5750, "Calyx DUO");
    h.controller.raiseChange();
    ASSERT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->count(), 2);
    // Writes are cleared again, so the final check covers only what the reports caused.
    h.unit->writes.clear();
    HidDevice* listedNotSelected = &other;

    const QStringList before = snapshot(*h.form);
    const SettingsRecord record = h.form->session().record();
    // These reports from the unselected unit include serial, address and threshold values that
    // would change the window if they came from the selected unit.
    for (const Bytes& report : {Bytes{5, 1, 0}, Bytes{12, 1, 1}, Bytes{10, 4, 1, 2, 3, 4}, Bytes{29, 1, 40},
                                withText(23, 4, "XXXX"), Bytes{34, 1, 1}, Bytes{41, 1, 1}, Bytes{38, 3, 0, 0, 60}})
        h.answer(report, listedNotSelected);
    // Codes 2, 16 and 99 and an empty report from the selected unit are not dispatched to
    // anything.
    for (const Bytes& report : {Bytes{2, 1, 0}, Bytes{16, 1, 5}, Bytes{99, 4, 1, 2, 3, 4}, Bytes{}})
        h.answer(report);
    EXPECT_EQ(snapshot(*h.form), before);
    EXPECT_EQ(h.form->session().record(), record);
    EXPECT_TRUE(h.unit->writes.empty());
    EXPECT_TRUE(other.writes.empty());
    EXPECT_TRUE(h.clock.pauses.empty());
}

// The role byte, the connection byte and the network name are delivered in that order. The
// starting radios are preset so each case shows which radios the reports move and which they leave
// alone.
TEST(Dispatcher, RoleConnectionAndNetworkNameChooseTheRadios)
{
    struct Case {
        bool startMaster, startWithoutRouter;
        std::uint8_t mode, connection;
        const char* name;
        bool master, withoutRouter;
    };
    const Case cases[] = {
        {false, false, 1, 2, "HomeNet", true, true},      // master takes the connection byte
        {true, true, 1, 1, "Lumaflow_1", true, false},    // ...and ignores the name
        {true, true, 1, 3, "HomeNet", true, true},        // unknown connection byte: nothing
        {true, false, 0, 2, "Lumaflow_1", false, true},   // slave ignores the byte, the name decides
        {true, true, 0, 1, "HomeNet", false, false},
        {true, true, 0, 1, "lumaflow_1", false, false},   // the prefix is case-sensitive
        {true, true, 0, 1, "Lumaflo", false, false},
        {false, false, 0, 1, "Lumaflow", false, true},
        {false, false, 7, 2, "Lumaflow", false, false},   // unknown role: nothing follows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << "/" << int{c.connection} << "/" << c.name);
        Dispatch h;
        // The radios are set by hand first. Where the reports choose nothing, the expected radios
        // equal these starting values.
        const WindowControls ui(&*h.form);
        (c.startMaster ? ui.RadioButton_master : ui.RadioButton_slave)->setChecked(true);
        (c.startWithoutRouter ? ui.RadioButton_without_router : ui.RadioButton_with_router)->setChecked(true);
        h.answer({ParamDeviceMode, 1, c.mode});
        h.answer({ParamConnectionType, 1, c.connection});
        h.answer(withText(ParamWifiName, static_cast<std::uint8_t>(std::strlen(c.name)), c.name));
        EXPECT_EQ(ui.RadioButton_master->isChecked(), c.master);
        EXPECT_EQ(ui.RadioButton_slave->isChecked(), !c.master);
        EXPECT_EQ(ui.RadioButton_without_router->isChecked(), c.withoutRouter);
        EXPECT_EQ(ui.RadioButton_with_router->isChecked(), !c.withoutRouter);
        // Applies the same layout check the read-chain test uses for the four role and connection
        // combinations.
        expectWifiLayout(*h.form, c.master, c.withoutRouter);
        // The record keeps the raw role and connection bytes even when they are unknown, such as 7
        // and 3.
        EXPECT_EQ(h.form->session().record().DeviceMode, c.mode);
        EXPECT_EQ(h.form->session().record().ConnectionType, c.connection);
    }
}

// Role 1 with connection 1 gives the master-with-router layout, in which the security list is
// hidden. The security value still decides whether the password field is enabled.
TEST(Dispatcher, OpenSecurityReadInARouterModeDisablesTheHiddenPassword)
{
    Dispatch h;
    h.answer({ParamDeviceMode, 1, 1});
    h.answer({ParamConnectionType, 1, 1});
    ASSERT_TRUE(control<QLineEdit>(&*h.form, "Edit_Password")->isEnabled());
    h.answer({ParamWifiSecurity, 1, '0'});
    EXPECT_TRUE(control<QComboBox>(&*h.form, "ComboBox_Security_WI_FI")->isHidden());
    EXPECT_FALSE(control<QLineEdit>(&*h.form, "Edit_Password")->isEnabled());
    // '4' enables the password again, so the field follows each security report and does not stay
    // disabled.
    h.answer({ParamWifiSecurity, 1, '4'});
    EXPECT_TRUE(control<QLineEdit>(&*h.form, "Edit_Password")->isEnabled());

    // A value outside the list keeps the entry and still runs the list's rule, here after the
    // router layout has enabled the password of an open security.
    h.answer({ParamWifiSecurity, 1, '0'});
    // Switching to without-router and back re-applies the router layout. That layout enables the
    // password even though Open is still selected, which sets up the next step.
    h.answer({ParamConnectionType, 1, 2});
    h.answer({ParamConnectionType, 1, 1});
    ASSERT_TRUE(control<QLineEdit>(&*h.form, "Edit_Password")->isEnabled());
    // '1' is not an entry in the list, so "Open" stays selected and its rule disables the password
    // again.
    h.answer({ParamWifiSecurity, 1, '1'});
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Security_WI_FI")->currentText(), "Open");
    EXPECT_FALSE(control<QLineEdit>(&*h.form, "Edit_Password")->isEnabled());
}

// A simulated unit read end to end, the poll kept out of the traffic.
struct ReadChain : SimHarness {
    ReadChain() {  }

    // Plugs a unit and waits for the window to settle, which must succeed. It then clears the
    // unit's received requests and the clock, so a test sees only what follows.
    sim::SimUnit& plugAndSelect(sim::Model model = sim::Model::Calyx)
    {
        auto& unit = plug(model);
        EXPECT_TRUE(settle());
        unit.clearReceived();
        clock.pauses.clear();
        return unit;
    }
};

TEST(ReadChain, RequestsTheTwentyTwoParametersInOrderAndNothingAfterTheGateway)
{
    ReadChain h;
    auto& unit = h.plug();
    ASSERT_TRUE(h.settle());
    // Plugging alone reads the serial, and that answer records no pause.
    EXPECT_TRUE(h.clock.pauses.empty()); // the serial answer is not part of the chain
    unit.clearReceived();

    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    // The button starts the chain: 22 requests in the table's order, each answer followed by one 1
    // ms pause. Nothing is sent after the gateway request.
    EXPECT_EQ(readRequests(unit.received()), readChain());
    EXPECT_EQ(unit.received().size(), 22u);
    EXPECT_EQ(h.clock.pauses, Pauses(22, kChainPause));
}

TEST(ReadChain, ASecondPressRunsASecondChainAfterTheFirst)
{
    ReadChain h;
    auto& unit = h.plugAndSelect();
    // Both clicks happen before settling, so the second press arrives while the first chain is
    // still running.
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    // One chain at a time: interleaved, each answer would be taken for the other chain's too.
    Bytes twice = readChain();
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(readRequests(unit.received()), twice);
    EXPECT_EQ(unit.received().size(), 44u);
}

TEST(ReadChain, AUnitThatStopsAnsweringStopsTheChain)
{
    ReadChain h;
    auto& unit = h.plugAndSelect();
    // Only the first three chain codes are answered, so the chain requests 5, 12, 6 and then 7.
    // With no answer to 7 it sends nothing more and reports no message to the user.
    unit.faults().answerOnly = {ParamDeviceMode, ParamConnectionType, ParamWifiName};
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(readRequests(unit.received()), (Bytes{5, 12, 6, 7}));
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

// Sets role, connection and name on the simulated unit and reads them in one chain. The radios and
// layout must come out as in the dispatcher table for the same bytes.
TEST(ReadChain, EachOfTheFourModesIsReadIntoItsLayout)
{
    struct Case {
        std::uint8_t mode, connection;
        const char* name;
        bool master, withoutRouter;
    };
    const Case cases[] = {
        {1, 2, "Lumaflow_0A1B2C", true, true},
        {1, 1, "HomeNet", true, false},
        {0, 1, "Lumaflow_0A1B2C", false, true},
        {0, 2, "HomeNet", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadChain h;
        auto& unit = h.plugAndSelect();
        // Role and connection are stored as single raw bytes, matching the one-byte reports the
        // chain reads back.
        unit.setValue(ParamDeviceMode, std::string(1, static_cast<char>(c.mode)));
        unit.setValue(ParamConnectionType, std::string(1, static_cast<char>(c.connection)));
        unit.setValue(ParamWifiName, c.name);
        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(control<QRadioButton>(&*h.form, "RadioButton_master")->isChecked(), c.master);
        EXPECT_EQ(control<QRadioButton>(&*h.form, "RadioButton_without_router")->isChecked(), c.withoutRouter);
        expectWifiLayout(*h.form, c.master, c.withoutRouter);
        EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), c.name);
    }
}

// Every parameter is set on a simulated CalyxDuo unit, then read in one chain. The test checks
// that each value reaches both the record and its control.
TEST(ReadChain, EveryValueOfTheUnitReachesRecordAndWindow)
{
    ReadChain h;
    auto& unit = h.plugAndSelect(sim::Model::CalyxDuo);
    const auto byte = [](int v) { return std::string(1, static_cast<char>(v)); };
    // 0xE9 is a non-ASCII byte, so this checks that the password passes through Latin-1 unchanged.
    unit.setValue(ParamWifiPassword, "geheim\xE9");
    // Slave number 4 is shown as "5", because the list is shown one-based, as 31 shows "32" in the
    // dispatcher cases.
    unit.setValue(ParamSlaveNumber, byte(4));
    unit.setValue(ParamSlaveIpMode, byte(0));
    unit.setValue(ParamSlaveAddress, std::string("\x0A\x00\x00\x07", 4));
    unit.setValue(ParamMasterAddress, std::string("\x0A\x00\x00\x01", 4));
    unit.setValue(ParamGatewayAddress, std::string("\x0A\x00\x00\xFE", 4));
    unit.setValue(ParamWifiChannel, byte(6));
    // The character '0', not the byte 0, is what selects Open in the security list.
    unit.setValue(ParamWifiSecurity, "0");
    unit.setValue(ParamAllowOff, byte(0));
    unit.setValue(ParamFanDirection, byte(1));
    unit.setValue(ParamHumiditySensor, byte(0));
    unit.setValue(ParamRelaySensor, byte(1));
    unit.setValue(ParamVoltageSensor, byte(0));
    unit.setValue(ParamHumidityThreshold, byte(45));
    unit.setValue(ParamVoltageThreshold, byte(100));
    // 0x001518 is 5400 s, which shows as 01:30.
    unit.setValue(ParamTurnOffTimer, std::string("\x00\x15\x18", 3));
    // 0x015F90 is 90000 s. Dropping the full day of 86400 s leaves 3600 s, which shows as 01:00.
    unit.setValue(ParamNightTimer, std::string("\x01\x5F\x90", 3));
    // 0x00A8C0 is 43200 s.
    unit.setValue(ParamPartyTimer, std::string("\x00\xA8\xC0", 3)); // 12 h
    unit.setValue(ParamHumidityScenario, byte(0));

    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());

    const WindowControls ui(&*h.form);
    const SettingsRecord& r = h.form->session().record();
    // Role and connection are not set above, so these two values come from what the simulated unit
    // holds from the start.
    EXPECT_EQ(r.DeviceMode, 1);
    EXPECT_EQ(r.ConnectionType, 2);
    EXPECT_EQ(r.WifiPassword, "geheim\xE9");
    EXPECT_EQ(ui.Edit_Password->text(), QString::fromLatin1("geheim\xE9"));
    EXPECT_FALSE(ui.Edit_Password->isEnabled()); // open own network
    EXPECT_EQ(ui.ComboBox_Number_Slave->currentText(), "5");
    EXPECT_EQ(ui.ComboBox_IP_Slave->currentText(), "Static");
    EXPECT_TRUE(ui.JvIPAddress_IP_Slave->isEnabled());
    EXPECT_EQ(ui.JvIPAddress_IP_Slave->text(), "10.0.0.7");
    EXPECT_EQ(ui.JvIPAddress_IP_Master->text(), "10.0.0.1");
    EXPECT_EQ(ui.JvGateway->text(), "10.0.0.254");
    EXPECT_EQ(r.GatewayAddress, std::string("\x0A\x00\x00\xFE", 4));
    EXPECT_EQ(ui.ComboBox_Wi_Fi_channel->currentText(), "6");
    EXPECT_EQ(ui.ComboBox_Security_WI_FI->currentText(), "Open");
    // The record stores the security as the raw character '0', not as a list index.
    EXPECT_EQ(r.WifiSecurity, '0');
    EXPECT_FALSE(ui.CheckBox_Available_OFF_device->isChecked());
    EXPECT_TRUE(ui.RadioButton_Exhaust->isChecked());
    EXPECT_FALSE(ui.CheckBox_Humidity_sensor->isChecked());
    EXPECT_TRUE(ui.CheckBox_External_sensor1->isChecked());
    EXPECT_FALSE(ui.CheckBox_External_sensor2->isChecked());
    // 45 is a multiple of 5 within 40..80, so it is shown unchanged.
    EXPECT_EQ(ui.Label_Humidity_sensor->text(), "45 %RH");
    EXPECT_EQ(ui.Label_External_sensor2->text(), "100 %");
    EXPECT_EQ(r.VoltageThreshold, 100);
    EXPECT_EQ(ui.JvTimeEdit_Timer_after_reacting_any_sensor->text(), "01:30");
    EXPECT_EQ(ui.JvTimeEdit_Timer_night_mode->text(), "01:00");
    EXPECT_EQ(ui.JvTimeEdit_Timer_party_mode->text(), "12:00");
    // Humidity scenario 0 selects the Supply_Exhaust_DUO radio, matching the dispatcher case for
    // code 43.
    EXPECT_TRUE(ui.RadioButton_Supply_Exhaust_DUO->isChecked());
    EXPECT_EQ(r.HumidityScenario, 0);
}

} // namespace
} // namespace kavlo::test
