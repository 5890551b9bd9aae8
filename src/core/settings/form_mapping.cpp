#include "core/settings/form_mapping.h"

#include "core/device/param_codes.h"

#include <array>
#include <string_view>

namespace kavlo {
namespace {

constexpr std::array<std::uint8_t, 4> kSecurityCharacters{'0', '2', '3', '4'};

// A slave that names one of these networks joins a master's own network, not a router's.
constexpr std::string_view kUnitNetworkPrefix = "Lumaflow";

// 1 picks one state, 0 the other; any other value leaves the control as it is.
std::optional<int> binaryChoice(std::uint8_t value)
{
    if (value == 0 || value == 1)
        return value;
    return std::nullopt;
}

FormUpdate choice(FormField field, std::optional<int> value, bool runRule = false)
{
    return {field, value, {}, 0, runRule};
}

FormUpdate text(FormField field, std::string value)
{
    return {field, std::nullopt, std::move(value), 0, false};
}

FormUpdate number(FormField field, std::uint32_t value)
{
    return {field, std::nullopt, {}, value, false};
}

} // namespace

std::optional<std::uint8_t> securityCharacterOfIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(kSecurityCharacters.size()))
        return std::nullopt;
    return kSecurityCharacters[static_cast<std::size_t>(index)];
}

std::optional<int> securityIndexOfCharacter(std::uint8_t character)
{
    for (std::size_t i = 0; i < kSecurityCharacters.size(); ++i)
        if (kSecurityCharacters[i] == character)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::uint8_t> slaveIpModeOfIndex(int index)
{
    if (index == 0)
        return 1;
    if (index == 1)
        return 0;
    return std::nullopt;
}

std::optional<int> slaveIpModeIndexOf(std::uint8_t mode)
{
    if (mode == 1)
        return 0;
    if (mode == 0)
        return 1;
    return std::nullopt;
}

std::uint8_t slaveNumberByteOf(int number)
{
    return static_cast<std::uint8_t>(number - 1);
}

int slaveNumberIndexOf(std::uint8_t value)
{
    return value;
}

std::uint8_t channelByteOf(int channel)
{
    return static_cast<std::uint8_t>(channel);
}

int channelIndexOf(std::uint8_t value)
{
    return value - 1;
}

std::uint8_t thresholdOfPosition(int position)
{
    return static_cast<std::uint8_t>(position * 5);
}

std::vector<FormUpdate> formUpdatesFor(const IncomingReport& report, const SettingsRecord& record)
{
    const std::uint8_t v = report.byteValue;
    switch (report.code) {
    case ParamDeviceMode:
        // 1 is a master (choice 0), 0 a slave (choice 1).
        return {choice(FormField::Role, v == 1 ? std::optional<int>(0) : v == 0 ? std::optional<int>(1) : std::nullopt)};
    case ParamConnectionType:
        // Only a master keeps its connection type; a slave's follows from its network name.
        if (record.DeviceMode != 1)
            return {};
        return {choice(FormField::ConnectionType,
                       v == 1 ? std::optional<int>(1) : v == 2 ? std::optional<int>(0) : std::nullopt)};
    case ParamWifiName: {
        std::vector<FormUpdate> updates{text(FormField::WifiName, report.text)};
        if (record.DeviceMode == 0)
            updates.push_back(choice(FormField::ConnectionType, report.text.starts_with(kUnitNetworkPrefix) ? 0 : 1));
        return updates;
    }
    case ParamWifiPassword: return {text(FormField::WifiPassword, report.text)};
    case ParamSlaveNumber: return {choice(FormField::SlaveNumber, slaveNumberIndexOf(v))};
    case ParamSlaveIpMode: return {choice(FormField::SlaveIpMode, slaveIpModeIndexOf(v), true)};
    case ParamSlaveAddress: return {text(FormField::SlaveAddress, addressText(report.address))};
    case ParamMasterAddress: return {text(FormField::MasterAddress, addressText(report.address))};
    case ParamGatewayAddress: return {text(FormField::Gateway, addressText(report.address))};
    case ParamWifiChannel: return {choice(FormField::Channel, channelIndexOf(v))};
    case ParamWifiSecurity: return {choice(FormField::Security, securityIndexOfCharacter(v), true)};
    case ParamAllowOff: return {choice(FormField::AllowOff, binaryChoice(v))};
    case ParamFanDirection: return {choice(FormField::FanDirection, binaryChoice(v))};
    case ParamHumiditySensor: return {choice(FormField::HumiditySensor, binaryChoice(v))};
    case ParamRelaySensor: return {choice(FormField::RelaySensor, binaryChoice(v))};
    case ParamVoltageSensor: return {choice(FormField::VoltageSensor, binaryChoice(v))};
    case ParamHumidityThreshold: return {number(FormField::HumidityThreshold, v)};
    case ParamVoltageThreshold: return {number(FormField::VoltageThreshold, v)};
    case ParamTurnOffTimer: return {text(FormField::TurnOffTimer, timeText(report.seconds))};
    case ParamNightTimer: return {text(FormField::NightTimer, timeText(report.seconds))};
    case ParamPartyTimer: return {text(FormField::PartyTimer, timeText(report.seconds))};
    case ParamHumidityScenario: return {choice(FormField::HumidityScenario, binaryChoice(v))};
    case ParamSerialNumber: return {text(FormField::SerialNumber, report.text)};
    case ParamWifiLinkState: return {choice(FormField::WifiLink, v != 0 ? 1 : 0)};
    case ParamMasterLinkState: return {choice(FormField::MasterLink, v != 0 ? 1 : 0)};
    case ParamFilterTimer: return {number(FormField::FilterTimer, report.seconds)};
    default: return {}; // AT command echoes change nothing
    }
}

} // namespace kavlo
