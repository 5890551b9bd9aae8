/*
 * Builds the report sequences sent to a unit by writing sends and pauses into a ParameterSink,
 * which the session collects into one batch. The two applies first validate the form and return
 * its stop without writing anything. Otherwise they update the record from the form and put their
 * writes between write mode 1 and write mode 0. Single bytes go out through byteValue, and timers
 * go out as durationPayload's three bytes.
 */
#include "core/settings/operations.h"

#include "core/device/param_codes.h"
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

SettingStop applyWifiSettings(SettingsRecord& record, const SettingValues& form, ParameterSink& sink)
{
    if (const SettingStop stop = validateWifi(form))
        return stop;
    // Validated: the role, the connection type and every list the branch reads hold a value.
    const auto byteOf = [&form](std::uint8_t code) {
        // Undoes the offset formUpdatesFor added: a form value of 1 with an offset of 1 is sent as
        // 0. The value is read without a check, which validateWifi makes possible.
        return static_cast<std::uint8_t>(*form.number(code) - settingOf(code)->byteOffset);
    };
    const WifiLayout layout = wifiLayout(*form.number(ParamDeviceMode), *form.number(ParamConnectionType));
    const bool withRouter = layout == MasterWithRouter || layout == SlaveWithRouter;
    // A layout is a bit flag, so this tests whether it belongs to the master set.
    if (layout & kMasterLayouts) {
        record.DeviceMode = 1;
        if (withRouter) {
            record.ConnectionType = 1;
            record.MasterAddress = form.bytes(ParamMasterAddress);
        } else {
            record.ConnectionType = 2;
            record.MasterAddress = octetsText(kNoRouterMasterAddress);
            record.WifiChannel = byteOf(ParamWifiChannel);
            if (form.contains(ParamWifiSecurity))
                record.WifiSecurity = byteOf(ParamWifiSecurity);
        }
    } else {
        record.DeviceMode = 0;
        // A slave always joins a network, the router's or its master's.
        record.ConnectionType = 1;
        record.SlaveNumber = byteOf(ParamSlaveNumber);
        record.SlaveAddress = form.bytes(ParamSlaveAddress);
        if (withRouter) {
            record.MasterAddress = form.bytes(ParamMasterAddress);
            if (form.contains(ParamSlaveIpMode))
                record.SlaveIpMode = byteOf(ParamSlaveIpMode);
        } else {
            record.MasterAddress = octetsText(kNoRouterMasterAddress);
            record.SlaveIpMode = 1;
        }
    }
    // Name, password and gateway are taken from the form in every layout.
    record.WifiName = form.bytes(ParamWifiName);
    record.WifiPassword = form.bytes(ParamWifiPassword);
    record.GatewayAddress = form.bytes(ParamGatewayAddress);

    sendWifiBatch(record, sink);
    // The module only picks up new settings when it starts.
    sink.pause(100ms);
    sendByte(sink, ParamWifiModule, 0);
    sink.pause(250ms);
    sendByte(sink, ParamWifiModule, 1);
    return {};
}

// Sends every Wi-Fi field of the record, also those this apply left unchanged, in this fixed
// order, between write mode 1 and write mode 0.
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

// Three bytes, high byte first; for example, 3600 seconds gives 0x00, 0x0E, 0x10. Bits above the
// lowest 24 are dropped.
std::string durationPayload(std::uint32_t seconds)
{
    return {static_cast<char>((seconds >> 16) & 0xFF), static_cast<char>((seconds >> 8) & 0xFF),
            static_cast<char>(seconds & 0xFF)};
}

SettingStop applyFanSettings(SettingsRecord& record, const SettingValues& form, ParameterSink& sink)
{
    if (const SettingStop stop = validateFan(form))
        return stop;
    // Validated: every value but the two radio pairs' is there and within its limits.
    const auto byteOf = [&form](std::uint8_t code) { return static_cast<std::uint8_t>(*form.number(code)); };
    const auto secondsOf = [&form](std::uint8_t code) { return static_cast<std::uint32_t>(*form.number(code)); };
    record.AllowOff = byteOf(ParamAllowOff);
    // A direction or scenario missing from the form leaves the record's value, which is still sent
    // below.
    if (form.contains(ParamFanDirection))
        record.FanDirection = byteOf(ParamFanDirection);
    record.HumiditySensorOn = byteOf(ParamHumiditySensor);
    record.RelaySensorOn = byteOf(ParamRelaySensor);
    record.VoltageSensorOn = byteOf(ParamVoltageSensor);
    if (form.contains(ParamHumidityScenario))
        record.HumidityScenario = byteOf(ParamHumidityScenario);

    sendByte(sink, ParamWriteMode, 1);
    sendByte(sink, ParamAllowOff, record.AllowOff);
    sendByte(sink, ParamFanDirection, record.FanDirection);
    sendByte(sink, ParamHumiditySensor, record.HumiditySensorOn);
    sendByte(sink, ParamRelaySensor, record.RelaySensorOn);
    sendByte(sink, ParamVoltageSensor, record.VoltageSensorOn);
    // The thresholds go out as the unit's percentages and are not kept in the record.
    sendByte(sink, ParamHumidityThreshold, byteOf(ParamHumidityThreshold));
    sendByte(sink, ParamVoltageThreshold, byteOf(ParamVoltageThreshold));
    sink.send(ParamTurnOffTimer, durationPayload(secondsOf(ParamTurnOffTimer)));
    sink.send(ParamNightTimer, durationPayload(secondsOf(ParamNightTimer)));
    sink.send(ParamPartyTimer, durationPayload(secondsOf(ParamPartyTimer)));
    sendByte(sink, ParamHumidityScenario, record.HumidityScenario);
    sendByte(sink, ParamWriteMode, 0);
    return {};
}

// Asks for both link states 20 ms apart. The filter timer is asked for only while its page is
// shown.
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

// The final startReadChain request is removed by the session, which then sends the whole read
// chain itself.
void restoreDefaults(ParameterSink& sink)
{
    sendByte(sink, ParamWriteMode, 1);
    sendByte(sink, ParamRestoreDefaults, 0);
    sink.pause(200ms);
    startReadChain(sink);
}

// Writes only the first request of the chain; the session's kReadChain covers the rest.
void startReadChain(ParameterSink& sink)
{
    sendByte(sink, ParamReadRequest, ParamDeviceMode);
}

void sendSearchStart(ParameterSink& sink)
{
    // Turns pass-through on, then sends the module's AT commands 100 ms apart: leave the current
    // access point, set station mode, and list the access points in reach.
    sendByte(sink, ParamAtPassThrough, 1);
    sink.send(ParamAtCommand, "AT+CWQAP\r\n");
    sink.pause(100ms);
    sink.send(ParamAtCommand, "AT+CWMODE_DEF=1\r\n");
    sink.pause(100ms);
    sink.send(ParamAtCommand, "AT+CWLAP\r\n");
}

void sendSearchEnd(ParameterSink& sink)
{
    // Turns pass-through off and restarts the module, off and then on 200 ms later, as the Wi-Fi
    // apply does.
    sendByte(sink, ParamAtPassThrough, 0);
    sendByte(sink, ParamWifiModule, 0);
    sink.pause(200ms);
    sendByte(sink, ParamWifiModule, 1);
}

} // namespace kavlo
