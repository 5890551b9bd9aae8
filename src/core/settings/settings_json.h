#pragma once

#include "core/settings/setting_table.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace kavlo {

using Json = nlohmann::ordered_json;

// The settings as files, the command line and the journal write them, from the setting table: one
// key per row, a flag as a JSON boolean, a number as a JSON integer, anything else as the text
// settingText() writes. reported is the form a unit's reports have left (holdUpdate): each setting
// as an apply reads it back, each status as the unit reported it.

// One value of a row.
Json settingJson(const SettingRow& row, const SettingValue& value);
// The settings the window can apply, by key, in the table's order. A value the unit holds that no
// control can show is left out.
Json settingsOf(const SettingValues& reported);
// Status values: the serial number, the links and the filter timer in seconds; null for each the
// unit did not report.
Json statusOf(const SettingValues& reported);

// The settings whose values are secrets: never in a message or the journal, and out of the
// output unless asked for.
bool isSecretKey(std::string_view key);

} // namespace kavlo
