#include "cli/unit_settings.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"

namespace kavlo::cli {
namespace {

// A value from JSON: a flag is a JSON boolean, a number a JSON integer, anything else a string
// as settingText writes it.
std::optional<SettingValue> valueOf(const SettingRow& row, const Json& value)
{
    switch (row.kind) {
    case SettingKind::Flag:
        return value.is_boolean() ? std::optional<SettingValue>(value.get<bool>() ? 1 : 0) : std::nullopt;
    case SettingKind::Number:
        if (!value.is_number_integer() || value.get<long long>() < -1000000 || value.get<long long>() > 1000000)
            return std::nullopt;
        return static_cast<int>(value.get<long long>());
    default:
        return value.is_string() ? parseSetting(row, value.get<std::string>()) : std::nullopt;
    }
}

Json jsonOf(const SettingRow& row, const SettingValue& value)
{
    if (row.kind == SettingKind::Flag)
        return std::get<int>(value) == 1;
    if (row.kind == SettingKind::Number)
        return std::get<int>(value);
    return settingText(row, value);
}

// The problem with one setting's value, naming it.
std::optional<std::string> problemOf(const std::string& name, const Json& value)
{
    const SettingRow* row = findSetting(name);
    if (!row)
        return "unknown key: " + name;
    const auto parsed = valueOf(*row, value);
    if (!parsed)
        return name + ": " + (value.is_string() ? value.get<std::string>() : value.dump()) + " is out of range (" +
               limitText(*row) + ")";
    if (const SettingStop stop = validateSetting(*row, *parsed))
        return stopText(stop, kEnglish) + " (" + limitText(*row) + ")";
    return std::nullopt;
}

} // namespace

void UnitView::paint(const std::vector<FormUpdate>& updates)
{
    for (const FormUpdate& update : updates)
        holdUpdate(shown, update);
}

void UnitView::paintSent(std::uint8_t code, std::string_view payload)
{
    std::vector<std::uint8_t> data{code, static_cast<std::uint8_t>(payload.size())};
    data.insert(data.end(), payload.begin(), payload.end());
    const auto report = decodeReport(data);
    if (!report)
        return;
    storeInRecord(record, *report);
    paint(formUpdatesFor(*report, record));
}

const std::vector<std::string>& settingKeys()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const SettingRow& row : settingRows())
            list.emplace_back(row.key);
        return list;
    }();
    return names;
}

Json settingsOf(const UnitView& view)
{
    Json settings = Json::object();
    for (const SettingRow& row : settingRows()) {
        const SettingValue* value = view.shown.find(row.code);
        // A choice the unit holds without a word is one no control shows.
        if (value && !validateSetting(row, *value))
            settings[std::string(row.key)] = jsonOf(row, *value);
    }
    return settings;
}

Json statusOf(const UnitView& view)
{
    Json status = Json::object();
    status["serial_number"] = displayText(view.shown.bytes(ParamSerialNumber));
    for (const auto& [code, name] : {std::pair{ParamWifiLinkState, "wifi_link_state"},
                                     std::pair{ParamMasterLinkState, "master_link_state"}}) {
        if (const auto state = view.shown.number(code))
            status[name] = *state != 0 ? "connected" : "disconnected";
    }
    if (const auto filter = view.shown.number(ParamFilterTimer))
        status["filter_timer"] = static_cast<std::uint32_t>(*filter);
    return status;
}

std::optional<std::string> setFromText(Json& settings, const std::string& assignment)
{
    const auto equals = assignment.find('=');
    if (equals == std::string::npos)
        return "expected KEY=VALUE: " + assignment;
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const SettingRow* row = findSetting(name);
    if (!row)
        return "unknown key: " + name;
    Json value = text;
    if (const auto parsed = parseSetting(*row, text); parsed && row->kind != SettingKind::Text)
        value = jsonOf(*row, *parsed);
    if (auto problem = problemOf(name, value))
        return problem;
    settings[name] = value;
    return std::nullopt;
}

std::optional<std::string> checkSettings(const Json& settings)
{
    if (!settings.is_object())
        return std::string("\"settings\" is not an object");
    for (const auto& [name, value] : settings.items())
        if (auto problem = problemOf(name, value))
            return problem;
    return std::nullopt;
}

SettingValues formOf(const Json& settings, const UnitView& view)
{
    SettingValues form;
    for (const SettingRow& row : settingRows()) {
        const auto value = settings.find(std::string(row.key));
        if (value == settings.end())
            continue;
        if (row.kind == SettingKind::Text) {
            // A text that still reads as the unit's goes back as the bytes the unit sent.
            form.set(row.code, bytesToSend(unitText(view.shown.bytes(row.code)), value->get<std::string>()));
        } else if (auto parsed = valueOf(row, *value)) {
            form.set(row.code, std::move(*parsed));
        }
    }
    return form;
}

std::string stopText(const SettingStop& stop, int language)
{
    const SettingRow* row = settingOf(stop.code);
    return (row ? std::string(row->key) + ": " : std::string()) + stopMessage(stop, language);
}

Json settingsFileJson(UnitModel model, const Json& settings)
{
    Json file = Json::object();
    file["format"] = kSettingsFormat;
    file["model"] = std::string(modelName(model));
    file["settings"] = settings;
    return file;
}

std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error)
{
    Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
        error = "not a settings file (JSON object expected)";
        return std::nullopt;
    }
    const auto format = file.find("format");
    if (format == file.end() || !format->is_number_integer() || *format != kSettingsFormat) {
        error = "format: only version " + std::to_string(kSettingsFormat) + " is known";
        return std::nullopt;
    }
    SettingsFile result;
    const auto model = file.find("model");
    if (model != file.end() && *model == std::string(modelName(UnitModel::CalyxDuo)))
        result.model = UnitModel::CalyxDuo;
    else if (model == file.end() || *model != std::string(modelName(UnitModel::Calyx))) {
        error = "model: expected \"Calyx\" or \"Calyx DUO\"";
        return std::nullopt;
    }
    for (const auto& [name, value] : file.items()) {
        if (name != "format" && name != "model" && name != "settings") {
            error = "unknown key: " + name;
            return std::nullopt;
        }
    }
    const auto settings = file.find("settings");
    result.settings = settings == file.end() ? Json::object() : *settings;
    if (auto problem = checkSettings(result.settings)) {
        error = *problem;
        return std::nullopt;
    }
    return result;
}

} // namespace kavlo::cli
