/*
 * Converts settings between JSON, command-line text and the values sent to a unit, all through the
 * setting table. setFromText and checkSettings take their values through problemOf, which checks
 * the key, the masked password, the parse and the unit's own limits. formOf turns checked JSON
 * into the values to send. The remaining functions word settings and stops for output.
 */
#include "cli/unit_settings.h"

#include "cli/wording.h"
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
        // true becomes 1 and false 0; any non-boolean, even 0 or 1, is refused.
        return value.is_boolean() ? std::optional<SettingValue>(value.get<bool>() ? 1 : 0) : std::nullopt;
    case SettingKind::Number:
        // Integers outside -1000000 to 1000000 are refused, so 2000000 is out of range before any
        // narrower check of the setting's own.
        if (!value.is_number_integer() || value.get<long long>() < -1000000 || value.get<long long>() > 1000000)
            return std::nullopt;
        return static_cast<int>(value.get<long long>());
    default:
        // Choices, times and texts come as strings and are read by parseSetting.
        return value.is_string() ? parseSetting(row, value.get<std::string>()) : std::nullopt;
    }
}

// The problem with one setting's value, naming it; a secret is never repeated.
std::optional<std::string> problemOf(const std::string& name, const Json& value, int language)
{
    const SettingRow* row = findSetting(name);
    if (!row)
        return "unknown key: " + printable(name);
    // Refused because applying it would set the masked text itself as the password.
    if (isSecretKey(name) && value.is_string() && value.get_ref<const std::string&>() == kMaskedPassword)
        return name + ": \"" + std::string(kMaskedPassword) +
               "\" stands for a hidden password in what earlier versions printed; it is not one";
    const auto parsed = valueOf(*row, value);
    if (!parsed) {
        // A secret's value is never echoed, only called "the value"; a non-string value is dumped
        // as JSON with invalid UTF-8 replaced.
        const std::string shown = isSecretKey(name) ? std::string("the value")
                                  : value.is_string()
                                      ? printable(value.get<std::string>())
                                      : value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return name + ": " + shown + " is out of range (" + limitText(*row) + ")";
    }
    if (const SettingStop stop = validateSetting(*row, *parsed))
        return stopText(stop, language) +
               (stop.reason == StopReason::ControlCharacter ? std::string() : " (" + limitText(*row) + ")");
    return std::nullopt;
}

} // namespace

std::optional<std::string> setFromText(Json& settings, const std::string& assignment, int language)
{
    const auto equals = assignment.find('=');
    if (equals == std::string::npos)
        return "expected KEY=VALUE: " + printable(assignment);
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const SettingRow* row = findSetting(name);
    if (!row)
        return "unknown key: " + printable(name);
    Json value = text;
    // A value that parses is turned into its JSON form, so a flag or number given as text is
    // stored as JSON. Text stays a string, and a value that does not parse stays a string for
    // problemOf to report as out of range.
    if (const auto parsed = parseSetting(*row, text); parsed && row->kind != SettingKind::Text)
        value = settingJson(*row, *parsed);
    if (auto problem = problemOf(name, value, language))
        return problem;
    // The value is stored only after it passes, so a refused assignment leaves settings unchanged.
    settings[name] = value;
    return std::nullopt;
}

std::optional<std::string> checkSettings(const Json& settings, int language)
{
    if (!settings.is_object())
        return std::string("\"settings\" is not an object");
    for (const auto& [name, value] : settings.items())
        if (auto problem = problemOf(name, value, language))
            return problem;
    return std::nullopt;
}

SettingValues formOf(const Json& settings, const SettingValues& reported)
{
    SettingValues form;
    for (const SettingRow& row : settingRows()) {
        // Only keys present in settings go into the form; the others are not sent.
        const auto value = settings.find(std::string(row.key));
        if (value == settings.end())
            continue;
        if (row.kind == SettingKind::Text) {
            // A text that still reads as the unit's goes back as the bytes the unit sent.
            form.set(row.code, bytesToSend(unitText(reported.bytes(row.code)), value->get<std::string>()));
        } else if (auto parsed = valueOf(row, *value)) {
            form.set(row.code, std::move(*parsed));
        }
    }
    return form;
}

std::string stopText(const SettingStop& stop, int language)
{
    const SettingRow* row = settingOf(stop.code);
    // The key is prefixed only when the stop's code has a row in the table.
    return (row ? std::string(row->key) + ": " : std::string()) + stopMessage(stop, language);
}

std::string settingWord(const Json& value)
{
    if (value.is_string())
        return printable(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_null())
        return "unknown";
    // Numbers and other JSON values are dumped compactly, with invalid UTF-8 replaced.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<KeyDescription> keyDescriptions()
{
    std::vector<KeyDescription> descriptions;
    for (const SettingRow& row : settingRows()) {
        // Every row starts as a string typed by its limit text. Choice words are listed for any
        // kind, and the kinds below adjust type and wording.
        KeyDescription description{std::string(row.key), "string", {}, limitText(row)};
        if (row.kind == SettingKind::Number)
            description.type = "integer";
        for (const ChoiceWord& word : row.words)
            description.words.emplace_back(word.word);
        if (row.kind == SettingKind::Choice)
            description.values = "one of " + description.values;
        if (row.kind == SettingKind::Flag) {
            description.type = "boolean";
            description.values = "true or false";
        }
        if (row.kind == SettingKind::Time)
            description.values = "HH:MM, " + description.values;
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

} // namespace kavlo::cli
