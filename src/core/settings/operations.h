#pragma once

#include "core/settings/parameter_sink.h"
#include "core/settings/setting_table.h"
#include "core/settings/settings_record.h"

#include <array>
#include <cstdint>
#include <string>

namespace kavlo {

using Octets = std::array<std::uint8_t, 4>;

inline constexpr Octets kNoRouterMasterAddress{192, 168, 4, 1};

// The Wi-Fi tab's apply: checks the form (validateWifi); a form it refuses leaves the record as
// it was and sends nothing. Otherwise it takes the form into the record as the role and connection
// type say, sends the write batch and restarts the unit's Wi-Fi module. The form holds the role
// and connection type and the Wi-Fi tab's settings, in the unit's values (setting_table.h).
SettingStop applyWifiSettings(SettingsRecord& record, const SettingValues& form, ParameterSink& sink);

// The twelve Wi-Fi parameters from the record, between write mode 1 and 0.
void sendWifiBatch(const SettingsRecord& record, ParameterSink& sink);

// The Fan tab's apply, checked as the Wi-Fi tab's is (validateFan).
SettingStop applyFanSettings(SettingsRecord& record, const SettingValues& form, ParameterSink& sink);

// Three bytes of seconds, most significant first.
std::string durationPayload(std::uint32_t seconds);

// Once-a-second status requests; the filter timer only while its page is on display.
void pollStatus(ParameterSink& sink, bool filterPageShown);

void resetFilterTimer(ParameterSink& sink);
// Whether a filter timer read back within moments of its reset was reset: it counts a few seconds
// at most then, where one that kept its count still holds more.
constexpr bool filterTimerWasReset(std::uint32_t secondsReadBack)
{
    return secondsReadBack < 60;
}

// Restores the factory values and starts a read chain to show them.
void restoreDefaults(ParameterSink& sink);

// The first request of the read chain.
void startReadChain(ParameterSink& sink);

// Network search: pass-through on, the three AT commands.
void sendSearchStart(ParameterSink& sink);
// Pass-through off, Wi-Fi module restart.
void sendSearchEnd(ParameterSink& sink);

} // namespace kavlo
