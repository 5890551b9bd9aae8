#pragma once

#include "core/settings/parameter_sink.h"
#include "core/settings/settings_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kavlo {

using Octets = std::array<std::uint8_t, 4>;

inline constexpr Octets kNoRouterMasterAddress{192, 168, 4, 1};

// The Wi-Fi tab as the apply reads it. A list with no selected item is nullopt.
struct WifiForm {
    bool master = true;
    bool withRouter = false;
    std::string name;      // the bytes to send (bytesToSend, unit_text.h)
    std::string password;  // the bytes to send
    std::optional<int> channel;      // the selected item read as a number
    int securityIndex = 3;           // -1 when nothing is selected
    std::optional<int> slaveNumber;  // the selected item read as a number (1..32)
    int slaveIpModeIndex = 0;        // 0 DHCP, 1 Static, -1 none
    Octets masterAddress{192, 168, 0, 2};
    Octets slaveAddress{192, 168, 0, 3};
    Octets gateway{192, 168, 0, 1};
};

// What stopped an apply before anything was sent.
enum class ApplyStop : std::uint8_t {
    None,
    NameEmpty,        // text 570
    PasswordTooShort, // text 580
    NoChannel,        // the channel list has no selected item
    NoSlaveNumber,    // the slave-number list has no selected item
    BadTurnOffTimer,  // a time field that does not read as HH:mm
    BadNightTimer,
    BadPartyTimer,
    NameTooLong,      // more than 32 bytes: kMessageNameTooLong
    PasswordTooLong,  // more than 63 bytes: kMessagePasswordTooLong
};

// Takes the Wi-Fi tab into the record; on success sends the write batch and restarts the
// unit's Wi-Fi module. Fields stored before a stop stay stored.
ApplyStop applyWifiSettings(SettingsRecord& record, const WifiForm& form, ParameterSink& sink);

// The twelve Wi-Fi parameters from the record, between write mode 1 and 0.
void sendWifiBatch(const SettingsRecord& record, ParameterSink& sink);

// The Fan tab as the apply reads it.
struct FanForm {
    bool allowOff = true;
    bool supply = true;
    bool exhaust = false;
    bool humiditySensor = true;
    bool relaySensor = true;
    bool voltageSensor = true;
    int humidityPosition = 14;
    int voltagePosition = 10;
    std::string turnOffTimer = "00:00";
    std::string nightTimer = "00:00";
    std::string partyTimer = "00:00";
    bool exhaustDuo = true;        // "Boost and switch to exhaust mode"
    bool supplyExhaustDuo = false; // "Boost in current mode"
};

ApplyStop applyFanSettings(SettingsRecord& record, const FanForm& form, ParameterSink& sink);

// Seconds of an "HH:mm" field: characters 1-2 hours, 4-5 minutes, each two decimal digits.
std::optional<std::uint32_t> parseTimeField(std::string_view text);

// Three bytes of seconds, most significant first.
std::string durationPayload(std::uint32_t seconds);

// Once-a-second status requests; the filter timer only while its page is on display.
void pollStatus(ParameterSink& sink, bool filterPageShown);

void resetFilterTimer(ParameterSink& sink);

// Restores the factory values and starts a read chain to show them.
void restoreDefaults(ParameterSink& sink);

// The first request of the read chain.
void startReadChain(ParameterSink& sink);

// Network search: pass-through on, the three AT commands.
void sendSearchStart(ParameterSink& sink);
// Pass-through off, Wi-Fi module restart.
void sendSearchEnd(ParameterSink& sink);

} // namespace kavlo
