/*
 * Tests the operations that turn a settings form into the frames and pauses sent to a unit,
 * recorded by RecordingSink as Steps. Wi-Fi and fan applies write their values between write mode
 * 1 and write mode 0, and each may update the record on the way. A refused form returns an
 * ApplyStop and leaves the sink empty. Time fields are parsed and sent as three-byte durations.
 * Further checks cover the fixed poll, reset, restore and search sequences.
 */
#include "core/device/param_codes.h"
#include "recording_sink.h"
#include "core/settings/operations.h"

#include <gtest/gtest.h>

namespace kavlo {
namespace {

using test::bytes;
using test::pauseStep;
using test::repeated;
using test::RecordingSink;
using test::Step;

// Wraps one value as a single payload byte, so b(11) is one byte of value 11, not the text "11".
std::string b(int v)
{
    return bytes({v});
}

// The expected Wi-Fi batch in its fixed order: the eleven values inside write mode 1 and 0, then
// the module off after 100 ms and on again 250 ms later.
std::vector<Step> wifiBatch(const std::string& slaveNumber, const std::string& slaveIpMode,
                            const std::string& slaveAddress, const std::string& mode, const std::string& connection,
                            const std::string& name, const std::string& password, const std::string& master,
                            const std::string& channel, const std::string& security, const std::string& gateway)
{
    return {{ParamWriteMode, b(1)},
            {ParamSlaveNumber, slaveNumber},
            {ParamSlaveIpMode, slaveIpMode},
            {ParamSlaveAddress, slaveAddress},
            {ParamDeviceMode, mode},
            {ParamConnectionType, connection},
            {ParamWifiName, name},
            {ParamWifiPassword, password},
            {ParamMasterAddress, master},
            {ParamWifiChannel, channel},
            {ParamWifiSecurity, security},
            {ParamGatewayAddress, gateway},
            {ParamWriteMode, b(0)},
            pauseStep(100),
            {ParamWifiModule, b(0)},
            pauseStep(250),
            {ParamWifiModule, b(1)}};
}

// The master address that goes out whenever the unit works without a router, whatever the form
// holds. The gateway is the default form value.
const std::string kNoRouterMaster = bytes({192, 168, 4, 1});
const std::string kGateway = bytes({192, 168, 0, 1});

TEST(WifiApply, MasterWithoutRouterRightAfterStartUp)
{
    SettingsRecord record; // nothing read yet: slave values are still zero and empty
    WifiForm form;         // the window as it opens: master, no router, channel 11, WPA_WPA2_PSK
    form.channel = 11;
    form.password = "secret-pw";
    RecordingSink sink;
    ASSERT_EQ(applyWifiSettings(record, form, sink), ApplyStop::None);
    // Channel and security travel differently. The channel is one byte of value 11, while security
    // is the digit character "4". A master without a router sends connection byte 2.
    EXPECT_EQ(sink.steps, wifiBatch(b(0), b(0), "", b(1), b(2), "", "secret-pw", kNoRouterMaster, b(11), "4",
                                    kGateway));
}

TEST(WifiApply, MasterWithRouterSendsTheRecordsChannelAndSecurity)
{
    SettingsRecord record;
    WifiForm form;
    form.withRouter = true;
    form.name = "HomeNet";
    form.password = "";
    form.channel = 5;        // hidden in this layout: not taken
    form.securityIndex = 0;  // hidden in this layout: not taken
    form.masterAddress = {10, 1, 2, 50};
    RecordingSink sink;
    ASSERT_EQ(applyWifiSettings(record, form, sink), ApplyStop::None);
    // With a router, connection goes out as 1. Channel and security come from the still-zero
    // record rather than the form, and the master address is the form's.
    EXPECT_EQ(sink.steps, wifiBatch(b(0), b(0), "", b(1), b(1), "HomeNet", "", bytes({10, 1, 2, 50}), b(0), b(0),
                                    kGateway));
}

TEST(WifiApply, SlaveBranches)
{
    SettingsRecord record;
    record.WifiChannel = 6;
    record.WifiSecurity = '2';
    WifiForm form;
    form.master = false;
    form.withRouter = false;
    form.name = "Lumaflow_12";
    form.slaveNumber = 32;
    form.slaveIpModeIndex = 1; // "Static" is shown but a slave without router always uses DHCP
    form.slaveAddress = {192, 168, 4, 9};
    RecordingSink sink;
    ASSERT_EQ(applyWifiSettings(record, form, sink), ApplyStop::None);
    // Slave number 32 goes out as 31. The slave's channel 6 and security '2' come from the record.
    // Ip-mode index 1 goes out as 1 here and as 0 with a router below.
    EXPECT_EQ(sink.steps, wifiBatch(b(31), b(1), bytes({192, 168, 4, 9}), b(0), b(1), "Lumaflow_12", "",
                                    kNoRouterMaster, b(6), "2", kGateway));

    form.withRouter = true;
    form.masterAddress = {10, 0, 0, 2};
    sink.steps.clear();
    ASSERT_EQ(applyWifiSettings(record, form, sink), ApplyStop::None);
    // The master address follows the form only once a router is set. Without one it stays at
    // 192.168.4.1.
    EXPECT_EQ(sink.steps, wifiBatch(b(31), b(0), bytes({192, 168, 4, 9}), b(0), b(1), "Lumaflow_12", "",
                                    bytes({10, 0, 0, 2}), b(6), "2", kGateway));
}

TEST(WifiApply, MasterSendsBackTheSlaveValuesLastRead)
{
    SettingsRecord record;
    record.SlaveNumber = 4;
    record.SlaveIpMode = 0;
    record.SlaveAddress = bytes({192, 168, 1, 77});
    WifiForm form;
    form.withRouter = true;
    form.name = "x";
    form.slaveNumber = 1;
    form.slaveAddress = {1, 2, 3, 4};
    RecordingSink sink;
    ASSERT_EQ(applyWifiSettings(record, form, sink), ApplyStop::None);
    ASSERT_GE(sink.steps.size(), 4u);
    EXPECT_EQ(sink.steps[1], (Step{ParamSlaveNumber, b(4)}));
    EXPECT_EQ(sink.steps[2], (Step{ParamSlaveIpMode, b(0)}));
    EXPECT_EQ(sink.steps[3], (Step{ParamSlaveAddress, bytes({192, 168, 1, 77})}));
}

TEST(WifiApply, ChecksByRoleAndConnection)
{
    // The limits count the bytes that are sent.
    const std::string cyrillic = "\xD0\x94"; // 2 bytes
    // A name may hold up to 32 bytes and a password 8 to 63 bytes. The short-password rule applies
    // only to a master without a router whose security index is not 0.
    const std::string cjk = "\xE5\xAF\x86";    // 3 bytes
    const std::string emoji = "\xF0\x9F\x94\x91"; // 4 bytes
    struct Case {
        const char* what;
        bool master, withRouter;
        std::string name, password;
        int securityIndex;
        ApplyStop expected;
    };
    // The order of checks follows from the cases: empty name, then short password, then long name,
    // then long password. A case that breaks two rules gets the earlier stop.
    const Case cases[] = {
        {"master+router, empty name", true, true, "", "long-enough", 3, ApplyStop::NameEmpty},
        {"master+router, any password", true, true, "n", "", 3, ApplyStop::None},
        {"master alone, empty name is fine", true, false, "", "12345678", 3, ApplyStop::None},
        {"master alone, short password", true, false, "n", "1234567", 2, ApplyStop::PasswordTooShort},
        {"master alone, open, short password", true, false, "n", "", 0, ApplyStop::None},
        {"slave alone, empty name", false, false, "", "", 3, ApplyStop::NameEmpty},
        {"slave+router, empty name", false, true, "", "", 3, ApplyStop::NameEmpty},
        {"slave+router, short password is fine", false, true, "n", "1", 3, ApplyStop::None},
        {"name of 32 bytes in 16 letters", true, true, repeated(cyrillic, 16), "", 3, ApplyStop::None},
        {"name of 32 bytes in 8 emoji", false, true, repeated(emoji, 8), "", 3, ApplyStop::None},
        {"name of 33 bytes in 11 characters", true, true, repeated(cjk, 11), "", 3, ApplyStop::NameTooLong},
        {"a two-byte letter across byte 32", false, false, repeated("a", 31) + "\xC3\xA9", "", 3,
         ApplyStop::NameTooLong},
        {"master alone sends the name too", true, false, repeated(cyrillic, 17), "12345678", 3,
         ApplyStop::NameTooLong},
        {"an empty name is named first", false, false, "", repeated(cyrillic, 32), 3, ApplyStop::NameEmpty},
        {"a short password is named first", true, false, repeated("n", 33), "1234567", 3,
         ApplyStop::PasswordTooShort},
        {"password of 8 bytes in 4 letters", true, false, "n", repeated(cyrillic, 4), 3, ApplyStop::None},
        {"password of 6 bytes in 3 letters", true, false, "n", repeated(cyrillic, 3), 3, ApplyStop::PasswordTooShort},
        {"password of 63 bytes", true, false, "n", repeated(cjk, 21), 3, ApplyStop::None},
        {"password of 64 bytes", true, false, "n", repeated(cyrillic, 32), 3, ApplyStop::PasswordTooLong},
        {"password of 64 bytes, open", true, false, "n", repeated(emoji, 16), 0, ApplyStop::PasswordTooLong},
        {"a router's password of 64 bytes", false, true, "n", repeated("p", 61) + cjk, 3,
         ApplyStop::PasswordTooLong},
        {"the name first when both are long", true, true, repeated("n", 33), repeated("p", 64), 3,
         ApplyStop::NameTooLong},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        WifiForm form;
        form.master = c.master;
        form.withRouter = c.withRouter;
        form.name = c.name;
        form.password = c.password;
        form.securityIndex = c.securityIndex;
        // Channel and slave number are filled in so that only the name and password rules can stop
        // the apply.
        form.channel = 1;
        form.slaveNumber = 1;
        form.gateway = {10, 0, 0, 1};
        RecordingSink sink;
        EXPECT_EQ(applyWifiSettings(record, form, sink), c.expected) << c.what;
        // On a refusal nothing is sent, but the record already holds the name, password, gateway
        // and device mode (1 for master, 0 for slave).
        if (c.expected != ApplyStop::None) {
            EXPECT_TRUE(sink.steps.empty()) << c.what;
            // A refused click still keeps what it took from the window.
            EXPECT_EQ(record.WifiName, c.name) << c.what;
            EXPECT_EQ(record.WifiPassword, c.password) << c.what;
            EXPECT_EQ(record.GatewayAddress, bytes({10, 0, 0, 1})) << c.what;
            EXPECT_EQ(record.DeviceMode, c.master ? 1 : 0) << c.what;
        }
    }
}

TEST(WifiApply, AListWithoutSelectionStopsBeforeAnythingIsSent)
{
    SettingsRecord record;
    RecordingSink sink;
    WifiForm master;
    master.channel.reset();
    EXPECT_EQ(applyWifiSettings(record, master, sink), ApplyStop::NoChannel);
    WifiForm slave;
    slave.master = false;
    slave.name = "n";
    slave.slaveNumber.reset();
    // The slave has a name, so the name check passes and the missing slave number is what stops
    // it. The sink is shared, so both refusals together must leave it empty.
    EXPECT_EQ(applyWifiSettings(record, slave, sink), ApplyStop::NoSlaveNumber);
    EXPECT_TRUE(sink.steps.empty());
}

// The expected fan batch: eleven values inside write mode 1 and 0, with no pause. Timers are
// three-byte payloads.
std::vector<Step> fanBatch(int allowOff, int direction, int humidity, int relay, int voltage, int humidityThreshold,
                           int voltageThreshold, std::string turnOff, std::string night, std::string party,
                           int scenario)
{
    return {{ParamWriteMode, b(1)},
            {ParamAllowOff, b(allowOff)},
            {ParamFanDirection, b(direction)},
            {ParamHumiditySensor, b(humidity)},
            {ParamRelaySensor, b(relay)},
            {ParamVoltageSensor, b(voltage)},
            {ParamHumidityThreshold, b(humidityThreshold)},
            {ParamVoltageThreshold, b(voltageThreshold)},
            {ParamTurnOffTimer, std::move(turnOff)},
            {ParamNightTimer, std::move(night)},
            {ParamPartyTimer, std::move(party)},
            {ParamHumidityScenario, b(scenario)},
            {ParamWriteMode, b(0)}};
}

TEST(FanApply, TheWindowAsItOpens)
{
    SettingsRecord record;
    record.HumidityThreshold = 55;
    RecordingSink sink;
    ASSERT_EQ(applyFanSettings(record, FanForm{}, sink), ApplyStop::None);
    const std::string zero = bytes({0, 0, 0});
    // Defaults: off allowed, direction 0, all three sensors on, thresholds 70 and 50, zero timers,
    // scenario 1.
    EXPECT_EQ(sink.steps, fanBatch(1, 0, 1, 1, 1, 70, 50, zero, zero, zero, 1));
    EXPECT_EQ(record.HumidityThreshold, 55); // thresholds travel without touching the record
}

TEST(FanApply, ChangedControlsAndTimers)
{
    SettingsRecord record;
    FanForm form;
    form.allowOff = false;
    form.supply = false;
    form.exhaust = true;
    form.relaySensor = false;
    form.humidityPosition = 8;
    form.voltagePosition = 20;
    form.turnOffTimer = "01:30";
    form.nightTimer = "23:59";
    form.partyTimer = "29:59"; // hours are not range-tested
    form.exhaustDuo = false;
    form.supplyExhaustDuo = true;
    RecordingSink sink;
    ASSERT_EQ(applyFanSettings(record, form, sink), ApplyStop::None);
    // Exhaust alone gives direction 1, and the supply-exhaust duo gives scenario 0. Positions 8
    // and 20 go out as 40 and 100. "01:30" is 5400 s, which is bytes 00 15 18. "23:59" is 86340 s
    // (01 51 44) and "29:59" is 107940 s (01 A5 A4).
    EXPECT_EQ(sink.steps, fanBatch(0, 1, 1, 0, 1, 40, 100, bytes({0x00, 0x15, 0x18}), bytes({0x01, 0x51, 0x44}),
                                   bytes({0x01, 0xA5, 0xA4}), 0));
    EXPECT_EQ(record.FanDirection, 1);
    EXPECT_EQ(record.HumidityScenario, 0);
    EXPECT_EQ(record.AllowOff, 0);
}

TEST(FanApply, AnUnreadableTimeFieldSendsNothing)
{
    // Rejected are an empty field, a one-digit hour or minute, letters and a space in a digit
    // place. Each stop names the night timer.
    for (const char* bad : {"", "1:30", "ab:cd", "0 :10", "12:5"}) {
        SettingsRecord record;
        FanForm form;
        form.nightTimer = bad;
        form.allowOff = false;
        RecordingSink sink;
        EXPECT_EQ(applyFanSettings(record, form, sink), ApplyStop::BadNightTimer) << bad;
        EXPECT_TRUE(sink.steps.empty()) << bad;
        EXPECT_EQ(record.AllowOff, 0) << "the switches are stored before the timers are read";
    }
}

TEST(TimeField, DurationsOnTheWire)
{
    // The duration is seconds in three big-endian bytes. "00:01" gives 60 (0x3C), "12:00" gives
    // 43200. "99:99" gives 356400 + 5940 = 362340 (0x058764), so minutes above 59 are accepted.
    EXPECT_EQ(durationPayload(*parseTimeField("00:01")), bytes({0x00, 0x00, 0x3C}));
    EXPECT_EQ(durationPayload(*parseTimeField("12:00")), bytes({0x00, 0xA8, 0xC0}));
    EXPECT_EQ(durationPayload(*parseTimeField("99:99")), bytes({0x05, 0x87, 0x64}));
    EXPECT_EQ(parseTimeField("07-45"), 7u * 3600 + 45 * 60); // the separator is not looked at
}

TEST(Maintenance, PollResetAndRestoreSequences)
{
    RecordingSink poll;
    pollStatus(poll, false);
    // The poll reads 34 and 41 with 20 ms between them. The flag adds a read of 38 after another
    // 20 ms.
    EXPECT_EQ(poll.steps, (std::vector<Step>{{ParamReadRequest, b(34)}, pauseStep(20), {ParamReadRequest, b(41)}}));

    RecordingSink pollFilter;
    pollStatus(pollFilter, true);
    EXPECT_EQ(pollFilter.steps, (std::vector<Step>{{ParamReadRequest, b(34)},
                                                   pauseStep(20),
                                                   {ParamReadRequest, b(41)},
                                                   pauseStep(20),
                                                   {ParamReadRequest, b(38)}}));

    RecordingSink reset;
    resetFilterTimer(reset);
    EXPECT_EQ(reset.steps, (std::vector<Step>{{ParamResetFilterTimer, b(0)}}));

    RecordingSink restore;
    restoreDefaults(restore);
    // Restore ends with a read request of 5 after 200 ms and never sends write mode 0.
    EXPECT_EQ(restore.steps, (std::vector<Step>{{ParamWriteMode, b(1)},
                                                {ParamRestoreDefaults, b(0)},
                                                pauseStep(200),
                                                {ParamReadRequest, b(5)}}));
}

TEST(Search, StartAndEndSequences)
{
    RecordingSink start;
    sendSearchStart(start);
    // The start switches pass-through on, then sends three AT commands 100 ms apart. The scan
    // request comes last.
    EXPECT_EQ(start.steps, (std::vector<Step>{{ParamAtPassThrough, b(1)},
                                              {ParamAtCommand, "AT+CWQAP\r\n"},
                                              pauseStep(100),
                                              {ParamAtCommand, "AT+CWMODE_DEF=1\r\n"},
                                              pauseStep(100),
                                              {ParamAtCommand, "AT+CWLAP\r\n"}}));
    RecordingSink end;
    sendSearchEnd(end);
    // The end switches pass-through off, then turns the module off and, 200 ms later, on again.
    EXPECT_EQ(end.steps, (std::vector<Step>{{ParamAtPassThrough, b(0)},
                                            {ParamWifiModule, b(0)},
                                            pauseStep(200),
                                            {ParamWifiModule, b(1)}}));
}

} // namespace
} // namespace kavlo
