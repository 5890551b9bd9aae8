/*
 * Checks the path from a unit's answers through the Wi-Fi and Fan tabs to the writes an apply
 * makes. Tabs stands in for the window: show paints each FormUpdate into a control, and wifiForm
 * and fanForm read the controls back, failing the test for any control no update painted. readInto
 * answers every code of kReadChain from a UnitValues, stores each report in the record, then
 * paints the updates formUpdatesFor derives from that report and record. The round-trip test
 * requires each untouched apply to write the unit's own payloads back and leave the record as
 * read; the other tests pin the ends of the lists and the stops they cause.
 */
#include "core/settings/form_mapping.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/settings/operations.h"
#include "recording_sink.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace kavlo {
namespace {

using test::bytes;
using test::RecordingSink;

// The Wi-Fi and Fan tabs as the window keeps them: which item each list selects, which button of
// each pair is selected, what each field shows. A control no report has painted yet is empty,
// and reading it back is a failure: every value an apply sends must have come from the unit.
class Tabs {
public:
    static constexpr int kSlaveNumbers = 32; // items "1" to "32"
    static constexpr int kChannels = 13;     // items "1" to "13"

    // As the window paints one update.
    void show(const FormUpdate& update)
    {
        const auto& choice = update.choice;
        // An update without a choice leaves a list or button pair as it was, while text fields and
        // sliders are always replaced.
        switch (update.field) {
        case FormField::Role: keep(role, choice); break;
        case FormField::ConnectionType: keep(connection, choice); break;
        case FormField::WifiName: name = update.text; break;
        case FormField::WifiPassword: password = update.text; break;
        // These arrive as zero-based indices that may lie outside the list: channel byte 14 gives
        // index 13, and since 13 is not below kChannels, setListIndex stores -1.
        case FormField::SlaveNumber: setListIndex(slaveNumberIndex, choice, kSlaveNumbers); break;
        case FormField::SlaveIpMode: keep(slaveIpModeIndex, choice); break;
        case FormField::SlaveAddress: slaveAddress = update.text; break;
        case FormField::MasterAddress: masterAddress = update.text; break;
        case FormField::Gateway: gateway = update.text; break;
        case FormField::Channel: setListIndex(channelIndex, choice, kChannels); break;
        case FormField::Security: keep(securityIndex, choice); break;
        case FormField::AllowOff: keep(allowOff, choice); break;
        case FormField::FanDirection: keep(fanDirection, choice); break;
        case FormField::HumiditySensor: keep(humiditySensor, choice); break;
        case FormField::RelaySensor: keep(relaySensor, choice); break;
        case FormField::VoltageSensor: keep(voltageSensor, choice); break;
        case FormField::HumidityThreshold:
            humidityPosition = sliderPosition(static_cast<std::uint8_t>(update.number), 8, 16);
            break;
        case FormField::VoltageThreshold:
            voltagePosition = sliderPosition(static_cast<std::uint8_t>(update.number), 1, 20);
            break;
        case FormField::TurnOffTimer: turnOffTimer = update.text; break;
        case FormField::NightTimer: nightTimer = update.text; break;
        case FormField::PartyTimer: partyTimer = update.text; break;
        case FormField::HumidityScenario: keep(scenario, choice); break;
        case FormField::SerialNumber:
        case FormField::WifiLink:
        case FormField::MasterLink:
        case FormField::FilterTimer: break; // not part of either apply
        }
        // Counted whether or not the update carries a choice, so a value with no item still adds a
        // rule run.
        if (update.runRule)
            ++ruleRuns[update.field];
    }

    // As the window reads its controls for an apply.
    WifiForm wifiForm() const
    {
        WifiForm form;
        // Index 0 of the role pair reads as master, and index 1 of the connection pair as with a
        // router.
        form.master = read(role, "role") == 0;
        form.withRouter = read(connection, "connection type") == 1;
        form.name = read(name, "network name");
        form.password = read(password, "password");
        // A list at -1 gives no number, and the apply answers that with NoChannel or NoSlaveNumber
        // before writing anything.
        form.channel = selectedNumber(read(channelIndex, "channel"));
        form.securityIndex = read(securityIndex, "security");
        form.slaveNumber = selectedNumber(read(slaveNumberIndex, "slave number"));
        form.slaveIpModeIndex = read(slaveIpModeIndex, "slave address mode");
        form.masterAddress = octets(read(masterAddress, "master address"));
        form.slaveAddress = octets(read(slaveAddress, "slave address"));
        form.gateway = octets(read(gateway, "gateway"));
        return form;
    }

    FanForm fanForm() const
    {
        FanForm form;
        form.allowOff = read(allowOff, "allow off") == 1;
        // Both flags come from the one direction pair, so index 0 or 1 sets exactly one of them;
        // the two scenario flags work the same way.
        form.supply = read(fanDirection, "direction") == 0;
        form.exhaust = read(fanDirection, "direction") == 1;
        form.humiditySensor = read(humiditySensor, "humidity sensor") == 1;
        form.relaySensor = read(relaySensor, "relay sensor") == 1;
        form.voltageSensor = read(voltageSensor, "0-10 V sensor") == 1;
        form.humidityPosition = read(humidityPosition, "humidity slider");
        form.voltagePosition = read(voltagePosition, "0-10 V slider");
        form.turnOffTimer = read(turnOffTimer, "turn-off timer");
        form.nightTimer = read(nightTimer, "night timer");
        form.partyTimer = read(partyTimer, "party timer");
        form.exhaustDuo = read(scenario, "humidity scenario") == 1;
        form.supplyExhaustDuo = read(scenario, "humidity scenario") == 0;
        return form;
    }

    // Public so tests can inspect a control directly; nullopt means no update has painted it yet.
    std::optional<int> role, connection, slaveNumberIndex, slaveIpModeIndex, channelIndex, securityIndex;
    std::optional<int> allowOff, fanDirection, humiditySensor, relaySensor, voltageSensor, scenario;
    std::optional<int> humidityPosition, voltagePosition;
    std::optional<std::string> name, password, slaveAddress, masterAddress, gateway;
    std::optional<std::string> turnOffTimer, nightTimer, partyTimer;
    // How many updates for each field asked for that field's rule to run.
    std::map<FormField, int> ruleRuns;

private:
    // A choice without a value leaves the control as it is.
    static void keep(std::optional<int>& control, const std::optional<int>& choice)
    {
        if (choice)
            control = choice;
    }
    // An index the list has no item for leaves it without a selection (-1).
    static void setListIndex(std::optional<int>& control, const std::optional<int>& choice, int count)
    {
        if (choice)
            control = *choice >= 0 && *choice < count ? *choice : -1;
    }
    // Items read "1", "2", ...: the number of the selected item, none without a selection.
    static std::optional<int> selectedNumber(int index)
    {
        return index >= 0 ? std::optional<int>(index + 1) : std::nullopt;
    }
    static Octets octets(const std::string& dotted)
    {
        Octets result{};
        std::istringstream in(dotted);
        for (std::size_t i = 0; i < result.size(); ++i) {
            int octet = 0;
            char dot = 0;
            in >> octet;
            if (i + 1 < result.size())
                in >> dot;
            result[i] = static_cast<std::uint8_t>(octet);
        }
        return result;
    }
    template <typename T>
    static T read(const std::optional<T>& control, const char* what)
    {
        // The failure is recorded but a default value is returned, so the apply runs on and any
        // other unpainted control is reported as well.
        if (!control) {
            ADD_FAILURE() << "the apply read the " << what << ", which no report painted";
            return T{};
        }
        return *control;
    }
};

// What a unit stores: the record's fields and the three timers, which have no field.
struct UnitValues {
    const char* what;
    // As read from the unit; after each apply the record must still equal it.
    SettingsRecord record;
    std::uint32_t turnOff, night, party; // seconds
};

// Three bytes, most significant first: 5400 s is 0x001518, sent as 0x00 0x15 0x18. Only the low 24
// bits are kept, and every timer in kUnits fits.
std::string durationBytes(std::uint32_t seconds)
{
    return bytes({static_cast<int>(seconds >> 16 & 0xFF), static_cast<int>(seconds >> 8 & 0xFF),
                  static_cast<int>(seconds & 0xFF)});
}

// The payload a unit answers a read request of code with: the encoding a write of it uses.
std::string answerPayload(const UnitValues& unit, std::uint8_t code)
{
    // One-byte values go through bytes(), while names and addresses are returned as stored, so
    // addresses stay four raw bytes.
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
    case ParamTurnOffTimer: return durationBytes(unit.turnOff);
    case ParamNightTimer: return durationBytes(unit.night);
    case ParamPartyTimer: return durationBytes(unit.party);
    case ParamHumidityScenario: return bytes({r.HumidityScenario});
    case ParamGatewayAddress: return r.GatewayAddress;
    default: return {};
    }
}

// One input report of code carrying payload, zero-filled like the unit's 64 bytes after the ID.
IncomingReport decoded(std::uint8_t code, const std::string& payload)
{
    // The payload must fit in the 62 bytes after the code and length bytes.
    std::vector<std::uint8_t> data(64, 0);
    data[0] = code;
    data[1] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), data.begin() + 2);
    const auto report = decodeReport(data);
    // A report that fails to decode fails the test and yields a default IncomingReport, so the
    // caller carries on.
    EXPECT_TRUE(report) << "code " << int{code};
    return report.value_or(IncomingReport{});
}

// A read of every parameter, as the session takes it: each answer is stored in the record, then
// shown.
void readInto(const UnitValues& unit, SettingsRecord& record, Tabs& tabs)
{
    // kReadChain sets which codes are asked and in what order; a field none of them paints makes
    // the later form read fail.
    for (const std::uint8_t code : kReadChain) {
        const IncomingReport report = decoded(code, answerPayload(unit, code));
        // Stored first because formUpdatesFor also reads the record: the role it holds changes how
        // the name and connection type are shown.
        storeInRecord(record, report);
        for (const FormUpdate& update : formUpdatesFor(report, record))
            tabs.show(update);
    }
}

// The last payload of each code an apply wrote.
std::map<int, std::string> written(const RecordingSink& sink)
{
    // A later write of the same code replaces an earlier one.
    std::map<int, std::string> values;
    for (const auto& step : sink.steps)
        values[step.code] = step.payload;
    return values;
}

// The security argument is a character, so '3' is stored as the digit's byte, like the digit
// payloads the security cases use.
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
    r.WifiSecurity = static_cast<std::uint8_t>(security);
    r.GatewayAddress = std::move(gateway);
    return r;
}

// Works on a copy and sets only the Fan tab's fields; the timers are kept in UnitValues instead.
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

// Four raw bytes, in the same form as the other stored addresses.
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

// For every mode in kUnits, reading everything and applying both tabs untouched must write each
// code back exactly as the unit answered it.
TEST(FormMapping, WhatAUnitReportsIsWhatAnUntouchedApplySendsBack)
{
    // at() throws for a code the apply never wrote, and the test framework reports that as a
    // failure.
    const std::uint8_t wifiCodes[] = {ParamSlaveNumber, ParamSlaveIpMode, ParamSlaveAddress, ParamDeviceMode,
                                      ParamConnectionType, ParamWifiName, ParamWifiPassword, ParamMasterAddress,
                                      ParamWifiChannel, ParamWifiSecurity, ParamGatewayAddress};
    const std::uint8_t fanCodes[] = {ParamAllowOff, ParamFanDirection, ParamHumiditySensor, ParamRelaySensor,
                                     ParamVoltageSensor, ParamHumidityThreshold, ParamVoltageThreshold,
                                     ParamTurnOffTimer, ParamNightTimer, ParamPartyTimer, ParamHumidityScenario};
    for (const UnitValues& unit : kUnits) {
        SCOPED_TRACE(unit.what);
        SettingsRecord record;
        Tabs tabs;
        readInto(unit, record, tabs);

        RecordingSink wifiSink;
        // ASSERT ends the whole test if this apply stops, so later units are not checked.
        ASSERT_EQ(applyWifiSettings(record, tabs.wifiForm(), wifiSink), ApplyStop::None);
        const auto wifiWritten = written(wifiSink);
        for (const std::uint8_t code : wifiCodes)
            EXPECT_EQ(wifiWritten.at(code), answerPayload(unit, code)) << "code " << int{code};
        EXPECT_EQ(record, unit.record);

        RecordingSink fanSink;
        ASSERT_EQ(applyFanSettings(record, tabs.fanForm(), fanSink), ApplyStop::None);
        const auto fanWritten = written(fanSink);
        for (const std::uint8_t code : fanCodes)
            EXPECT_EQ(fanWritten.at(code), answerPayload(unit, code)) << "code " << int{code};
        EXPECT_EQ(record, unit.record);
    }
}

// Empty text and number 0, so it compares equal to what formUpdatesFor gives for a field that is
// only a list choice.
FormUpdate choiceOf(FormField field, std::optional<int> choice, bool runRule = false)
{
    return {field, choice, {}, 0, runRule};
}

TEST(FormMapping, ValuesAtTheEdgesOfTheLists)
{
    struct Case {
        const char* what;
        std::uint8_t deviceMode;
        std::uint8_t code;
        std::string payload;
        std::vector<FormUpdate> expected;
    };
    // Security answers are digit characters: '0', '2', '3' and '4' give items 0 to 3, and '1' has
    // no item. The channel index is the byte minus 1 and the slave number index is the byte
    // itself, both left for the window to range-check.
    const Case cases[] = {
        {"open security", 1, ParamWifiSecurity, "0", {choiceOf(FormField::Security, 0, true)}},
        {"WPA_PSK", 1, ParamWifiSecurity, "2", {choiceOf(FormField::Security, 1, true)}},
        {"WPA2_PSK", 1, ParamWifiSecurity, "3", {choiceOf(FormField::Security, 2, true)}},
        {"WPA_WPA2_PSK", 1, ParamWifiSecurity, "4", {choiceOf(FormField::Security, 3, true)}},
        {"security '1' is no item, the rule still runs", 1, ParamWifiSecurity, "1",
         {choiceOf(FormField::Security, std::nullopt, true)}},
        {"security as a small number, not a digit", 1, ParamWifiSecurity, bytes({4}),
         {choiceOf(FormField::Security, std::nullopt, true)}},
        {"slave address by DHCP is the first item", 0, ParamSlaveIpMode, bytes({1}),
         {choiceOf(FormField::SlaveIpMode, 0, true)}},
        {"a static slave address is the second", 0, ParamSlaveIpMode, bytes({0}),
         {choiceOf(FormField::SlaveIpMode, 1, true)}},
        {"slave address mode 2 is no item, the rule still runs", 0, ParamSlaveIpMode, bytes({2}),
         {choiceOf(FormField::SlaveIpMode, std::nullopt, true)}},
        {"channel 1 is the first item", 1, ParamWifiChannel, bytes({1}), {choiceOf(FormField::Channel, 0)}},
        {"channel 0 is before the list", 1, ParamWifiChannel, bytes({0}), {choiceOf(FormField::Channel, -1)}},
        {"channel 14 is past the list", 1, ParamWifiChannel, bytes({14}), {choiceOf(FormField::Channel, 13)}},
        {"slave 32 is the last item", 0, ParamSlaveNumber, bytes({31}), {choiceOf(FormField::SlaveNumber, 31)}},
        {"slave number byte 32 is past the list", 0, ParamSlaveNumber, bytes({32}),
         {choiceOf(FormField::SlaveNumber, 32)}},
        {"a master's connection without router", 1, ParamConnectionType, bytes({2}),
         {choiceOf(FormField::ConnectionType, 0)}},
        {"a master's connection type 3 changes nothing", 1, ParamConnectionType, bytes({3}),
         {choiceOf(FormField::ConnectionType, std::nullopt)}},
        {"a slave's connection type is not shown", 0, ParamConnectionType, bytes({1}), {}},
        {"a slave naming a unit's network has no router", 0, ParamWifiName, "Lumaflow_12",
         {{FormField::WifiName, std::nullopt, "Lumaflow_12", 0, false}, choiceOf(FormField::ConnectionType, 0)}},
        {"the prefix is matched with its letter case", 0, ParamWifiName, "lumaflow_12",
         {{FormField::WifiName, std::nullopt, "lumaflow_12", 0, false}, choiceOf(FormField::ConnectionType, 1)}},
        {"a name one letter short of the prefix", 0, ParamWifiName, "Lumaflo",
         {{FormField::WifiName, std::nullopt, "Lumaflo", 0, false}, choiceOf(FormField::ConnectionType, 1)}},
        {"a master's name says nothing of its router", 1, ParamWifiName, "Lumaflow_12",
         {{FormField::WifiName, std::nullopt, "Lumaflow_12", 0, false}}},
        {"role 2 selects neither button", 1, ParamDeviceMode, bytes({2}), {choiceOf(FormField::Role, std::nullopt)}},
        {"a check box left alone by a 2", 1, ParamAllowOff, bytes({2}), {choiceOf(FormField::AllowOff, std::nullopt)}},
        {"any non-zero link state is connected", 1, ParamWifiLinkState, bytes({7}), {choiceOf(FormField::WifiLink, 1)}},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        // Set before the report because several mappings depend on the role: a slave's connection
        // type is not shown, and a slave's name picks the connection by whether it starts with the
        // prefix, letter case included.
        record.DeviceMode = c.deviceMode;
        const IncomingReport report = decoded(c.code, c.payload);
        storeInRecord(record, report);
        EXPECT_EQ(formUpdatesFor(report, record), c.expected) << c.what;
    }
}

TEST(FormMapping, AListLeftWithoutSelectionStopsTheApply)
{
    struct Case {
        const char* what;
        std::size_t unit; // the mode, from kUnits
        std::uint8_t code;
        std::uint8_t value;
        ApplyStop expected;
    };
    // Channel byte 14 gives index 13, Tabs turns that into -1, wifiForm reads no channel, and the
    // apply stops with NoChannel.
    const Case cases[] = {
        {"channel 0", 0, ParamWifiChannel, 0, ApplyStop::NoChannel},
        {"channel 14", 0, ParamWifiChannel, 14, ApplyStop::NoChannel},
        {"slave number byte 32", 3, ParamSlaveNumber, 32, ApplyStop::NoSlaveNumber},
        {"slave number byte 255", 4, ParamSlaveNumber, 255, ApplyStop::NoSlaveNumber},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        Tabs tabs;
        // Units 3 and 4 are slaves, and unit 0 is a master without a router.
        readInto(kUnits[c.unit], record, tabs);
        // The bad value is stored and painted over a complete read, so every other control holds a
        // valid value.
        const IncomingReport report = decoded(c.code, bytes({c.value}));
        storeInRecord(record, report);
        for (const FormUpdate& update : formUpdatesFor(report, record))
            tabs.show(update);
        RecordingSink sink;
        EXPECT_EQ(applyWifiSettings(record, tabs.wifiForm(), sink), c.expected) << c.what;
        // The stop comes before the first write, so the sink stays empty.
        EXPECT_TRUE(sink.steps.empty()) << c.what;
    }
}

// Here the reports are only painted, not stored in the record.
TEST(FormMapping, AnUnknownSecurityKeepsTheListButRunsItsRule)
{
    SettingsRecord record;
    Tabs tabs;
    readInto(kUnits[0], record, tabs); // security '3', slave address mode static
    ASSERT_EQ(tabs.securityIndex, 2);
    // Security '1' has no item, so the list keeps index 2 from the read.
    for (const FormUpdate& update : formUpdatesFor(decoded(ParamWifiSecurity, "1"), record))
        tabs.show(update);
    // Address mode 9 has no item either, so the list keeps index 1.
    for (const FormUpdate& update : formUpdatesFor(decoded(ParamSlaveIpMode, bytes({9})), record))
        tabs.show(update);
    EXPECT_EQ(tabs.securityIndex, 2);
    EXPECT_EQ(tabs.slaveIpModeIndex, 1);
    // Two runs each: one from the read and one from the value with no item.
    EXPECT_EQ(tabs.ruleRuns[FormField::Security], 2);
    EXPECT_EQ(tabs.ruleRuns[FormField::SlaveIpMode], 2);
}

} // namespace
} // namespace kavlo
