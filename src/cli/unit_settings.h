#pragma once

#include "core/device/unit_model.h"
#include "core/settings/form_mapping.h"
#include "core/settings/operations.h"
#include "core/settings/settings_record.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::cli {

using Json = nlohmann::ordered_json;

// The selected unit as the window's controls would show it: painted from the same form updates,
// so the command line reads every value the way the window does.
struct UnitView {
    SettingsRecord record;
    std::map<FormField, int> choices;
    std::map<FormField, std::string> texts;
    std::map<FormField, std::uint32_t> numbers;

    void paint(const std::vector<FormUpdate>& updates);
    // Stores and paints a report as if the unit had sent it (what an apply will leave).
    void paintSent(std::uint8_t code, std::string_view payload);
};

// The settings the window can apply, as JSON with one stable key per field, in a fixed order.
// A value the unit holds that no control can show is left out.
Json settingsOf(const UnitView& view);
// Status values for `show` and `status`: the serial number, the links and the filter timer in
// seconds; null for each the unit did not report.
Json statusOf(const UnitView& view);

// The keys settingsOf gives, in order.
const std::vector<std::string>& settingKeys();

// Takes KEY=VALUE text into settings; a value is checked as the window's control limits it.
// On error, the message names the key.
std::optional<std::string> setFromText(Json& settings, const std::string& assignment);
// Checks settings read from a file: known keys only, every value of the right kind and range.
std::optional<std::string> checkSettings(const Json& settings);

// The Wi-Fi and Fan tabs as the window reads them back into an apply, from checked settings.
// view gives the bytes the unit holds, sent back unchanged while the text is unchanged.
WifiForm wifiFormOf(const Json& settings, const UnitView& view);
FanForm fanFormOf(const Json& settings);

// A value as `set` takes it back: a text as it is (control characters escaped), true or false, a
// number; "unknown" for null.
std::string settingWord(const Json& value);

// The text of a stop, as the window words it (text table).
std::string stopMessage(ApplyStop stop, int language);

// What earlier versions printed in place of the password; never taken as one.
inline constexpr std::string_view kMaskedPassword = "********";
// Keys whose values are secrets: never in a message, and out of the output unless asked for.
bool isSecretKey(std::string_view key);

// What a key takes, for the help, the completion and the manual.
struct KeyDescription {
    std::string key;
    std::string type;               // its JSON type: "string", "integer" or "boolean"
    std::vector<std::string> words; // the words a choice takes, true and false for a switch
    std::string values;             // in words: "one of master, slave", "a whole number from 1 to 13"
};
std::vector<KeyDescription> keyDescriptions();

} // namespace kavlo::cli
