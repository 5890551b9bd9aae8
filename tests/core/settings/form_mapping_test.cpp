/*
 * Tests how a unit's settings reports pass into SettingsRecord and the form's SettingValues, and
 * what an apply writes back. The helpers fake a unit: answerPayload encodes each stored value the
 * way a write of that code would, decoded wraps it in a 64-byte input report, and readInto feeds
 * the whole read chain through takeReport. Applies write into a RecordingSink, and written keeps
 * the last payload per code, so a test can compare what was sent with what was read. Each kUnits
 * mode must survive an untouched read-then-apply unchanged, and values that match no list item
 * must be held back.
 */
#include "core/settings/form_mapping.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/settings/operations.h"
#include "support/recording_sink.h"

#include <gtest/gtest.h>

#include <map>
#include <type_traits>

namespace kavlo {
namespace {

using test::bytes;
using test::RecordingSink;

// What a unit stores: the record's fields and the three timers, which have no field.
struct UnitValues {
    // Label passed to SCOPED_TRACE so a failure names the mode it came from.
    const char* what;
    SettingsRecord record;
    std::uint32_t turnOff, night, party; // seconds
};

// Encodes seconds as three big-endian bytes, dropping anything above 24 bits: 5400 = 0x001518
// gives 0x00, 0x15, 0x18.
std::string durationBytes(std::uint32_t seconds)
{
    return bytes({static_cast<int>(seconds >> 16 & 0xFF), static_cast<int>(seconds >> 8 & 0xFF),
                  static_cast<int>(seconds & 0xFF)});
}

// The payload a unit answers a read request of code with: the encoding a write of it uses.
std::string answerPayload(const UnitValues& unit, std::uint8_t code)
{
    const SettingsRecord& r = unit.record;
    switch (code) {
    case ParamDeviceMode: return bytes({r.DeviceMode});
    case ParamConnectionType: return bytes({r.ConnectionType});
    case ParamWifiName: return r.WifiName;
    case ParamWifiPassword: return r.WifiPassword;
    case ParamSlaveNumber: return bytes({r.SlaveNumber});
    case ParamSlaveIpMode: return bytes({r.SlaveIpMode});
    case ParamSlaveAddress: return r.SlaveAddress;
    case ParamMasterAddress: return r.MasterAddress;
    case ParamWifiChannel: return bytes({r.WifiChannel});
    case ParamWifiSecurity: return bytes({r.WifiSecurity});
    case ParamAllowOff: return bytes({r.AllowOff});
    case ParamFanDirection: return bytes({r.FanDirection});
    case ParamHumiditySensor: return bytes({r.HumiditySensorOn});
    case ParamRelaySensor: return bytes({r.RelaySensorOn});
    case ParamVoltageSensor: return bytes({r.VoltageSensorOn});
    case ParamHumidityThreshold: return bytes({r.HumidityThreshold});
    case ParamVoltageThreshold: return bytes({r.VoltageThreshold});
    // The timers come from UnitValues rather than the record, because the record keeps no timer.
    case ParamTurnOffTimer: return durationBytes(unit.turnOff);
    case ParamNightTimer: return durationBytes(unit.night);
    case ParamPartyTimer: return durationBytes(unit.party);
    case ParamHumidityScenario: return bytes({r.HumidityScenario});
    case ParamGatewayAddress: return r.GatewayAddress;
    // Any code this switch does not list answers with an empty payload, so readInto can still walk
    // the full read chain.
    default: return {};
    }
}

// One input report of code carrying payload, zero-filled like the unit's 64 bytes after the ID.
IncomingReport decoded(std::uint8_t code, const std::string& payload)
{
    // Zero-filled like the real report, so every byte after the payload is 0.
    std::vector<std::uint8_t> data(64, 0);
    data[0] = code;
    // Byte 1 carries the payload length and byte 0 the code, and the payload starts at byte 2.
    data[1] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), data.begin() + 2);
    // A report that fails to decode fails the test here, and a default IncomingReport is returned
    // so the caller can still go on.
    const auto report = decodeReport(data);
    EXPECT_TRUE(report) << "code " << int{code};
    return report.value_or(IncomingReport{});
}

// A read of every parameter.
void readInto(const UnitValues& unit, SettingsRecord& record, SettingValues& tabs)
{
    // Answers arrive in kReadChain order, and takeReport fills both the record and the form values
    // from each one.
    for (const std::uint8_t code : kReadChain)
        takeReport(record, tabs, decoded(code, answerPayload(unit, code)));
}

// The last payload of each code an apply wrote.
std::map<int, std::string> written(const RecordingSink& sink)
{
    std::map<int, std::string> values;
    // A code written more than once keeps only its last payload, because each later step
    // overwrites the earlier one.
    for (const auto& step : sink.steps)
        values[step.code] = step.payload;
    return values;
}

SettingsRecord wifi(std::uint8_t mode, std::uint8_t connection, std::string name, std::string password,
                    std::uint8_t slaveNumber, std::uint8_t slaveIpMode, std::string slaveAddress,
                    std::string masterAddress, std::uint8_t channel, char security, std::string gateway)
{
    SettingsRecord r;
    r.DeviceMode = mode;
    r.ConnectionType = connection;
    r.WifiName = std::move(name);
    r.WifiPassword = std::move(password);
    r.SlaveNumber = slaveNumber;
    r.SlaveIpMode = slaveIpMode;
    r.SlaveAddress = std::move(slaveAddress);
    r.MasterAddress = std::move(masterAddress);
    r.WifiChannel = channel;
    // Security is stored as the character itself, so '3' is kept as that character's code and not
    // as the number 3.
    r.WifiSecurity = static_cast<std::uint8_t>(security);
    r.GatewayAddress = std::move(gateway);
    return r;
}

SettingsRecord withFan(SettingsRecord r, std::uint8_t allowOff, std::uint8_t direction, std::uint8_t humidity,
                       std::uint8_t relay, std::uint8_t voltage, std::uint8_t humidityThreshold,
                       std::uint8_t voltageThreshold, std::uint8_t scenario)
{
    r.AllowOff = allowOff;
    r.FanDirection = direction;
    r.HumiditySensorOn = humidity;
    r.RelaySensorOn = relay;
    r.VoltageSensorOn = voltage;
    r.HumidityThreshold = humidityThreshold;
    r.VoltageThreshold = voltageThreshold;
    r.HumidityScenario = scenario;
    return r;
}

// The fixed master address that the kUnits comment says an apply forces on units without a router.
const std::string kUnitsOwnMaster = bytes({192, 168, 4, 1});

// Every mode a unit can be in, each with other values in every field. What the apply forces in
// a mode (a slave's connection type 1, the fixed master address without a router, DHCP for a
// slave without a router) is what such a unit stores.
//   wifi(role, connection type, name, password, slave number byte, slave address mode,
//        slave address, master address, channel, security, gateway)
//   withFan(..., allow off, direction, humidity sensor, relay sensor, 0-10 V sensor,
//           humidity threshold, 0-10 V threshold, humidity scenario)
//   then the turn-off, night and party timers in seconds.
const UnitValues kUnits[] = {
    {"master without router, single-fan model blowing in",
     withFan(wifi(1, 2, "Lumaflow_3", "longer-than-8", 4, 0, bytes({10, 0, 0, 9}), kUnitsOwnMaster, 6, '3',
                  bytes({192, 168, 4, 254})),
             1, 0, 1, 0, 1, 40, 5, 0),
     5400, 0, 86340},
    {"master without router, open network",
     withFan(wifi(1, 2, "", "", 0, 1, bytes({192, 168, 4, 2}), kUnitsOwnMaster, 1, '0', bytes({0, 0, 0, 0})), 0,
             1, 0, 1, 0, 80, 100, 1),
     60, 43200, 0},
    {"master with router, two-fan model boosting in its mode",
     withFan(wifi(1, 1, "HomeNet", "", 31, 1, bytes({192, 168, 1, 31}), bytes({192, 168, 1, 20}), 13, '0',
                  bytes({192, 168, 1, 1})),
             0, 0, 0, 0, 0, 55, 50, 0),
     0, 60, 3600},
    {"slave without router, two-fan model switching to exhaust",
     withFan(wifi(0, 1, "Lumaflow_12", "pw", 31, 1, bytes({192, 168, 4, 9}), kUnitsOwnMaster, 11, '4',
                  bytes({192, 168, 4, 1})),
             1, 1, 1, 1, 1, 70, 25, 1),
     82800, 1800, 660},
    {"slave with router, static address",
     withFan(wifi(0, 1, "Birch Lane", "x", 0, 0, bytes({172, 16, 5, 77}), bytes({172, 16, 5, 2}), 1, '2',
                  bytes({172, 16, 5, 1})),
             0, 1, 1, 0, 0, 65, 95, 0),
     120, 7200, 35940},
    {"slave with router, DHCP",
     withFan(wifi(0, 1, "lumaflow-lookalike", "0123456789", 17, 1, bytes({10, 1, 1, 1}), bytes({10, 1, 1, 2}), 7,
                  '4', bytes({10, 1, 1, 254})),
             1, 0, 0, 1, 1, 45, 10, 1),
     300, 600, 900},
};

TEST(StoreInRecord, EachCodeWritesItsOwnField)
{
    SettingsRecord record;
    // type_identity_t keeps value out of deduction, so T comes only from the member pointer and
    // "Net" or 1 converts to that member's type.
    const auto store = [&record]<class T>(std::uint8_t code, T IncomingReport::*member, std::type_identity_t<T> value) {
        IncomingReport report;
        report.code = code;
        report.*member = value;
        storeInRecord(record, report);
    };
    store(ParamDeviceMode, &IncomingReport::byteValue, 1);
    store(ParamConnectionType, &IncomingReport::byteValue, 2);
    store(ParamWifiName, &IncomingReport::text, "Net");
    store(ParamWifiPassword, &IncomingReport::text, "pass");
    store(ParamMasterAddress, &IncomingReport::address, std::string("\x0A\x00\x00\x01", 4));
    store(ParamWifiSecurity, &IncomingReport::byteValue, '4');
    store(ParamHumidityThreshold, &IncomingReport::byteValue, 20);
    store(ParamNightTimer, &IncomingReport::seconds, 60);
    // The link-state code writes its own record field, and the expected record below checks this.
    store(ParamMasterLinkState, &IncomingReport::byteValue, 7);

    SettingsRecord expected;
    expected.DeviceMode = 1;
    expected.ConnectionType = 2;
    expected.WifiPassword = "pass";
    expected.MasterAddress = std::string("\x0A\x00\x00\x01", 4);
    expected.WifiSecurity = '4';
    expected.HumidityThreshold = 20;
    expected.MasterLinkState = 7;
    // The name and the timers have no field: they pass straight to the window.
    EXPECT_EQ(record, expected);
}

TEST(FormMapping, WhatAUnitReportsIsWhatAnUntouchedApplySendsBack)
{
    // Every code that applyWifiSettings must write. Each code has to appear in the sink, because
    // .at throws when it is missing.
    const std::uint8_t wifiCodes[] = {ParamSlaveNumber, ParamSlaveIpMode, ParamSlaveAddress, ParamDeviceMode,
                                      ParamConnectionType, ParamWifiName, ParamWifiPassword, ParamMasterAddress,
                                      ParamWifiChannel, ParamWifiSecurity, ParamGatewayAddress};
    // The timers are included here even though the record lacks them; they must travel through the
    // form values alone and still come back with the same three bytes.
    const std::uint8_t fanCodes[] = {ParamAllowOff, ParamFanDirection, ParamHumiditySensor, ParamRelaySensor,
                                     ParamVoltageSensor, ParamHumidityThreshold, ParamVoltageThreshold,
                                     ParamTurnOffTimer, ParamNightTimer, ParamPartyTimer, ParamHumidityScenario};
    for (const UnitValues& unit : kUnits) {
        SCOPED_TRACE(unit.what);
        SettingsRecord record;
        SettingValues tabs;
        readInto(unit, record, tabs);

        RecordingSink wifiSink;
        // A false result means the apply did not stop, since a stop is returned as a SettingStop.
        ASSERT_FALSE(applyWifiSettings(record, tabs, wifiSink));
        const auto wifiWritten = written(wifiSink);
        // The bytes written must equal the bytes the unit reported, so nothing is lost or altered
        // in the read-apply round trip.
        for (const std::uint8_t code : wifiCodes)
            EXPECT_EQ(wifiWritten.at(code), answerPayload(unit, code)) << "code " << int{code};
        // An untouched apply must leave the record equal to what the unit stores, including the
        // values the kUnits comment says an apply forces in each mode.
        EXPECT_EQ(record, unit.record);

        RecordingSink fanSink;
        ASSERT_FALSE(applyFanSettings(record, tabs, fanSink));
        const auto fanWritten = written(fanSink);
        for (const std::uint8_t code : fanCodes)
            EXPECT_EQ(fanWritten.at(code), answerPayload(unit, code)) << "code " << int{code};
        // The fan apply runs on the record the wifi apply left, so both applies together must
        // still leave it unchanged.
        EXPECT_EQ(record, unit.record);
    }
}

// What the report itself decides; what a control makes of a value is heldAfterReport's.
TEST(FormMapping, WhatAReportShows)
{
    struct Case {
        const char* what;
        std::uint8_t deviceMode;
        std::uint8_t code;
        std::string payload;
        std::vector<FormUpdate> expected;
    };
    // deviceMode matters because formUpdatesFor reads the record: a slave hides its connection
    // type and derives it from the network name instead.
    const Case cases[] = {
        {"security travels as its digit", 1, ParamWifiSecurity, "0", {{ParamWifiSecurity, '0'}}},
        {"slave number byte 31 is slave 32", 0, ParamSlaveNumber, bytes({31}), {{ParamSlaveNumber, 32}}},
        {"a master's connection without router", 1, ParamConnectionType, bytes({2}), {{ParamConnectionType, 2}}},
        {"a slave's connection type is not shown", 0, ParamConnectionType, bytes({1}), {}},
        {"a slave naming a unit's network has no router", 0, ParamWifiName, "Lumaflow_12",
         {{ParamWifiName, std::string("Lumaflow_12")}, {ParamConnectionType, 2}}},
        {"the prefix is matched with its letter case", 0, ParamWifiName, "lumaflow_12",
         {{ParamWifiName, std::string("lumaflow_12")}, {ParamConnectionType, 1}}},
        {"a name one letter short of the prefix", 0, ParamWifiName, "Lumaflo",
         {{ParamWifiName, std::string("Lumaflo")}, {ParamConnectionType, 1}}},
        {"a master's name says nothing of its router", 1, ParamWifiName, "Lumaflow_12",
         {{ParamWifiName, std::string("Lumaflow_12")}}},
        {"an address as four octets", 1, ParamGatewayAddress, bytes({192, 168, 4, 2}),
         {{ParamGatewayAddress, bytes({192, 168, 4, 2})}}},
        {"a timer in seconds", 1, ParamNightTimer, bytes({0x01, 0x5F, 0x90}), {{ParamNightTimer, 90000}}},
        {"a link state as reported", 1, ParamWifiLinkState, bytes({7}), {{ParamWifiLinkState, 7}}},
        {"an AT command's echo shows nothing", 1, ParamAtCommand, "OK\r\n", {}},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        record.DeviceMode = c.deviceMode;
        const IncomingReport report = decoded(c.code, c.payload);
        // storeInRecord runs first so that formUpdatesFor sees the record after this report.
        storeInRecord(record, report);
        EXPECT_EQ(formUpdatesFor(report, record), c.expected) << c.what;
    }
}

TEST(FormMapping, AListLeftWithoutSelectionStopsTheApply)
{
    struct Case {
        const char* what;
        // Index into kUnits choosing the mode: 0 is a master without router, 3 a slave without
        // router and 4 a slave with router.
        std::size_t unit; // the mode, from kUnits
        std::uint8_t code;
        std::uint8_t value;
    };
    // Each value lies outside its list: the kUnits channels run from 1 to 13, and slave number
    // bytes from 0 to 31, shown as 1 to 32.
    const Case cases[] = {
        {"channel 0", 0, ParamWifiChannel, 0},
        {"channel 14", 0, ParamWifiChannel, 14},
        {"slave number byte 32", 3, ParamSlaveNumber, 32},
        {"slave number byte 255", 4, ParamSlaveNumber, 255},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        SettingValues tabs;
        readInto(kUnits[c.unit], record, tabs);
        // The out-of-list report comes after a full read, so only this one control is left without
        // a selection.
        takeReport(record, tabs, decoded(c.code, bytes({c.value})));
        // The copy is taken after the bad report, so the check below covers only what the apply
        // itself changes.
        const SettingsRecord before = record;
        RecordingSink sink;
        // The stop names the code whose list has no selection, and comes before anything is
        // written, so the sink stays empty and the record stays as it was.
        EXPECT_EQ(applyWifiSettings(record, tabs, sink), (SettingStop{c.code, StopReason::NoValue})) << c.what;
        EXPECT_TRUE(sink.steps.empty()) << c.what;
        EXPECT_EQ(record, before) << c.what;
    }
}

TEST(FormMapping, AChoiceTheListHasNoItemForKeepsTheList)
{
    SettingsRecord record;
    SettingValues tabs;
    readInto(kUnits[0], record, tabs); // security '3', slave address mode static
    // Security '1', slave address mode 9 and device mode 2 match no item in their lists, so each
    // control must keep the value from the earlier read.
    takeReport(record, tabs, decoded(ParamWifiSecurity, "1"));
    takeReport(record, tabs, decoded(ParamSlaveIpMode, bytes({9})));
    takeReport(record, tabs, decoded(ParamDeviceMode, bytes({2})));
    // number reads the value the control holds, which here must still be the kUnits[0] values:
    // security '3', static address mode 0 and master mode 1.
    EXPECT_EQ(tabs.number(ParamWifiSecurity), '3');
    EXPECT_EQ(tabs.number(ParamSlaveIpMode), 0);
    EXPECT_EQ(tabs.number(ParamDeviceMode), 1);
}

} // namespace
} // namespace kavlo
