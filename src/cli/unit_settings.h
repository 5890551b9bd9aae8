#pragma once

#include "core/device/unit_model.h"
#include "core/settings/form_mapping.h"
#include "core/settings/setting_table.h"
#include "core/settings/settings_record.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::cli {

using Json = nlohmann::ordered_json;

// The selected unit as the window's controls would show it: painted from the same form updates,
// each value held as its control holds it (setting_table.h), so the command line reads every value
// the way the window does.
struct UnitView {
    SettingsRecord record;
    SettingValues shown;

    void paint(const std::vector<FormUpdate>& updates);
    // Stores and paints a report as if the unit had sent it (what an apply will leave).
    void paintSent(std::uint8_t code, std::string_view payload);
};

// The settings the window can apply, as JSON with one key per setting (the setting table's), in
// the table's order. A value the unit holds that no control can show is left out.
Json settingsOf(const UnitView& view);
// Status values for `show` and `status`: the serial number, the links and the filter timer.
Json statusOf(const UnitView& view);

// The keys settingsOf gives, in order.
const std::vector<std::string>& settingKeys();

// Takes KEY=VALUE text into settings; the value is checked on its own as the window's checks
// would. On error, the message names the key.
std::optional<std::string> setFromText(Json& settings, const std::string& assignment);
// Checks settings read from a file: known keys only, every value of the right kind and range.
std::optional<std::string> checkSettings(const Json& settings);

// The form the window's applies read, from checked settings. view gives the bytes the unit holds,
// sent back unchanged while the text is unchanged.
SettingValues formOf(const Json& settings, const UnitView& view);

// A stop of an apply, naming the key.
std::string stopText(const SettingStop& stop, int language);

// A settings file: format version, model, settings (the password included).
inline constexpr int kSettingsFormat = 1;
struct SettingsFile {
    UnitModel model = UnitModel::Calyx;
    Json settings;
};
Json settingsFileJson(UnitModel model, const Json& settings);
// Reads and checks a settings file's text; error says what is wrong, naming the key.
std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error);

} // namespace kavlo::cli
