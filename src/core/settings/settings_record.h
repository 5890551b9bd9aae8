#pragma once

#include <cstdint>
#include <string>

namespace kavlo {

// The program's one copy of the unit's parameters. Text and address fields hold one byte per
// char; an address is empty or exactly four octets, first octet first.
struct SettingsRecord {
    std::string WifiName;
    std::string WifiPassword;
    std::string SlaveAddress;
    std::string MasterAddress;
    std::string GatewayAddress;
    std::uint8_t DeviceMode = 0;
    std::uint8_t SlaveIpMode = 0;
    std::uint8_t SlaveNumber = 0;
    std::uint8_t ConnectionType = 0;
    std::uint8_t WifiChannel = 0;
    std::uint8_t WifiSecurity = 0;
    std::uint8_t AllowOff = 0;
    std::uint8_t FanDirection = 0;
    std::uint8_t HumidityScenario = 0;
    std::uint8_t HumiditySensorOn = 0;
    std::uint8_t RelaySensorOn = 0;
    std::uint8_t VoltageSensorOn = 0;
    std::uint8_t HumidityThreshold = 0;
    std::uint8_t VoltageThreshold = 0;
    std::uint8_t WifiLinkState = 0;
    std::uint8_t MasterLinkState = 0;

    bool operator==(const SettingsRecord&) const = default;
};

} // namespace kavlo
