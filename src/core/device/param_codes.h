#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavlo {

// One-byte parameter codes of the unit's frame protocol.
enum ParamCode : std::uint8_t {
    ParamAtCommand = 1,
    ParamWifiModule = 3,
    ParamAtPassThrough = 4,
    ParamDeviceMode = 5,
    ParamWifiName = 6,
    ParamWifiPassword = 7,
    ParamSlaveNumber = 8,
    ParamSlaveIpMode = 9,
    ParamSlaveAddress = 10,
    ParamMasterAddress = 11,
    ParamConnectionType = 12,
    ParamWriteMode = 13,
    ParamWifiChannel = 14,
    ParamWifiSecurity = 15,
    ParamReadRequest = 16,
    ParamSerialNumber = 23,
    ParamAllowOff = 24,
    ParamFanDirection = 25,
    ParamHumiditySensor = 26,
    ParamRelaySensor = 27,
    ParamVoltageSensor = 28,
    ParamHumidityThreshold = 29,
    ParamVoltageThreshold = 30,
    ParamNightTimer = 31,
    ParamPartyTimer = 32,
    ParamTurnOffTimer = 33,
    ParamWifiLinkState = 34,
    ParamFilterTimer = 38,
    ParamRestoreDefaults = 39,
    ParamResetFilterTimer = 40,
    ParamMasterLinkState = 41,
    ParamHumidityScenario = 43,
    ParamGatewayAddress = 47,
};

enum class PayloadKind : std::uint8_t { Byte, Character, Address, Duration, Text, SerialText };

struct ParamInfo {
    std::uint8_t code;
    std::string_view name;
    PayloadKind kind;
};

// Describes a code the program knows, or nullptr for any other byte.
const ParamInfo* findParam(std::uint8_t code);

// The codes "Receive current parameters" walks, in order: each answer asks for the next one.
inline constexpr std::uint8_t kReadChain[] = {
    ParamDeviceMode,     ParamConnectionType,    ParamWifiName,         ParamWifiPassword,
    ParamSlaveNumber,    ParamSlaveIpMode,       ParamSlaveAddress,     ParamMasterAddress,
    ParamWifiChannel,    ParamWifiSecurity,      ParamAllowOff,         ParamFanDirection,
    ParamHumiditySensor, ParamRelaySensor,       ParamVoltageSensor,    ParamHumidityThreshold,
    ParamVoltageThreshold, ParamTurnOffTimer,    ParamNightTimer,       ParamPartyTimer,
    ParamHumidityScenario, ParamGatewayAddress,
};

} // namespace kavlo
