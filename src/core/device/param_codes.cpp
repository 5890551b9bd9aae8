#include "core/device/param_codes.h"

#include <array>

namespace kavlo {
namespace {

using K = PayloadKind;

constexpr std::array kParams{
    ParamInfo{ParamAtCommand, "ParamAtCommand", K::Text, 0},
    ParamInfo{ParamWifiModule, "ParamWifiModule", K::Byte, 0},
    ParamInfo{ParamAtPassThrough, "ParamAtPassThrough", K::Text, 0},
    ParamInfo{ParamDeviceMode, "ParamDeviceMode", K::Byte, ParamConnectionType},
    ParamInfo{ParamWifiName, "ParamWifiName", K::Text, ParamWifiPassword},
    ParamInfo{ParamWifiPassword, "ParamWifiPassword", K::Text, ParamSlaveNumber},
    ParamInfo{ParamSlaveNumber, "ParamSlaveNumber", K::Byte, ParamSlaveIpMode},
    ParamInfo{ParamSlaveIpMode, "ParamSlaveIpMode", K::Byte, ParamSlaveAddress},
    ParamInfo{ParamSlaveAddress, "ParamSlaveAddress", K::Address, ParamMasterAddress},
    ParamInfo{ParamMasterAddress, "ParamMasterAddress", K::Address, ParamWifiChannel},
    ParamInfo{ParamConnectionType, "ParamConnectionType", K::Byte, ParamWifiName},
    ParamInfo{ParamWriteMode, "ParamWriteMode", K::Byte, 0},
    ParamInfo{ParamWifiChannel, "ParamWifiChannel", K::Byte, ParamWifiSecurity},
    ParamInfo{ParamWifiSecurity, "ParamWifiSecurity", K::Character, ParamAllowOff},
    ParamInfo{ParamReadRequest, "ParamReadRequest", K::Byte, 0},
    ParamInfo{ParamSerialNumber, "ParamSerialNumber", K::SerialText, 0},
    ParamInfo{ParamAllowOff, "ParamAllowOff", K::Byte, ParamFanDirection},
    ParamInfo{ParamFanDirection, "ParamFanDirection", K::Byte, ParamHumiditySensor},
    ParamInfo{ParamHumiditySensor, "ParamHumiditySensor", K::Byte, ParamRelaySensor},
    ParamInfo{ParamRelaySensor, "ParamRelaySensor", K::Byte, ParamVoltageSensor},
    ParamInfo{ParamVoltageSensor, "ParamVoltageSensor", K::Byte, ParamHumidityThreshold},
    ParamInfo{ParamHumidityThreshold, "ParamHumidityThreshold", K::Byte, ParamVoltageThreshold},
    ParamInfo{ParamVoltageThreshold, "ParamVoltageThreshold", K::Byte, ParamTurnOffTimer},
    ParamInfo{ParamNightTimer, "ParamNightTimer", K::Duration, ParamPartyTimer},
    ParamInfo{ParamPartyTimer, "ParamPartyTimer", K::Duration, ParamHumidityScenario},
    ParamInfo{ParamTurnOffTimer, "ParamTurnOffTimer", K::Duration, ParamNightTimer},
    ParamInfo{ParamWifiLinkState, "ParamWifiLinkState", K::Byte, 0},
    ParamInfo{ParamFilterTimer, "ParamFilterTimer", K::Duration, 0},
    ParamInfo{ParamRestoreDefaults, "ParamRestoreDefaults", K::Byte, 0},
    ParamInfo{ParamResetFilterTimer, "ParamResetFilterTimer", K::Byte, 0},
    ParamInfo{ParamMasterLinkState, "ParamMasterLinkState", K::Byte, 0},
    ParamInfo{ParamHumidityScenario, "ParamHumidityScenario", K::Byte, ParamGatewayAddress},
    ParamInfo{ParamGatewayAddress, "ParamGatewayAddress", K::Address, 0},
};

constexpr std::array<const ParamInfo*, 256> makeIndex()
{
    std::array<const ParamInfo*, 256> index{};
    for (const auto& p : kParams)
        index[p.code] = &p;
    return index;
}

constexpr auto kIndex = makeIndex();

} // namespace

const ParamInfo* findParam(std::uint8_t code)
{
    return kIndex[code];
}

} // namespace kavlo
