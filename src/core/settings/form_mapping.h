#pragma once

#include "core/device/incoming_report.h"
#include "core/settings/settings_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavlo {

// How each parameter the unit stores appears in the window's controls, both ways. The window only
// paints what these say and reads its controls back into WifiForm and FanForm.

// Security list: index 0..3 stands for the characters '0', '2', '3', '4' the unit stores.
std::optional<std::uint8_t> securityCharacterOfIndex(int index);
std::optional<int> securityIndexOfCharacter(std::uint8_t character);
// Slave address list: index 0 is DHCP, which the unit stores as 1; index 1 static, stored as 0.
std::optional<std::uint8_t> slaveIpModeOfIndex(int index);
std::optional<int> slaveIpModeIndexOf(std::uint8_t mode);
// Slave number list: item N (index N - 1) is stored as N - 1.
std::uint8_t slaveNumberByteOf(int number);
int slaveNumberIndexOf(std::uint8_t value);
// Channel list: item N (index N - 1) is stored as N.
std::uint8_t channelByteOf(int channel);
int channelIndexOf(std::uint8_t value);
// Sliders move in steps of 5 %; the unit stores the percentage.
std::uint8_t thresholdOfPosition(int position);

// The controls of the window, as the unit's parameters address them.
enum class FormField : std::uint8_t {
    Role,             // choice 0 master, 1 slave
    ConnectionType,   // choice 0 without router, 1 with router
    WifiName,         // text
    WifiPassword,     // text
    SlaveNumber,      // choice: list index, -1 none
    SlaveIpMode,      // choice: list index; the list's rule runs after it
    SlaveAddress,     // text, dotted
    MasterAddress,    // text, dotted
    Gateway,          // text, dotted
    Channel,          // choice: list index, -1 none
    Security,         // choice: list index; the list's rule runs after it
    AllowOff,         // choice 0 cleared, 1 ticked
    FanDirection,     // choice 0 supply, 1 exhaust
    HumiditySensor,   // choice 0/1
    RelaySensor,      // choice 0/1
    VoltageSensor,    // choice 0/1
    HumidityThreshold, // number: the unit's percentage
    VoltageThreshold,  // number: the unit's percentage
    TurnOffTimer,     // text "HH:mm"
    NightTimer,       // text "HH:mm"
    PartyTimer,       // text "HH:mm"
    HumidityScenario, // choice 0 boost in current mode, 1 boost and switch to exhaust
    SerialNumber,     // text
    WifiLink,         // choice 0 lost, 1 connected
    MasterLink,       // choice 0 lost, 1 connected
    FilterTimer,      // number: seconds
};

// One change to one control. Without a choice the control keeps its state; its rule may still run.
struct FormUpdate {
    FormField field;
    std::optional<int> choice;
    std::string text;        // text fields: the unit's bytes (names and passwords) or ready text
    std::uint32_t number = 0;
    bool runRule = false;    // the list's change rule runs, whatever the value

    bool operator==(const FormUpdate&) const = default;
};

// What a report from the selected unit changes in the window, given the record after it was
// stored (a connection type or a network name reads differently for a master and a slave).
std::vector<FormUpdate> formUpdatesFor(const IncomingReport& report, const SettingsRecord& record);

} // namespace kavlo
