/*
 * Maps each one-byte parameter code to its name and payload kind. The constexpr table lists the
 * known codes, and makeIndex turns it at compile time into a 256-slot array of pointers indexed by
 * code. findParam therefore answers with one array read, giving nullptr for any byte the table
 * does not list.
 */
#include "core/device/param_codes.h"

#include <array>

namespace kavlo {
namespace {

using K = PayloadKind;

// A code needs both its enumerator in the header and an entry here; without the entry findParam
// gives nullptr for it. If a code were listed twice, the index would point at the later entry.
constexpr std::array kParams{
    ParamInfo{ParamAtCommand, "ParamAtCommand", K::Text},
    ParamInfo{ParamWifiModule, "ParamWifiModule", K::Byte},
    ParamInfo{ParamAtPassThrough, "ParamAtPassThrough", K::Text},
    ParamInfo{ParamDeviceMode, "ParamDeviceMode", K::Byte},
    ParamInfo{ParamWifiName, "ParamWifiName", K::Text},
    ParamInfo{ParamWifiPassword, "ParamWifiPassword", K::Text},
    ParamInfo{ParamSlaveNumber, "ParamSlaveNumber", K::Byte},
    ParamInfo{ParamSlaveIpMode, "ParamSlaveIpMode", K::Byte},
    ParamInfo{ParamSlaveAddress, "ParamSlaveAddress", K::Address},
    ParamInfo{ParamMasterAddress, "ParamMasterAddress", K::Address},
    ParamInfo{ParamConnectionType, "ParamConnectionType", K::Byte},
    ParamInfo{ParamWriteMode, "ParamWriteMode", K::Byte},
    ParamInfo{ParamWifiChannel, "ParamWifiChannel", K::Byte},
    ParamInfo{ParamWifiSecurity, "ParamWifiSecurity", K::Character},
    ParamInfo{ParamReadRequest, "ParamReadRequest", K::Byte},
    ParamInfo{ParamSerialNumber, "ParamSerialNumber", K::SerialText},
    ParamInfo{ParamAllowOff, "ParamAllowOff", K::Byte},
    ParamInfo{ParamFanDirection, "ParamFanDirection", K::Byte},
    ParamInfo{ParamHumiditySensor, "ParamHumiditySensor", K::Byte},
    ParamInfo{ParamRelaySensor, "ParamRelaySensor", K::Byte},
    ParamInfo{ParamVoltageSensor, "ParamVoltageSensor", K::Byte},
    ParamInfo{ParamHumidityThreshold, "ParamHumidityThreshold", K::Byte},
    ParamInfo{ParamVoltageThreshold, "ParamVoltageThreshold", K::Byte},
    ParamInfo{ParamNightTimer, "ParamNightTimer", K::Duration},
    ParamInfo{ParamPartyTimer, "ParamPartyTimer", K::Duration},
    ParamInfo{ParamTurnOffTimer, "ParamTurnOffTimer", K::Duration},
    ParamInfo{ParamWifiLinkState, "ParamWifiLinkState", K::Byte},
    ParamInfo{ParamFilterTimer, "ParamFilterTimer", K::Duration},
    ParamInfo{ParamRestoreDefaults, "ParamRestoreDefaults", K::Byte},
    ParamInfo{ParamResetFilterTimer, "ParamResetFilterTimer", K::Byte},
    ParamInfo{ParamMasterLinkState, "ParamMasterLinkState", K::Byte},
    ParamInfo{ParamHumidityScenario, "ParamHumidityScenario", K::Byte},
    ParamInfo{ParamGatewayAddress, "ParamGatewayAddress", K::Address},
};

constexpr std::array<const ParamInfo*, 256> makeIndex()
{
    // Value-initialised, so every slot not set by the loop stays nullptr.
    std::array<const ParamInfo*, 256> index{};
    // The pointers are constant expressions because kParams has static storage, which lets the
    // whole index be built at compile time.
    for (const auto& p : kParams)
        index[p.code] = &p;
    return index;
}

// Built during compilation, so there is no run-time initialisation to order against other statics.
constexpr auto kIndex = makeIndex();

} // namespace

const ParamInfo* findParam(std::uint8_t code)
{
    // A uint8_t code is at most 255, so it always falls inside the 256 slots and needs no bounds
    // check. For example, findParam(2) gives nullptr, while findParam(47) gives the
    // ParamGatewayAddress entry.
    return kIndex[code];
}

} // namespace kavlo
