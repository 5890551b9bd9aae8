/*
 * Turns the values a unit reported into JSON. settingJson maps one value by its row's kind.
 * settingsOf walks the setting table in order and keeps each reported value that validateSetting
 * passes, or stops only for a control character. statusOf reads the serial number, the two link
 * states and the filter timer, and writes null for any the unit did not report. isSecretKey looks
 * a key up in the table.
 */
#include "core/settings/settings_json.h"

#include "core/device/param_codes.h"
#include "core/device/unit_text.h"

namespace kavlo {

Json settingJson(const SettingRow& row, const SettingValue& value)
{
    // A flag is true only for exactly 1, so 0, 2 or any other integer gives false; std::get throws
    // if the value holds no int.
    if (row.kind == SettingKind::Flag)
        return std::get<int>(value) == 1;
    if (row.kind == SettingKind::Number)
        return std::get<int>(value);
    return settingText(row, value);
}

Json settingsOf(const SettingValues& reported)
{
    Json settings = Json::object();
    for (const SettingRow& row : settingRows()) {
        const SettingValue* value = reported.find(row.code);
        // A row the unit did not report leaves no key at all, not a null.
        if (!value)
            continue;
        // A choice the unit holds without a word is one no control shows; a name with a control
        // character the window shows as it is, and refuses to send back.
        const SettingStop stop = validateSetting(row, *value);
        if (!stop || stop.reason == StopReason::ControlCharacter)
            settings[std::string(row.key)] = settingJson(row, *value);
    }
    return settings;
}

Json statusOf(const SettingValues& reported)
{
    Json status = Json::object();
    status["serial_number"] =
        reported.contains(ParamSerialNumber) ? Json(displayText(reported.bytes(ParamSerialNumber))) : Json(nullptr);
    // Any nonzero state reads as "connected"; for example, 2 gives "connected" and 0 gives
    // "disconnected".
    for (const auto& [code, name] : {std::pair{ParamWifiLinkState, "wifi_link_state"},
                                     std::pair{ParamMasterLinkState, "master_link_state"}}) {
        const auto state = reported.number(code);
        status[name] = state ? Json(*state != 0 ? "connected" : "disconnected") : Json(nullptr);
    }
    const auto filter = reported.number(ParamFilterTimer);
    // The timer goes out as an unsigned 32-bit integer.
    status["filter_timer"] = filter ? Json(static_cast<std::uint32_t>(*filter)) : Json(nullptr);
    return status;
}

bool isSecretKey(std::string_view key)
{
    const SettingRow* row = findSetting(key);
    // A key the table does not know gives false, as does every row but the Wi-Fi password's.
    return row && row->code == ParamWifiPassword;
}

} // namespace kavlo
