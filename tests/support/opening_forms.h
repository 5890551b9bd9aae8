#pragma once

#include "core/device/param_codes.h"
#include "core/settings/setting_table.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace kavlo::test {

using Change = std::pair<std::uint8_t, SettingValue>;

inline SettingValues withChanges(SettingValues form, std::initializer_list<Change> changes)
{
    for (const auto& [code, value] : changes)
        form.set(code, value);
    return form;
}

inline std::string octets(int a, int b, int c, int d)
{
    return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// The Wi-Fi tab and the role and connection panels as the window opens, in the unit's values:
// master without router, channel 11, WPA_WPA2_PSK, slave 1 on DHCP, the three addresses.
inline SettingValues openingWifiForm(std::initializer_list<Change> changes = {})
{
    const SettingValues opening = withChanges({}, {{ParamDeviceMode, 1},
                                                   {ParamConnectionType, 2},
                                                   {ParamWifiName, std::string()},
                                                   {ParamWifiPassword, std::string()},
                                                   {ParamWifiChannel, 11},
                                                   {ParamWifiSecurity, '4'},
                                                   {ParamSlaveNumber, 1},
                                                   {ParamSlaveIpMode, 1},
                                                   {ParamMasterAddress, octets(192, 168, 0, 2)},
                                                   {ParamSlaveAddress, octets(192, 168, 0, 3)},
                                                   {ParamGatewayAddress, octets(192, 168, 0, 1)}});
    return withChanges(opening, changes);
}

// The Fan tab as the window opens: every switch on, supply, 70 %RH, 50 %, timers at 00:00, and
// the two-fan unit's "Boost and switch to exhaust mode".
inline SettingValues openingFanForm(std::initializer_list<Change> changes = {})
{
    const SettingValues opening = withChanges({}, {{ParamAllowOff, 1},
                                                   {ParamFanDirection, 0},
                                                   {ParamHumiditySensor, 1},
                                                   {ParamRelaySensor, 1},
                                                   {ParamVoltageSensor, 1},
                                                   {ParamHumidityThreshold, 70},
                                                   {ParamVoltageThreshold, 50},
                                                   {ParamTurnOffTimer, 0},
                                                   {ParamNightTimer, 0},
                                                   {ParamPartyTimer, 0},
                                                   {ParamHumidityScenario, 1}});
    return withChanges(opening, changes);
}

} // namespace kavlo::test
