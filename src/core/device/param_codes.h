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
    // Code requested after this one's answer in the read chain; 0 when the chain ends here
    // or the code is not part of it.
    std::uint8_t nextInChain;
};

// Describes a code the program knows, or nullptr for any other byte.
const ParamInfo* findParam(std::uint8_t code);

// The codes "Receive current parameters" walks, in order.
inline constexpr std::uint8_t kReadChain[] = {5,  12, 6,  7,  8,  9,  10, 11, 14, 15, 24,
                                              25, 26, 27, 28, 29, 30, 33, 31, 32, 43, 47};

} // namespace kavlo
