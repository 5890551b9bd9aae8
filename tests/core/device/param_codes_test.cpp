/*
 * Pins the unit's protocol numbers and the reports each operation sends. The first test checks
 * every parameter code against its literal number, its name and its kind of value in the findParam
 * table, and checks the order of the read chain. The second sends each operation through
 * FramingSink, which turns every parameter into 65-byte reports with buildFrames, and compares the
 * exact reports, in order, with the expected ones. Pauses between sends are ignored, so only the
 * order and the content of the reports are tested.
 */
#include "core/device/frames.h"
#include "core/device/param_codes.h"
#include "core/settings/operations.h"
#include "core/settings/parameter_sink.h"
#include "support/opening_forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kavlo {
namespace {

// The unit's numbers are fixed by its firmware: each code is written here as the literal the
// unit knows, never read back from the header it is checked against.
TEST(ProtocolCodes, EveryCodeHasTheNumberTheUnitKnows)
{
    using K = PayloadKind;
    // One row per code the unit knows: the literal number, the name the table must give and the
    // kind of value it carries.
    struct Row {
        ParamCode code;
        int number;
        std::string_view name;
        PayloadKind kind;
    };
    const Row rows[] = {
        {ParamAtCommand, 1, "ParamAtCommand", K::Text},
        {ParamWifiModule, 3, "ParamWifiModule", K::Byte},
        {ParamAtPassThrough, 4, "ParamAtPassThrough", K::Text},
        {ParamDeviceMode, 5, "ParamDeviceMode", K::Byte},
        {ParamWifiName, 6, "ParamWifiName", K::Text},
        {ParamWifiPassword, 7, "ParamWifiPassword", K::Text},
        {ParamSlaveNumber, 8, "ParamSlaveNumber", K::Byte},
        {ParamSlaveIpMode, 9, "ParamSlaveIpMode", K::Byte},
        {ParamSlaveAddress, 10, "ParamSlaveAddress", K::Address},
        {ParamMasterAddress, 11, "ParamMasterAddress", K::Address},
        {ParamConnectionType, 12, "ParamConnectionType", K::Byte},
        {ParamWriteMode, 13, "ParamWriteMode", K::Byte},
        {ParamWifiChannel, 14, "ParamWifiChannel", K::Byte},
        {ParamWifiSecurity, 15, "ParamWifiSecurity", K::Character},
        {ParamReadRequest, 16, "ParamReadRequest", K::Byte},
        {ParamSerialNumber, 23, "ParamSerialNumber", K::SerialText},
        {ParamAllowOff, 24, "ParamAllowOff", K::Byte},
        {ParamFanDirection, 25, "ParamFanDirection", K::Byte},
        {ParamHumiditySensor, 26, "ParamHumiditySensor", K::Byte},
        {ParamRelaySensor, 27, "ParamRelaySensor", K::Byte},
        {ParamVoltageSensor, 28, "ParamVoltageSensor", K::Byte},
        {ParamHumidityThreshold, 29, "ParamHumidityThreshold", K::Byte},
        {ParamVoltageThreshold, 30, "ParamVoltageThreshold", K::Byte},
        {ParamNightTimer, 31, "ParamNightTimer", K::Duration},
        {ParamPartyTimer, 32, "ParamPartyTimer", K::Duration},
        {ParamTurnOffTimer, 33, "ParamTurnOffTimer", K::Duration},
        {ParamWifiLinkState, 34, "ParamWifiLinkState", K::Byte},
        {ParamFilterTimer, 38, "ParamFilterTimer", K::Duration},
        {ParamRestoreDefaults, 39, "ParamRestoreDefaults", K::Byte},
        {ParamResetFilterTimer, 40, "ParamResetFilterTimer", K::Byte},
        {ParamMasterLinkState, 41, "ParamMasterLinkState", K::Byte},
        {ParamHumidityScenario, 43, "ParamHumidityScenario", K::Byte},
        {ParamGatewayAddress, 47, "ParamGatewayAddress", K::Address},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(int{row.code}, row.number) << row.name;
        // Looked up by the literal number, not by the enum, so a table row under the wrong code
        // shows up.
        const ParamInfo* info = findParam(static_cast<std::uint8_t>(row.number));
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_EQ(info->code, row.number) << row.name;
        EXPECT_EQ(info->name, row.name) << row.number;
        EXPECT_EQ(info->kind, row.kind) << row.name;
    }
    int known = 0;
    // Counts every code from 0 to 255 that findParam knows; if it is more than the rows, the table
    // has a code that is checked nowhere.
    for (int code = 0; code < 256; ++code)
        known += findParam(static_cast<std::uint8_t>(code)) != nullptr ? 1 : 0;
    EXPECT_EQ(known, static_cast<int>(std::size(rows))) << "a code the unit does not know";
    // The read chain in the order the unit is asked, as numbers: timer 33 comes before 31 and 32,
    // and 47 comes last.
    EXPECT_EQ(std::vector<int>(std::begin(kReadChain), std::end(kReadChain)),
              (std::vector<int>{5, 12, 6, 7, 8, 9, 10, 11, 14, 15, 24, 25, 26, 27, 28, 29, 30, 33, 31, 32, 43, 47}));
}

// The output reports an operation writes to a unit whose reports are 65 bytes long.
class FramingSink : public ParameterSink {
public:
    void send(std::uint8_t code, std::string_view payload) override
    {
        for (auto& frame : buildFrames(code, payload, 65))
            frames.push_back(std::move(frame));
    }
    // Ignored: the test compares reports and not timing.
    void pause(std::chrono::milliseconds) override {}
    std::vector<std::vector<std::uint8_t>> frames;
};

// A whole report: its first bytes as given, zeros to 65 bytes.
std::vector<std::uint8_t> frame(std::initializer_list<int> start)
{
    // The start bytes are written over the zeros, so a call gives the header, the value and then
    // zero fill.
    std::vector<std::uint8_t> report(65, 0);
    std::size_t i = 0;
    for (const int byte : start)
        report[i++] = static_cast<std::uint8_t>(byte);
    return report;
}

// Report layout for an AT command sent as text under code 1 (ParamAtCommand); it assumes the
// command fits in the 62 payload bytes of one report.
std::vector<std::uint8_t> atFrame(std::string_view command)
{
    std::vector<std::uint8_t> report(65, 0);
    report[0] = 1;
    report[1] = 1;
    report[2] = static_cast<std::uint8_t>(command.size());
    std::copy(command.begin(), command.end(), report.begin() + 3);
    return report;
}

TEST(ProtocolFrames, EveryCommandAsItGoesOnTheWire)
{
    // Form values come from the test helpers; fields that are not listed take whatever the helpers
    // open the form with.
    const SettingValues wifi = test::openingWifiForm({{ParamDeviceMode, 0},
                                                      {ParamConnectionType, 1},
                                                      {ParamWifiName, std::string("Net")},
                                                      {ParamWifiPassword, std::string("pw")},
                                                      {ParamSlaveNumber, 32},
                                                      {ParamSlaveIpMode, 0},
                                                      {ParamSlaveAddress, test::octets(192, 168, 0, 9)}});
    const SettingValues fan = test::openingFanForm({{ParamNightTimer, 5400}});

    struct Case {
        const char* what;
        std::function<void(ParameterSink&)> operation;
        std::vector<std::vector<std::uint8_t>> frames;
    };
    const Case cases[] = {
        {"read request", startReadChain, {frame({1, 16, 1, 5})}},
        {"serial-number request of a selection",
         [](ParameterSink& sink) { sink.send(ParamReadRequest, byteValue(ParamSerialNumber)); },
         {frame({1, 16, 1, 23})}},
        {"poll with the filter page showing",
         [](ParameterSink& sink) { pollStatus(sink, true); },
         {frame({1, 16, 1, 34}), frame({1, 16, 1, 41}), frame({1, 16, 1, 38})}},
        {"reset of the filter timer", resetFilterTimer, {frame({1, 40, 1, 0})}},
        {"restore of the defaults",
         restoreDefaults,
         {frame({1, 13, 1, 1}), frame({1, 39, 1, 0}), frame({1, 16, 1, 5})}},
        {"search start",
         sendSearchStart,
         {frame({1, 4, 1, 1}), atFrame("AT+CWQAP\r\n"), atFrame("AT+CWMODE_DEF=1\r\n"), atFrame("AT+CWLAP\r\n")}},
        {"search end", sendSearchEnd, {frame({1, 4, 1, 0}), frame({1, 3, 1, 0}), frame({1, 3, 1, 1})}},
        {"Wi-Fi apply, slave with router",
         [&wifi](ParameterSink& sink) {
             SettingsRecord record;
             record.WifiChannel = 6;
             record.WifiSecurity = '3';
             // Channel 6 goes out as the byte 6, and the character '3' as 0x33; the slave number
             // 32 from the form goes out as 31.
             applyWifiSettings(record, wifi, sink);
         },
         {frame({1, 13, 1, 1}), frame({1, 8, 1, 31}), frame({1, 9, 1, 0}), frame({1, 10, 4, 192, 168, 0, 9}),
          frame({1, 5, 1, 0}), frame({1, 12, 1, 1}), frame({1, 6, 3, 'N', 'e', 't'}), frame({1, 7, 2, 'p', 'w'}),
          frame({1, 11, 4, 192, 168, 0, 2}), frame({1, 14, 1, 6}), frame({1, 15, 1, 0x33}),
          frame({1, 47, 4, 192, 168, 0, 1}), frame({1, 13, 1, 0}), frame({1, 3, 1, 0}), frame({1, 3, 1, 1})}},
        {"fan apply",
         [&fan](ParameterSink& sink) {
             SettingsRecord record;
             // Only the night timer is given: 5400 becomes 0x00 0x15 0x18, the other timers go out
             // as three zero bytes, and write mode 13 opens and closes the whole sequence.
             applyFanSettings(record, fan, sink);
         },
         {frame({1, 13, 1, 1}), frame({1, 24, 1, 1}), frame({1, 25, 1, 0}), frame({1, 26, 1, 1}),
          frame({1, 27, 1, 1}), frame({1, 28, 1, 1}), frame({1, 29, 1, 70}), frame({1, 30, 1, 50}),
          frame({1, 33, 3, 0, 0, 0}), frame({1, 31, 3, 0x00, 0x15, 0x18}), frame({1, 32, 3, 0, 0, 0}),
          frame({1, 43, 1, 1}), frame({1, 13, 1, 0})}},
    };
    for (const Case& c : cases) {
        FramingSink sink;
        c.operation(sink);
        // Compares whole reports, fill included, so a report too many, too few or out of order
        // fails.
        EXPECT_EQ(sink.frames, c.frames) << c.what;
    }
}

} // namespace
} // namespace kavlo
