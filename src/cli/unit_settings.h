#pragma once

#include "core/device/unit_model.h"
#include "core/i18n/text_table.h"
#include "core/settings/setting_table.h"
#include "core/settings/settings_json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::cli {

using Json = nlohmann::ordered_json;

// The settings as the command line and the files write them: settingsOf() and statusOf()
// (core/settings/settings_json.h); the text values are also what `set` takes and `show` prints.

// Takes KEY=VALUE text into settings; the value is checked on its own as the window's checks
// would, and refused in the window's words in the given language. On error, the message names
// the key and never repeats a secret.
std::optional<std::string> setFromText(Json& settings, const std::string& assignment, int language = kEnglish);
// Checks settings read from a file: known keys only, every value of the right kind and range.
std::optional<std::string> checkSettings(const Json& settings, int language = kEnglish);

// The form the window's applies read, from checked settings. reported gives the bytes the unit
// holds, sent back unchanged while the text is unchanged.
SettingValues formOf(const Json& settings, const SettingValues& reported);

// A stop of an apply, naming the key, in the window's words.
std::string stopText(const SettingStop& stop, int language);

// A value of the settings as `set` takes it back: a text as it is (control characters escaped),
// true or false, a number; "unknown" for null.
std::string settingWord(const Json& value);

// What earlier versions printed in place of the password; never taken as one.
inline constexpr std::string_view kMaskedPassword = "********";
// What a key takes, for the help, the completion and the manual.
struct KeyDescription {
    std::string key;
    std::string type;               // its JSON type: "string", "integer" or "boolean"
    std::vector<std::string> words; // the words a choice takes, true and false for a flag
    std::string values;             // in words: "one of master, slave", "1 - 13", ...
};
std::vector<KeyDescription> keyDescriptions();

} // namespace kavlo::cli
