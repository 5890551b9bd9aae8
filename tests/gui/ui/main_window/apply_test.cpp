// The two "Apply/Save" buttons, checked against what a simulated unit received.
#include "support/window_controls.h"
#include "gui/ui/main_window/unit_wire.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTime>

namespace kavlo::test {
namespace {

// Passes the four octets to bytes, so an address such as ip(10, 0, 0, 1) is the same four raw
// bytes that frames and the simulated unit's values hold, not dotted text.
std::string ip(int a, int b, int c, int d)
{
    return bytes({a, b, c, d});
}

// One field per value of the Wi-Fi write batch, in the order wifiApply sends them; the case tables
// build it by aggregate initialisation, so reordering members silently shifts every expected
// value.
struct WifiBatch {
    int slaveNumber = 0;
    int slaveIpMode = 0;
    std::string slaveAddress;
    int deviceMode = 0;
    int connectionType = 0;
    std::string name;
    std::string password;
    std::string masterAddress;
    int channel = 0;
    int security = 0;
    std::string gateway;
};

// The write batch and the module restart, as the unit must see them, then the first request of the
// read back.
std::vector<Step> wifiApply(const WifiBatch& b)
{
    // The batch is bracketed by write mode 1 and write mode 0, and the module restart follows with
    // pauses of 100 and 250, so comparing steps also fixes the timing. Leaving out the two pauses
    // gives sixteen steps, the frame count the other tests expect; the name is the seventh of them
    // (index 6) and the password the eighth.
    return {
        byteFrame(ParamWriteMode, 1),
        byteFrame(ParamSlaveNumber, b.slaveNumber),
        byteFrame(ParamSlaveIpMode, b.slaveIpMode),
        frame(ParamSlaveAddress, b.slaveAddress),
        byteFrame(ParamDeviceMode, b.deviceMode),
        byteFrame(ParamConnectionType, b.connectionType),
        frame(ParamWifiName, b.name),
        frame(ParamWifiPassword, b.password),
        frame(ParamMasterAddress, b.masterAddress),
        byteFrame(ParamWifiChannel, b.channel),
        byteFrame(ParamWifiSecurity, b.security),
        frame(ParamGatewayAddress, b.gateway),
        byteFrame(ParamWriteMode, 0),
        pauseStep(100),
        byteFrame(ParamWifiModule, 0),
        pauseStep(250),
        byteFrame(ParamWifiModule, 1),
        readRequest(ParamDeviceMode),
    };
}

// Compares the whole step list for each of the four role and router combinations. The window is
// never read from the unit here, so the record it starts from is the empty one.
TEST(WindowWifiApply, EachBranchRightAfterStartUp)
{
    // The record is still all zeros: what a branch does not take from the window goes out as
    // zero, and the slave address as an empty payload.
    struct Case {
        const char* label;
        bool master;
        bool withRouter;
        WifiBatch expected;
    };
    // These are the values the expected batches take from the filled tab. Router branches send the
    // entered master address 10.0.0.2. Both no-router branches send ownNetwork instead.
    const std::string attic = "Attic";
    const std::string password = "pass1234";
    const std::string gateway = ip(10, 0, 0, 1);
    const std::string ownNetwork = ip(192, 168, 4, 1);
    // Slave number, IP mode, slave address, mode, connection, name, password, master, channel,
    // security, gateway.
    const Case cases[] = {
        {"master, router", true, true,
         {0, 0, "", 1, 1, attic, password, ip(10, 0, 0, 2), 0, 0, gateway}},
        {"master, no router", true, false,
         {0, 0, "", 1, 2, attic, password, ownNetwork, 5, '2', gateway}},
        {"slave, router", false, true,
         {6, 0, ip(10, 0, 0, 3), 0, 1, attic, password, ip(10, 0, 0, 2), 0, 0, gateway}},
        {"slave, no router", false, false,
         {6, 1, ip(10, 0, 0, 3), 0, 1, attic, password, ownNetwork, 0, 0, gateway}},
    };
    // Only the master without a router sends channel 5, security '2' and connection type 2. The
    // slave without a router keeps connection type 1 but switches the slave IP mode to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh harness per case, so no case starts from a record or unit state left by another.
        UnitHarness h;
        chooseMode(*h.form, c.master, c.withRouter);
        fillWifiTab(*h.form);
        // Drops whatever setting up the window put on the wire, so steps() holds only what the
        // click sent.
        h.wire.reset();
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        EXPECT_EQ(h.wire.steps(), wifiApply(c.expected));
        // A valid batch produces no message; the unit then holds the new name, has its module back
        // on and has left write mode, as the last frames of the batch require.
        EXPECT_TRUE(h.notifier.messages.isEmpty());
        EXPECT_EQ(h.unit.value(ParamWifiName), "Attic");
        EXPECT_TRUE(h.unit.wifiModuleOn());
        EXPECT_EQ(h.unit.writeMode(), 0);
    }
}

// Shows which checks apply to which form. The name must be 1 to 32 bytes except for a master
// without a router. The password length is checked only for a master without a router on a
// security other than index 0. Control characters are refused in every form.
TEST(WindowWifiApply, ChecksByRoleAndConnection)
{
    struct Case {
        const char* label;
        bool master;
        bool withRouter;
        const char* name;
        const char* password;
        int securityIndex;
        const char* message; // nullptr: accepted
    };
    // The messages are compared verbatim, so any change to the window's wording has to be made
    // here too.
    const char* const kName = "The length of name of Wi-Fi must be 1 - 32 bytes (letters outside A-Z take 2 to 4 bytes each)";
    const char* const kPassword = "The length of password must be 8 - 60 characters within 60 bytes (letters outside A-Z take 2 to 4 bytes each)";
    const char* const kControl =
        "The Wi-Fi network name and password cannot hold control characters (a line end, a tab, ESC, ...).";
    const Case cases[] = {
        {"master, router, no name", true, true, "", "12345678", 3, kName},
        {"master, router, any password", true, true, "Net", "", 3, nullptr},
        {"master, no router, short password", true, false, "Net", "1234567", 3, kPassword},
        {"master, no router, no name", true, false, "", "12345678", 3, nullptr},
        {"master, no router, open, short password", true, false, "Net", "abc", 0, nullptr},
        {"master, no router, open, no password", true, false, "Net", "", 0, nullptr},
        {"slave, router, no name", false, true, "", "12345678", 3, kName},
        {"slave, no router, no name, short password", false, false, "", "1", 3, kName},
        {"slave, no router, short password", false, false, "Net", "1", 3, nullptr},
        {"master, router, a tab in the name", true, true, "Net\tHouse", "", 3, kControl},
        {"master, no router, a line end in the password", true, false, "Net", "12345678\n", 3, kControl},
        {"slave, router, ESC in the password", false, true, "Net", "\x1b[2J", 3, kControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        chooseMode(*h.form, c.master, c.withRouter);
        // The name box is editable, so the text is set as edit text rather than picked from the
        // list; the case texts are ASCII, so fromLatin1 gives the same characters.
        control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->setEditText(QString::fromLatin1(c.name));
        control<QLineEdit>(&*h.form, "Edit_Password")->setText(QString::fromLatin1(c.password));
        // Index 0 is the one the "open" cases use; with it a master without a router accepts a
        // three-letter or an empty password.
        control<QComboBox>(&*h.form, "ComboBox_Security_WI_FI")->setCurrentIndex(c.securityIndex);
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();

        const auto frames = h.wire.frames();
        // A refusal shows exactly one message and sends nothing; for the slave with neither name
        // nor a valid password, only the name message appears.
        if (c.message) {
            EXPECT_EQ(h.notifier.messages, QStringList{QString::fromLatin1(c.message)});
            EXPECT_TRUE(frames.empty());
            // A refused click leaves the session as it was.
            EXPECT_EQ(h.form->session().record(), SettingsRecord{});
        } else {
            EXPECT_TRUE(h.notifier.messages.isEmpty());
            // ASSERT rather than EXPECT, so the indexing below never reads past a short batch.
            ASSERT_EQ(frames.size(), 16u);
            // Index 6 is the name and 7 the password, as in wifiApply.
            EXPECT_EQ(frames[6], frame(ParamWifiName, c.name));
            EXPECT_EQ(frames[7], frame(ParamWifiPassword, c.password));
            EXPECT_EQ(h.form->session().record().DeviceMode, c.master ? 1 : 0);
            EXPECT_EQ(h.form->session().record().WifiName, c.name);
            EXPECT_EQ(h.form->session().record().WifiPassword, c.password);
            EXPECT_EQ(h.form->session().record().GatewayAddress, ip(192, 168, 0, 1));
        }
    }
}

// The unit reports slave values, and the read must make the window show a master; otherwise the
// loop below would not test the master branch.
TEST(WindowWifiApply, MasterSendsBackTheSlaveValuesLastRead)
{
    UnitHarness h;
    h.unit.setValue(ParamSlaveNumber, bytes({5}));
    h.unit.setValue(ParamSlaveIpMode, bytes({0}));
    h.unit.setValue(ParamSlaveAddress, ip(192, 168, 4, 77));
    h.readUnit();
    ASSERT_TRUE(control<QRadioButton>(&*h.form, "RadioButton_master")->isChecked());

    // Both master branches are checked on one harness, so the second pass also shows that an apply
    // and its read back leave the last-read slave values in place.
    for (bool withRouter : {false, true}) {
        SCOPED_TRACE(withRouter ? "with router" : "without router");
        // Slave settings changed in the window do not count while the unit is a master.
        control<QComboBox>(&*h.form, "ComboBox_Number_Slave")->setCurrentIndex(20);
        control<QComboBox>(&*h.form, "ComboBox_IP_Slave")->setCurrentIndex(0);
        control<Ipv4AddressEdit>(&*h.form, "JvIPAddress_IP_Slave")->setText(QStringLiteral("10.9.9.9"));
        // The role is chosen after the slave fields are changed, so those edits are still in the
        // window when the click comes.
        chooseMode(*h.form, true, withRouter);
        h.wire.reset();
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        const auto frames = h.wire.frames();
        ASSERT_EQ(frames.size(), 16u);
        EXPECT_EQ(frames[1], byteFrame(ParamSlaveNumber, 5));
        EXPECT_EQ(frames[2], byteFrame(ParamSlaveIpMode, 0));
        EXPECT_EQ(frames[3], frame(ParamSlaveAddress, ip(192, 168, 4, 77)));
        // Lets the read back that the apply started finish before the next pass resets the wire.
        ASSERT_TRUE(h.settle());
    }
}

TEST(WindowWifiApply, ListsWithoutAValueNameTheSettingAndSendNothing)
{
    // The unit reports a channel or slave number the lists do not hold, so they show no value.
    struct Case {
        const char* label;
        std::uint8_t code;
        int reported;
        bool master;
        const char* message;
    };
    const Case cases[] = {
        {"channel 14", ParamWifiChannel, 14, true, "Please choose a value for: Wi-Fi channel"},
        {"slave number 40", ParamSlaveNumber, 39, false, "Please choose a value for: SLAVE number"},
    };
    // Each case reads the odd value from the unit first, so the list is left with no current value
    // when the click comes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        h.unit.setValue(c.code, bytes({c.reported}));
        h.unit.setValue(ParamConnectionType, bytes({1})); // so that a stored connection type shows
        h.readUnit();
        chooseMode(*h.form, c.master, false);
        // An empty name would also fail the slave check: still one message.
        control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->setEditText(QString());
        // The record after the read, not the empty one; the refusal must leave it exactly as it
        // was.
        const SettingsRecord before = h.form->session().record();
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();

        // Only the missing-value message is expected, naming the setting by its label.
        EXPECT_EQ(h.notifier.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(h.wire.frames().empty());
        EXPECT_EQ(h.form->session().record(), before);
    }
}

// Writing back the values just read must leave every Wi-Fi value on the unit byte for byte as it
// was, for factory settings and for a full set of slave settings.
TEST(WindowWifiApply, AppliedSettingsReadBackUnchanged)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::uint8_t, std::string>> unitValues;
    };
    const Case cases[] = {
        {"factory master without router", {}},
        {"slave with router, static address",
         {{ParamDeviceMode, bytes({0})},
          {ParamConnectionType, bytes({1})},
          {ParamWifiName, "HomeNet"},
          {ParamWifiPassword, "secret-word"},
          {ParamSlaveNumber, bytes({31})},
          {ParamSlaveIpMode, bytes({0})},
          {ParamSlaveAddress, ip(192, 168, 1, 50)},
          {ParamMasterAddress, ip(192, 168, 1, 20)},
          {ParamWifiChannel, bytes({1})},
          {ParamWifiSecurity, bytes({'2'})},
          {ParamGatewayAddress, ip(192, 168, 1, 1)}}},
    };
    // The eleven values that the Wi-Fi batch writes, the same set as the fields of WifiBatch.
    const std::uint8_t wifiCodes[] = {ParamDeviceMode,    ParamConnectionType, ParamWifiName,
                                      ParamWifiPassword,  ParamSlaveNumber,    ParamSlaveIpMode,
                                      ParamSlaveAddress,  ParamMasterAddress,  ParamWifiChannel,
                                      ParamWifiSecurity,  ParamGatewayAddress};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        for (const auto& [code, value] : c.unitValues)
            h.unit.setValue(code, value);
        h.readUnit();
        // Raw unit values, taken after the read but before the apply, as the reference for the
        // comparison below.
        std::vector<std::string> before;
        for (std::uint8_t code : wifiCodes)
            before.push_back(h.unit.value(code));

        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        EXPECT_TRUE(h.notifier.messages.isEmpty());
        EXPECT_EQ(h.wire.frames().size(), 16u);
        for (std::size_t i = 0; i < std::size(wifiCodes); ++i)
            EXPECT_EQ(h.unit.value(wifiCodes[i]), before[i]) << "code " << int(wifiCodes[i]);

        // A second read must yield the same record that the apply left, so the apply stored
        // nothing that differs from what the unit then reports.
        const SettingsRecord applied = h.form->session().record();
        h.readUnit();
        EXPECT_EQ(h.form->session().record(), applied);
    }
}

// The write batch, then the first request of the read back.
std::vector<Step> fanApply(int allowOff, int direction, int humidity, int relay, int voltage, int humidityThreshold,
                           int voltageThreshold, std::string turnOff, std::string night, std::string party,
                           int scenario)
{
    return {
        byteFrame(ParamWriteMode, 1),
        byteFrame(ParamAllowOff, allowOff),
        byteFrame(ParamFanDirection, direction),
        byteFrame(ParamHumiditySensor, humidity),
        byteFrame(ParamRelaySensor, relay),
        byteFrame(ParamVoltageSensor, voltage),
        byteFrame(ParamHumidityThreshold, humidityThreshold),
        byteFrame(ParamVoltageThreshold, voltageThreshold),
        frame(ParamTurnOffTimer, std::move(turnOff)),
        frame(ParamNightTimer, std::move(night)),
        frame(ParamPartyTimer, std::move(party)),
        byteFrame(ParamHumidityScenario, scenario),
        byteFrame(ParamWriteMode, 0),
        readRequest(ParamDeviceMode),
    };
}

// No read and no edits: the batch holds the window's values as it opens, and both models send all
// fourteen frames.
TEST(WindowFanApply, TheWindowAsItOpensOnBothModels)
{
    // Each model gets every parameter, its own panel's and the other model's.
    for (sim::Model model : {sim::Model::Calyx, sim::Model::CalyxDuo}) {
        SCOPED_TRACE(model == sim::Model::Calyx ? "Calyx" : "Calyx DUO");
        UnitHarness h(model);
        control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();
        // A timer that is never set goes out as three zero bytes.
        const std::string zero = bytes({0, 0, 0});
        EXPECT_EQ(h.wire.steps(), fanApply(1, 0, 1, 1, 1, 70, 50, zero, zero, zero, 1));
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

// The expected batch traces each edit. The cleared checkboxes turn allow-off, the humidity sensor
// and the voltage sensor to 0. Exhaust gives direction 1. The DUO supply-exhaust button gives
// scenario 0. The sliders go out scaled by five: 8 as 40 and 20 as 100.
TEST(WindowFanApply, ChangedControlsAndTimers)
{
    UnitHarness h(sim::Model::CalyxDuo);
    h.readUnit();
    const WindowControls ui(&*h.form);
    ui.CheckBox_Available_OFF_device->setChecked(false);
    ui.RadioButton_Exhaust->setChecked(true);
    ui.CheckBox_Humidity_sensor->setChecked(false);
    ui.CheckBox_External_sensor2->setChecked(false);
    ui.TrackBar_Humidity_sensor->setValue(8);
    ui.TrackBar_External_sensor2->setValue(20);
    ui.JvTimeEdit_Timer_after_reacting_any_sensor->setTime(QTime(1, 30));
    ui.JvTimeEdit_Timer_night_mode->setTime(QTime(23, 59));
    ui.JvTimeEdit_Timer_party_mode->setTime(QTime(12, 0));
    ui.RadioButton_Supply_Exhaust_DUO->setChecked(true);
    control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();

    EXPECT_EQ(h.wire.steps(), fanApply(0, 1, 0, 1, 0, 40, 100, bytes({0x00, 0x15, 0x18}), bytes({0x01, 0x51, 0x44}),
                                       bytes({0x00, 0xA8, 0xC0}), 0));
    // The thresholds in the record are the unit's, until it reports others.
    EXPECT_EQ(h.form->session().record().HumidityThreshold, 70);
    EXPECT_EQ(h.form->session().record().VoltageThreshold, 50);
    // Unlike the thresholds, direction and scenario are in the record straight after the click.
    EXPECT_EQ(h.form->session().record().FanDirection, 1);
    EXPECT_EQ(h.form->session().record().HumidityScenario, 0);

    // Read back, the window shows what was applied.
    h.readUnit();
    EXPECT_FALSE(ui.CheckBox_Available_OFF_device->isChecked());
    EXPECT_TRUE(ui.RadioButton_Exhaust->isChecked());
    EXPECT_EQ(ui.TrackBar_Humidity_sensor->value(), 8);
    EXPECT_EQ(ui.TrackBar_External_sensor2->value(), 20);
    // The timers come back in the window as two-digit hours and minutes.
    EXPECT_EQ(ui.JvTimeEdit_Timer_after_reacting_any_sensor->text(), QStringLiteral("01:30"));
    EXPECT_EQ(ui.JvTimeEdit_Timer_night_mode->text(), QStringLiteral("23:59"));
    EXPECT_EQ(ui.JvTimeEdit_Timer_party_mode->text(), QStringLiteral("12:00"));
    EXPECT_TRUE(ui.RadioButton_Supply_Exhaust_DUO->isChecked());
    EXPECT_EQ(h.form->session().record().HumidityThreshold, 40);
    EXPECT_EQ(h.form->session().record().VoltageThreshold, 100);
}

// The time is set to 01:30 as in ChangedControlsAndTimers, and the frame must carry the same three
// bytes.
TEST(WindowFanApply, TimesWrittenInNativeDigitsStillGoOut)
{
    // Under such a system locale the fields show 01:30 as Arabic-Indic digits.
    UnitHarness h;
    const WindowControls ui(&*h.form);
    ui.JvTimeEdit_Timer_after_reacting_any_sensor->setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    ui.JvTimeEdit_Timer_after_reacting_any_sensor->setTime(QTime(1, 30));
    // Guards the premise: if the locale left the text as "01:30", the test would prove nothing.
    ASSERT_NE(ui.JvTimeEdit_Timer_after_reacting_any_sensor->text(), QStringLiteral("01:30"));
    control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();

    EXPECT_TRUE(h.notifier.messages.isEmpty());
    const auto frames = h.wire.frames();
    // Fourteen frames as in fanApply; index 8 is the turn-off timer.
    ASSERT_EQ(frames.size(), 14u);
    EXPECT_EQ(frames[8], frame(ParamTurnOffTimer, bytes({0x00, 0x15, 0x18})));
}

// Each case breaks one timer field and expects the apply to stop with that timer's name before
// anything is written.
TEST(WindowFanApply, AnUnreadableTimeFieldSendsNothing)
{
    struct Case {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"JvTimeEdit_Timer_after_reacting_any_sensor", "Please choose a value for: Turn-off delay timer"},
        {"JvTimeEdit_Timer_night_mode", "Please choose a value for: Night mode timer"},
        {"JvTimeEdit_Timer_party_mode", "Please choose a value for: Party mode timer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        UnitHarness h;
        // find returns null for an unknown name; the ASSERT stops the case before it dereferences.
        auto* timeField = h.find<QTimeEdit>(c.field);
        ASSERT_NE(timeField, nullptr);
        // A digit deleted while editing leaves text that no longer reads as hours and minutes.
        timeField->setTime(QTime(1, 30));
        // Position 2 is just after "01", so the backspace removes the 1 and leaves "0:30", as the
        // ASSERT confirms.
        timeField->findChild<QLineEdit*>()->setCursorPosition(2);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(timeField, &press);
        ASSERT_EQ(timeField->text(), QStringLiteral("0:30"));
        control<QCheckBox>(&*h.form, "CheckBox_Available_OFF_device")->setChecked(false);
        control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();

        EXPECT_EQ(h.notifier.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(h.wire.frames().empty());
        // The unit never saw write mode 1, so no half-written batch is left behind.
        EXPECT_EQ(h.unit.writeMode(), -1) << "the unit must not be left in write mode";
        EXPECT_EQ(h.form->session().record(), SettingsRecord{}) << "a refused click leaves the session as it was";
    }
}

// Names and passwords travel as the bytes a router uses: what the user types goes out as UTF-8,
// and a text the unit holds in another encoding goes back as it came unless the user edits it.
TEST(WifiApply, NamesAndPasswordsKeepTheirBytes)
{
    // A name held as UTF-8 bytes, passed to the window through fromStdString, which reads it as
    // UTF-8.
    const std::string koeln = "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC";
    {
        UnitHarness h;
        // A single zero byte for the device mode, the value the slave cases write, so the unit
        // reads as a slave.
        h.unit.setValue(ParamDeviceMode, std::string(1, '\0'));
        h.readUnit();
        control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->setEditText(QString::fromStdString(koeln));
        control<QLineEdit>(&*h.form, "Edit_Password")->setText(QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd"));
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        // Waits for the write and its read back, so the unit's stored values below are final.
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(h.unit.value(ParamWifiName), koeln);
        EXPECT_EQ(h.unit.value(ParamWifiPassword), "p\xC3\xA4ssw\xC3\xB6rd");

        // Clearing the field before the read means the name can only reappear if the read decodes
        // the unit's bytes back to the same text.
        control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->setEditText(QString());
        h.readUnit();
        EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), QString::fromStdString(koeln));
    }
    {
        UnitHarness h;
        h.unit.setValue(ParamDeviceMode, std::string(1, '\0'));
        // Bytes that are not valid UTF-8; the window shows them as Latin-1 characters.
        h.unit.setValue(ParamWifiName, "Caf\xE9");
        h.unit.setValue(ParamWifiPassword, "\xE6\xF8\xE5-secret");
        h.readUnit();
        EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), QString::fromLatin1("Caf\xE9"));
        // Applied without editing: the unit must get back the very bytes it reported, not a UTF-8
        // re-encoding of what the window shows.
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(h.unit.value(ParamWifiName), "Caf\xE9");
        EXPECT_EQ(h.unit.value(ParamWifiPassword), "\xE6\xF8\xE5-secret");
    }
}

// An apply to a unit whose settings the window has not received asks first, and names what the
// tab writes without showing it; a form the unit cannot take is told before anything is asked.
TEST(WindowApplyToAnUnreadUnit, AsksFirstAndNamesWhatTheTabDoesNotShow)
{
    // The newlines make the match a whole line of the question, not a part of a longer label.
    const QString gateway = QStringLiteral("\nDefault Gateway\n");
    {
        SCOPED_TRACE("slave with router, answered No");
        UnitHarness h;
        chooseMode(*h.form, false, true);
        fillWifiTab(*h.form);
        // The notifier answers No to the first question, so nothing may be written or shown on the
        // status line.
        h.notifier.answers = {false};
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        ASSERT_EQ(h.notifier.questions.size(), 1);
        const QString& question = h.notifier.questions[0];
        EXPECT_TRUE(question.startsWith(QStringLiteral("This unit's settings have not been received")));
        EXPECT_TRUE(question.contains(gateway)) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("\nWi-Fi channel\n"))) << question.toStdString();
        // For a slave with a router the master address is on the tab, so the question does not
        // list it.
        EXPECT_FALSE(question.contains(QStringLiteral("MASTER IP address"))) << "shown on the tab";
        EXPECT_TRUE(question.endsWith(QStringLiteral("Write the window's values to the unit?")));
        EXPECT_TRUE(h.wire.frames().empty());
        EXPECT_EQ(h.unit.writeMode(), -1);
        EXPECT_TRUE(WindowControls(&*h.form).Label_Status->text().isEmpty());
    }
    {
        SCOPED_TRACE("a name the unit cannot take");
        UnitHarness h;
        chooseMode(*h.form, false, true);
        // The tab is not filled, so the name is empty and the slave check fails. The message comes
        // and the question is never asked.
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        EXPECT_TRUE(h.notifier.questions.isEmpty());
        EXPECT_EQ(h.notifier.messages.size(), 1);
        EXPECT_TRUE(h.wire.frames().empty());
    }
    {
        SCOPED_TRACE("Fan tab, answered Yes, then received");
        UnitHarness h;
        // No answers are queued here, and the apply goes ahead: fourteen frames follow the one
        // question.
        control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();
        ASSERT_EQ(h.notifier.questions.size(), 1);
        // The Calyx has no humidity scenario: the apply writes it all the same.
        EXPECT_TRUE(h.notifier.questions[0].contains(QStringLiteral("\nHumidity control scenario\n")))
            << h.notifier.questions[0].toStdString();
        EXPECT_EQ(h.wire.frames().size(), 14u);
        ASSERT_TRUE(h.settle());
        // The read back has brought the unit's settings in: the next apply goes without a question.
        h.wire.reset();
        control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
        // Still one question in total: the read back counts as receiving the unit's settings, so
        // the Wi-Fi apply asks nothing and sends its sixteen frames.
        EXPECT_EQ(h.notifier.questions.size(), 1);
        EXPECT_EQ(h.wire.frames().size(), 16u);
    }
    {
        SCOPED_TRACE("received, then another unit selected");
        UnitHarness h;
        h.readUnit();
        control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();
        EXPECT_TRUE(h.notifier.questions.isEmpty());
        ASSERT_TRUE(h.settle());
        // A second unit is plugged in and picked from the device list; its settings have not been
        // read, so the next apply must ask again.
        h.plug();
        ASSERT_TRUE(h.settle());
        auto* devices = control<QComboBox>(&*h.form, "ComboBox_Choose_device");
        devices->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, the signal a user's choice raises, so it
        // is emitted by hand.
        emit devices->activated(1);
        ASSERT_TRUE(h.settle());
        control<QPushButton>(&*h.form, "Button_Apply_Save_Fan")->click();
        EXPECT_EQ(h.notifier.questions.size(), 1);
    }
}

// After an apply the window reads the unit back and says on its status line what it found.
TEST(WindowApplyReadBack, TheStatusLineSaysWhatTheUnitHolds)
{
    struct Case {
        const char* label;
        const char* button;
        std::function<void(sim::SimUnit&)> meanwhile; // what the unit does after the write
        const char* status;
    };
    const Case cases[] = {
        {"Wi-Fi as written", "Button_Apply_Save_Wi_Fi", {},
         "The Wi-Fi settings were written to the unit and read back unchanged."},
        {"Fan as written", "Button_Apply_Save_Fan", {},
         "The fan settings were written to the unit and read back unchanged."},
        {"the unit keeps its own channel and password", "Button_Apply_Save_Wi_Fi",
         [](sim::SimUnit& unit) {
             unit.setValue(ParamWifiChannel, bytes({9}));
             unit.setValue(ParamWifiPassword, "other-word");
         },
         "Written, but the unit reads back other values for: Wi-Fi Password, Wi-Fi channel"},
        {"the unit keeps its own night timer", "Button_Apply_Save_Fan",
         [](sim::SimUnit& unit) { unit.setValue(ParamNightTimer, bytes({0, 0, 60})); },
         "Written, but the unit reads back other values for: Night mode timer"},
        {"the unit stops answering", "Button_Apply_Save_Fan",
         [](sim::SimUnit& unit) { unit.faults().silent = true; },
         "Sent to the unit, but it did not answer when its settings were read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitHarness h;
        h.readUnit();
        // Gives the Wi-Fi apply a channel and an eight-character password, which the checks for a
        // master without a router accept.
        control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_channel")->setCurrentIndex(4);
        control<QLineEdit>(&*h.form, "Edit_Password")->setText(QStringLiteral("pass1234"));
        control<QPushButton>(&*h.form, c.button)->click();
        QLabel* status = WindowControls(&*h.form).Label_Status;
        // Nothing is said before the unit has answered.
        EXPECT_TRUE(status->text().isEmpty());
        // Waits until the batch has reached the unit, so the changes below land between the write
        // and the read back.
        h.wire.waitForWrites();
        if (c.meanwhile)
            c.meanwhile(h.unit);
        ASSERT_TRUE(h.settle());
        // A request the unit leaves unanswered times out.
        h.clock.fireWaitingTicks();
        ASSERT_TRUE(h.settle());
        // Each case expects one status text: unchanged, the names of the values that differ, or no
        // answer.
        EXPECT_EQ(status->accessibleName().toStdString(), c.status);
        // A status report is the whole outcome: no message box and no question in any case.
        EXPECT_TRUE(h.notifier.messages.isEmpty());
        EXPECT_TRUE(h.notifier.questions.isEmpty());
    }
}

} // namespace
} // namespace kavlo::test
