#include "core/settings/operations.h"

#include "core/device/param_codes.h"
#include "core/settings/form_mapping.h"
#include "core/device/unit_text.h"

#include <chrono>

namespace kavlo {
namespace {

using namespace std::chrono_literals;

std::string octetsText(const Octets& octets)
{
    return std::string(octets.begin(), octets.end());
}

void sendByte(ParameterSink& sink, std::uint8_t code, std::uint8_t value)
{
    sink.send(code, byteValue(value));
}

} // namespace

ApplyStop applyWifiSettings(SettingsRecord& record, const WifiForm& form, ParameterSink& sink)
{
    ApplyStop check = ApplyStop::None;
    if (form.master) {
        record.DeviceMode = 1;
        if (form.withRouter) {
            record.ConnectionType = 1;
            record.MasterAddress = octetsText(form.masterAddress);
            if (form.name.empty())
                check = ApplyStop::NameEmpty;
        } else {
            record.ConnectionType = 2;
            record.MasterAddress = octetsText(kNoRouterMasterAddress);
            if (!form.channel)
                return ApplyStop::NoChannel;
            record.WifiChannel = channelByteOf(*form.channel);
            if (auto security = securityCharacterOfIndex(form.securityIndex))
                record.WifiSecurity = *security;
            if (passwordTooShort(form.password) && form.securityIndex != 0)
                check = ApplyStop::PasswordTooShort;
        }
    } else {
        record.DeviceMode = 0;
        record.ConnectionType = 1;
        if (!form.slaveNumber)
            return ApplyStop::NoSlaveNumber;
        record.SlaveNumber = slaveNumberByteOf(*form.slaveNumber);
        record.SlaveAddress = octetsText(form.slaveAddress);
        if (form.name.empty())
            check = ApplyStop::NameEmpty;
        if (form.withRouter) {
            record.MasterAddress = octetsText(form.masterAddress);
            if (auto mode = slaveIpModeOfIndex(form.slaveIpModeIndex))
                record.SlaveIpMode = *mode;
        } else {
            record.MasterAddress = octetsText(kNoRouterMasterAddress);
            record.SlaveIpMode = 1;
        }
    }
    record.WifiName = form.name;
    record.WifiPassword = form.password;
    record.GatewayAddress = octetsText(form.gateway);
    // Both texts are sent whatever the role, so neither may outgrow what the unit keeps.
    if (check == ApplyStop::None && nameTooLong(form.name))
        check = ApplyStop::NameTooLong;
    if (check == ApplyStop::None && passwordTooLong(form.password))
        check = ApplyStop::PasswordTooLong;
    if (check != ApplyStop::None)
        return check;

    sendWifiBatch(record, sink);
    // The module only picks up new settings when it starts.
    sink.pause(100ms);
    sendByte(sink, ParamWifiModule, 0);
    sink.pause(250ms);
    sendByte(sink, ParamWifiModule, 1);
    return ApplyStop::None;
}

void sendWifiBatch(const SettingsRecord& record, ParameterSink& sink)
{
    sendByte(sink, ParamWriteMode, 1);
    sendByte(sink, ParamSlaveNumber, record.SlaveNumber);
    sendByte(sink, ParamSlaveIpMode, record.SlaveIpMode);
    sink.send(ParamSlaveAddress, record.SlaveAddress);
    sendByte(sink, ParamDeviceMode, record.DeviceMode);
    sendByte(sink, ParamConnectionType, record.ConnectionType);
    sink.send(ParamWifiName, record.WifiName);
    sink.send(ParamWifiPassword, record.WifiPassword);
    sink.send(ParamMasterAddress, record.MasterAddress);
    sendByte(sink, ParamWifiChannel, record.WifiChannel);
    sendByte(sink, ParamWifiSecurity, record.WifiSecurity);
    sink.send(ParamGatewayAddress, record.GatewayAddress);
    sendByte(sink, ParamWriteMode, 0);
}

std::optional<std::uint32_t> parseTimeField(std::string_view text)
{
    if (text.size() < 5)
        return std::nullopt;
    auto twoDigits = [](char a, char b) -> std::optional<std::uint32_t> {
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return std::nullopt;
        return static_cast<std::uint32_t>((a - '0') * 10 + (b - '0'));
    };
    const auto hours = twoDigits(text[0], text[1]);
    const auto minutes = twoDigits(text[3], text[4]);
    if (!hours || !minutes)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60;
}

std::string durationPayload(std::uint32_t seconds)
{
    return {static_cast<char>((seconds >> 16) & 0xFF), static_cast<char>((seconds >> 8) & 0xFF),
            static_cast<char>(seconds & 0xFF)};
}

ApplyStop applyFanSettings(SettingsRecord& record, const FanForm& form, ParameterSink& sink)
{
    record.AllowOff = form.allowOff ? 1 : 0;
    if (form.supply)
        record.FanDirection = 0;
    else if (form.exhaust)
        record.FanDirection = 1;
    record.HumiditySensorOn = form.humiditySensor ? 1 : 0;
    record.RelaySensorOn = form.relaySensor ? 1 : 0;
    record.VoltageSensorOn = form.voltageSensor ? 1 : 0;
    if (form.exhaustDuo)
        record.HumidityScenario = 1;
    else if (form.supplyExhaustDuo)
        record.HumidityScenario = 0;

    // Every timer is read before the first write, so an unreadable field sends nothing at all
    // instead of leaving the unit in write mode halfway through a batch.
    const auto turnOff = parseTimeField(form.turnOffTimer);
    if (!turnOff)
        return ApplyStop::BadTurnOffTimer;
    const auto night = parseTimeField(form.nightTimer);
    if (!night)
        return ApplyStop::BadNightTimer;
    const auto party = parseTimeField(form.partyTimer);
    if (!party)
        return ApplyStop::BadPartyTimer;

    sendByte(sink, ParamWriteMode, 1);
    sendByte(sink, ParamAllowOff, record.AllowOff);
    sendByte(sink, ParamFanDirection, record.FanDirection);
    sendByte(sink, ParamHumiditySensor, record.HumiditySensorOn);
    sendByte(sink, ParamRelaySensor, record.RelaySensorOn);
    sendByte(sink, ParamVoltageSensor, record.VoltageSensorOn);
    sendByte(sink, ParamHumidityThreshold, thresholdOfPosition(form.humidityPosition));
    sendByte(sink, ParamVoltageThreshold, thresholdOfPosition(form.voltagePosition));
    sink.send(ParamTurnOffTimer, durationPayload(*turnOff));
    sink.send(ParamNightTimer, durationPayload(*night));
    sink.send(ParamPartyTimer, durationPayload(*party));
    sendByte(sink, ParamHumidityScenario, record.HumidityScenario);
    sendByte(sink, ParamWriteMode, 0);
    return ApplyStop::None;
}

void pollStatus(ParameterSink& sink, bool filterPageShown)
{
    sendByte(sink, ParamReadRequest, ParamWifiLinkState);
    sink.pause(20ms);
    sendByte(sink, ParamReadRequest, ParamMasterLinkState);
    if (filterPageShown) {
        sink.pause(20ms);
        sendByte(sink, ParamReadRequest, ParamFilterTimer);
    }
}

void resetFilterTimer(ParameterSink& sink)
{
    sendByte(sink, ParamResetFilterTimer, 0);
}

void restoreDefaults(ParameterSink& sink)
{
    sendByte(sink, ParamWriteMode, 1);
    sendByte(sink, ParamRestoreDefaults, 0);
    sink.pause(200ms);
    startReadChain(sink);
}

void startReadChain(ParameterSink& sink)
{
    sendByte(sink, ParamReadRequest, ParamDeviceMode);
}

void sendSearchStart(ParameterSink& sink)
{
    sendByte(sink, ParamAtPassThrough, 1);
    sink.send(ParamAtCommand, "AT+CWQAP\r\n");
    sink.pause(100ms);
    sink.send(ParamAtCommand, "AT+CWMODE_DEF=1\r\n");
    sink.pause(100ms);
    sink.send(ParamAtCommand, "AT+CWLAP\r\n");
}

void sendSearchEnd(ParameterSink& sink)
{
    sendByte(sink, ParamAtPassThrough, 0);
    sendByte(sink, ParamWifiModule, 0);
    sink.pause(200ms);
    sendByte(sink, ParamWifiModule, 1);
}

} // namespace kavlo
