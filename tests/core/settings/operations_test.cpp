/*
 * Drives the settings operations against a RecordingSink and compares the exact sequence of steps
 * each one emits. The Wi-Fi and fan applies take a SettingsRecord and a SettingValues form. Each
 * returns a SettingStop that is falsy on success, and on success emits one batch bracketed by
 * ParamWriteMode 1 and 0. The wifiBatch and fanBatch helpers rebuild those batches in their fixed
 * parameter order, so the tests can check which value comes from the form and which from the
 * record. Further tests check that a refused apply emits nothing and leaves the record untouched,
 * and pin the fixed poll, reset, restore and search sequences.
 */
#include "core/settings/operations.h"

#include "core/device/param_codes.h"
#include "support/opening_forms.h"
#include "support/recording_sink.h"

#include <gtest/gtest.h>

namespace kavlo {
namespace {

using test::bytes;
using test::octets;
using test::openingFanForm;
using test::openingWifiForm;
using test::pauseStep;
using test::repeated;
using test::RecordingSink;
using test::Step;

// Wraps one integer as a one-byte payload, the form every single-value step takes in these
// expectations.
std::string b(int v)
{
    return bytes({v});
}

// Rebuilds the batch applyWifiSettings emits: the parameters written between ParamWriteMode 1 and
// 0, then the Wi-Fi module switched off and on again, with pauses of 100 before and 250 after the
// off step. Arguments are already-encoded payloads, so each caller picks the byte or text form;
// security, for example, travels as a character string such as "4".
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

// The master address that every case here sends when the connection has no router, whatever the
// form holds.
const std::string kNoRouterMaster = bytes({192, 168, 4, 1});
// The gateway payload that every successful apply in this file sends.
const std::string kGateway = bytes({192, 168, 0, 1});

TEST(WifiApply, MasterWithoutRouterRightAfterStartUp)
{
    SettingsRecord record; // nothing read yet: slave values are still zero and empty
    RecordingSink sink;
    // The opening form alone, with a nine-character password, long enough for the master's own
    // network.
    ASSERT_FALSE(applyWifiSettings(record, openingWifiForm({{ParamWifiPassword, std::string("secret-pw")}}), sink));
    // Traced: the slave fields come from the empty record as 0, 0 and empty; role 1 is master; a
    // master without a router sends connection 2; channel 11 and security "4" are the opening
    // form's own values.
    EXPECT_EQ(sink.steps, wifiBatch(b(0), b(0), "", b(1), b(2), "", "secret-pw", kNoRouterMaster, b(11), "4",
                                    kGateway));
}

TEST(WifiApply, MasterWithRouterSendsTheRecordsChannelAndSecurity)
{
    SettingsRecord record;
    // Connection 1 selects a router, so the master address is now taken from the form instead of
    // kNoRouterMaster.
    const SettingValues form = openingWifiForm({{ParamConnectionType, 1},
                                                {ParamWifiName, std::string("HomeNet")},
                                                {ParamWifiChannel, 5},     // hidden in this layout: not taken
                                                {ParamWifiSecurity, '0'},  // hidden in this layout: not taken
                                                {ParamMasterAddress, octets(10, 1, 2, 50)}});
    RecordingSink sink;
    ASSERT_FALSE(applyWifiSettings(record, form, sink));
    // Channel and security are the default record's zeros, not the form's 5 and '0', and the
    // connection is now sent as 1.
    EXPECT_EQ(sink.steps, wifiBatch(b(0), b(0), "", b(1), b(1), "HomeNet", "", octets(10, 1, 2, 50), b(0), b(0),
                                    kGateway));
}

TEST(WifiApply, SlaveBranches)
{
    SettingsRecord record;
    // These record values must reappear in the batch, because a slave's channel and security are
    // not taken from the form.
    record.WifiChannel = 6;
    record.WifiSecurity = '2';
    SettingValues form = openingWifiForm({{ParamDeviceMode, 0},
                                          {ParamWifiName, std::string("Lumaflow_12")},
                                          {ParamSlaveNumber, 32},
                                          // "Static" is shown but a slave without router always uses DHCP
                                          {ParamSlaveIpMode, 0},
                                          {ParamSlaveAddress, octets(192, 168, 4, 9)}});
    RecordingSink sink;
    ASSERT_FALSE(applyWifiSettings(record, form, sink));
    // Slave number 32 goes out as 31 and IP mode 0 goes out as 1. The slave address and the name
    // come from the form, the master is kNoRouterMaster, and channel 6 and security "2" come from
    // the record.
    EXPECT_EQ(sink.steps, wifiBatch(b(31), b(1), octets(192, 168, 4, 9), b(0), b(1), "Lumaflow_12", "",
                                    kNoRouterMaster, b(6), "2", kGateway));

    // Switching the same form to a router: IP mode 0 is now sent as 0, and the form's master
    // address replaces kNoRouterMaster.
    form.set(ParamConnectionType, 1);
    form.set(ParamMasterAddress, octets(10, 0, 0, 2));
    // Clears the first batch so that the second comparison sees only the second apply's steps.
    sink.steps.clear();
    ASSERT_FALSE(applyWifiSettings(record, form, sink));
    EXPECT_EQ(sink.steps, wifiBatch(b(31), b(0), octets(192, 168, 4, 9), b(0), b(1), "Lumaflow_12", "",
                                    octets(10, 0, 0, 2), b(6), "2", kGateway));
}

TEST(WifiApply, MasterSendsBackTheSlaveValuesLastRead)
{
    SettingsRecord record;
    // A master sends back the slave fields the record last read and ignores the form's slave
    // address 1.2.3.4.
    record.SlaveNumber = 4;
    record.SlaveIpMode = 0;
    record.SlaveAddress = bytes({192, 168, 1, 77});
    const SettingValues form = openingWifiForm(
        {{ParamConnectionType, 1}, {ParamWifiName, std::string("x")}, {ParamSlaveAddress, octets(1, 2, 3, 4)}});
    RecordingSink sink;
    ASSERT_FALSE(applyWifiSettings(record, form, sink));
    // Guards the indexed reads below; steps[0] is ParamWriteMode 1, so the slave fields sit at
    // indexes 1 to 3.
    ASSERT_GE(sink.steps.size(), 4u);
    EXPECT_EQ(sink.steps[1], (Step{ParamSlaveNumber, b(4)}));
    EXPECT_EQ(sink.steps[2], (Step{ParamSlaveIpMode, b(0)}));
    EXPECT_EQ(sink.steps[3], (Step{ParamSlaveAddress, bytes({192, 168, 1, 77})}));
}

// Which check applies where is validateWifi's (setting_table_test); here: a refused click sends
// nothing and leaves the record exactly as it was, whatever it had taken from the window so far.
TEST(WifiApply, ARefusedApplyLeavesTheRecordAsItWas)
{
    SettingsRecord record;
    record.DeviceMode = 1;
    record.WifiName = "before";
    record.GatewayAddress = bytes({10, 0, 0, 1});
    const SettingsRecord before = record;
    // Three forms that validation refuses: a slave with an empty name, a 7-character password for
    // a master's own network, and slave number 0.
    const SettingValues refused[] = {
        openingWifiForm({{ParamDeviceMode, 0}, {ParamWifiName, std::string()}}),
        openingWifiForm({{ParamWifiPassword, std::string("1234567")}}),
        openingWifiForm({{ParamDeviceMode, 0}, {ParamWifiName, std::string("n")}, {ParamSlaveNumber, 0}}),
    };
    for (const SettingValues& form : refused) {
        RecordingSink sink;
        // A refusal is a truthy SettingStop.
        EXPECT_TRUE(applyWifiSettings(record, form, sink));
        EXPECT_TRUE(sink.steps.empty());
        EXPECT_EQ(record, before);
    }
    // A form that is valid except for the missing channel, which a master without a router needs.
    SettingValues noChannel = openingWifiForm({{ParamWifiPassword, std::string("12345678")}});
    noChannel.erase(ParamWifiChannel);
    RecordingSink sink;
    EXPECT_EQ(applyWifiSettings(record, noChannel, sink), (SettingStop{ParamWifiChannel, StopReason::NoValue}));
    EXPECT_TRUE(sink.steps.empty());
    EXPECT_EQ(record, before);
}

// Rebuilds the fan batch: each numeric field as one byte and the three timers as already-encoded
// payloads, all between ParamWriteMode 1 and 0, with no module restart. Positions matter: steps[2]
// is the direction and steps[11] is the humidity scenario.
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
    // The opening form traced: allow off 1, direction 0, the three sensors 1, thresholds 70 and
    // 50, every timer zero, scenario 1.
    ASSERT_FALSE(applyFanSettings(record, openingFanForm(), sink));
    // A zero duration as its three-byte payload.
    const std::string zero = bytes({0, 0, 0});
    EXPECT_EQ(sink.steps, fanBatch(1, 0, 1, 1, 1, 70, 50, zero, zero, zero, 1));
    EXPECT_EQ(record.HumidityThreshold, 55); // thresholds travel without touching the record
}

TEST(FanApply, ChangedControlsAndTimers)
{
    SettingsRecord record;
    const SettingValues form = openingFanForm({{ParamAllowOff, 0},
                                               {ParamFanDirection, 1},
                                               {ParamRelaySensor, 0},
                                               {ParamHumidityThreshold, 40},
                                               {ParamVoltageThreshold, 100},
                                               {ParamTurnOffTimer, 5400},
                                               {ParamNightTimer, 23 * 3600 + 59 * 60},
                                               {ParamPartyTimer, 60},
                                               {ParamHumidityScenario, 0}});
    RecordingSink sink;
    ASSERT_FALSE(applyFanSettings(record, form, sink));
    // Timers go out as three big-endian bytes of seconds: 5400 = 0x001518, 23:59 = 86340 =
    // 0x015144, and 60 = 0x00003C. The humidity sensor keeps the opening form's 1.
    EXPECT_EQ(sink.steps, fanBatch(0, 1, 1, 0, 1, 40, 100, bytes({0x00, 0x15, 0x18}), bytes({0x01, 0x51, 0x44}),
                                   bytes({0x00, 0x00, 0x3C}), 0));
    // On success the radio and flag choices are stored in the record, unlike the thresholds.
    EXPECT_EQ(record.FanDirection, 1);
    EXPECT_EQ(record.HumidityScenario, 0);
    EXPECT_EQ(record.AllowOff, 0);
}

TEST(FanApply, ARadioPairWithoutAChoiceKeepsTheRecordsValue)
{
    SettingsRecord record;
    record.FanDirection = 1;
    record.HumidityScenario = 0;
    SettingValues form = openingFanForm();
    // Removing a value models a radio pair with neither button checked.
    form.erase(ParamFanDirection);
    form.erase(ParamHumidityScenario);
    RecordingSink sink;
    ASSERT_FALSE(applyFanSettings(record, form, sink));
    EXPECT_EQ(sink.steps[2], (Step{ParamFanDirection, b(1)}));
    EXPECT_EQ(sink.steps[11], (Step{ParamHumidityScenario, b(0)}));
}

TEST(FanApply, ATimeFieldWithoutATimeSendsNothingAndKeepsTheRecord)
{
    SettingsRecord record;
    SettingValues form = openingFanForm({{ParamAllowOff, 0}});
    form.erase(ParamNightTimer);
    RecordingSink sink;
    // The missing time stops the whole apply, so not even the allow-off change to 0 reaches the
    // record.
    EXPECT_EQ(applyFanSettings(record, form, sink), (SettingStop{ParamNightTimer, StopReason::NoValue}));
    EXPECT_TRUE(sink.steps.empty());
    EXPECT_EQ(record, SettingsRecord{});
}

TEST(TimeField, DurationsOnTheWire)
{
    // Seconds become three big-endian bytes: 12 hours = 43200 = 0x00A8C0, and 0xFFFFFF is the
    // largest value three bytes hold.
    EXPECT_EQ(durationPayload(60), bytes({0x00, 0x00, 0x3C}));
    EXPECT_EQ(durationPayload(12 * 3600), bytes({0x00, 0xA8, 0xC0}));
    EXPECT_EQ(durationPayload(0xFFFFFF), bytes({0xFF, 0xFF, 0xFF}));
}

TEST(Maintenance, PollResetAndRestoreSequences)
{
    RecordingSink poll;
    // Without the flag, the poll sends two read requests separated by a pause of 20.
    pollStatus(poll, false);
    EXPECT_EQ(poll.steps, (std::vector<Step>{{ParamReadRequest, b(34)}, pauseStep(20), {ParamReadRequest, b(41)}}));

    RecordingSink pollFilter;
    // With the flag set, a third read request follows after another pause of 20.
    pollStatus(pollFilter, true);
    EXPECT_EQ(pollFilter.steps, (std::vector<Step>{{ParamReadRequest, b(34)},
                                                   pauseStep(20),
                                                   {ParamReadRequest, b(41)},
                                                   pauseStep(20),
                                                   {ParamReadRequest, b(38)}}));

    RecordingSink reset;
    // Resetting the filter timer is a single step with no ParamWriteMode bracket.
    resetFilterTimer(reset);
    EXPECT_EQ(reset.steps, (std::vector<Step>{{ParamResetFilterTimer, b(0)}}));

    RecordingSink restore;
    // Restoring defaults opens write mode without closing it, then issues a read request after a
    // pause of 200.
    restoreDefaults(restore);
    EXPECT_EQ(restore.steps, (std::vector<Step>{{ParamWriteMode, b(1)},
                                                {ParamRestoreDefaults, b(0)},
                                                pauseStep(200),
                                                {ParamReadRequest, b(5)}}));
}

TEST(Search, StartAndEndSequences)
{
    RecordingSink start;
    // Turns AT pass-through on and sends three CRLF-terminated AT commands to the Wi-Fi module,
    // with a pause of 100 between each.
    sendSearchStart(start);
    EXPECT_EQ(start.steps, (std::vector<Step>{{ParamAtPassThrough, b(1)},
                                              {ParamAtCommand, "AT+CWQAP\r\n"},
                                              pauseStep(100),
                                              {ParamAtCommand, "AT+CWMODE_DEF=1\r\n"},
                                              pauseStep(100),
                                              {ParamAtCommand, "AT+CWLAP\r\n"}}));
    RecordingSink end;
    // Ends pass-through, then restarts the Wi-Fi module with a pause of 200 between off and on.
    sendSearchEnd(end);
    EXPECT_EQ(end.steps, (std::vector<Step>{{ParamAtPassThrough, b(0)},
                                            {ParamWifiModule, b(0)},
                                            pauseStep(200),
                                            {ParamWifiModule, b(1)}}));
}

} // namespace
} // namespace kavlo
