#include "cli/unit_settings.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"

#include <array>
#include <charconv>

namespace kavlo::cli {
namespace {

enum class Kind : std::uint8_t { Words, Number, Flag, Text, Address, Time };

// One setting: its key, the control it is read from, and what the control takes. A choice list
// is read by its index: words[index], or index + 1 for the numbered lists.
struct Key {
    const char* name;
    FormField field;
    Kind kind;
    std::vector<const char*> words; // Words: one per list index
    int minimum = 0;                // Number: as the control limits it
    int maximum = 0;
    int step = 1;
};

const std::vector<Key>& keys()
{
    static const std::vector<Key> table{
        {"device_mode", FormField::Role, Kind::Words, {"master", "slave"}},
        {"connection_type", FormField::ConnectionType, Kind::Words, {"without_router", "with_router"}},
        {"wifi_name", FormField::WifiName, Kind::Text, {}},
        {"wifi_password", FormField::WifiPassword, Kind::Text, {}},
        {"wifi_channel", FormField::Channel, Kind::Number, {}, 1, 13},
        {"wifi_security", FormField::Security, Kind::Words, {"open", "wpa_psk", "wpa2_psk", "wpa_wpa2_psk"}},
        {"slave_number", FormField::SlaveNumber, Kind::Number, {}, 1, 32},
        {"slave_ip_mode", FormField::SlaveIpMode, Kind::Words, {"dhcp", "static"}},
        {"slave_address", FormField::SlaveAddress, Kind::Address, {}},
        {"master_address", FormField::MasterAddress, Kind::Address, {}},
        {"gateway_address", FormField::Gateway, Kind::Address, {}},
        {"allow_off", FormField::AllowOff, Kind::Flag, {}},
        {"fan_direction", FormField::FanDirection, Kind::Words, {"supply", "exhaust"}},
        {"humidity_sensor_on", FormField::HumiditySensor, Kind::Flag, {}},
        {"relay_sensor_on", FormField::RelaySensor, Kind::Flag, {}},
        {"voltage_sensor_on", FormField::VoltageSensor, Kind::Flag, {}},
        // The sliders: positions 8..16 and 1..20 in steps of 5 %.
        {"humidity_threshold", FormField::HumidityThreshold, Kind::Number, {}, 40, 80, 5},
        {"voltage_threshold", FormField::VoltageThreshold, Kind::Number, {}, 5, 100, 5},
        {"turn_off_timer", FormField::TurnOffTimer, Kind::Time, {}},
        {"night_timer", FormField::NightTimer, Kind::Time, {}},
        {"party_timer", FormField::PartyTimer, Kind::Time, {}},
        {"humidity_scenario", FormField::HumidityScenario, Kind::Words, {"boost_current_mode", "boost_and_exhaust"}},
    };
    return table;
}

const Key* findKey(std::string_view name)
{
    for (const Key& key : keys())
        if (name == key.name)
            return &key;
    return nullptr;
}

std::optional<int> wholeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<Octets> parseAddress(std::string_view text)
{
    Octets octets{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto value = wholeNumber(text.substr(0, dot));
        if (!value || *value < 0 || *value > 255 || dot > 3)
            return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(*value);
        text = i < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return octets;
}

// "HH:MM" as the window's time fields take it: 00:00 to 23:59.
bool validTime(std::string_view text)
{
    if (text.size() != 5 || text[2] != ':')
        return false;
    const auto hours = wholeNumber(text.substr(0, 2));
    const auto minutes = wholeNumber(text.substr(3, 2));
    return hours && minutes && *hours >= 0 && *hours <= 23 && *minutes >= 0 && *minutes <= 59;
}

// A line end, ESC or another control character in a name or password would reach the unit's
// Wi-Fi module as it is; no network name or passphrase holds one.
bool hasControlCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
            return true;
    }
    return false;
}

std::string rangeText(const Key& key)
{
    switch (key.kind) {
    case Kind::Words: {
        std::string list;
        for (const char* word : key.words)
            list += (list.empty() ? "" : ", ") + std::string(word);
        return "one of " + list;
    }
    case Kind::Number:
        return "a whole number from " + std::to_string(key.minimum) + " to " + std::to_string(key.maximum) +
               (key.step > 1 ? " in steps of " + std::to_string(key.step) : "");
    case Kind::Flag: return "true or false";
    case Kind::Text: return "text";
    case Kind::Address: return "an address such as 192.168.0.2";
    case Kind::Time: return "a time HH:MM from 00:00 to 23:59";
    }
    return {};
}

// Why a value does not fit its key, in words that never repeat a secret.
std::string refusal(const Key& key, const Json& value, std::string_view typed)
{
    const std::string name(key.name);
    if (key.kind == Kind::Text && value.is_string()) {
        const std::string text = value.get<std::string>();
        if (hasControlCharacter(text))
            return name + ": control characters (a line end, a tab, ESC, ...) cannot be sent to the unit";
        if (!isUtf8(text))
            return name + ": not UTF-8 text";
        if (isSecretKey(name) && text == kMaskedPassword)
            return name + ": \"" + std::string(kMaskedPassword) +
                   "\" stands for a hidden password in what earlier versions printed; it is not one";
    }
    if (isSecretKey(name))
        return name + ": the value is out of range (" + rangeText(key) + ")";
    return name + ": " + std::string(typed) + " is out of range (" + rangeText(key) + ")";
}

bool valueFits(const Key& key, const Json& value)
{
    switch (key.kind) {
    case Kind::Words:
        return value.is_string() && std::ranges::any_of(key.words, [&](const char* w) { return value == w; });
    case Kind::Number:
        return value.is_number_integer() && value.get<long long>() >= key.minimum &&
               value.get<long long>() <= key.maximum && (value.get<long long>() - key.minimum) % key.step == 0;
    case Kind::Flag: return value.is_boolean();
    case Kind::Text:
        return value.is_string() && isUtf8(value.get<std::string>()) && !hasControlCharacter(value.get<std::string>()) &&
               !(isSecretKey(key.name) && value == kMaskedPassword);
    case Kind::Address: return value.is_string() && parseAddress(value.get<std::string>()).has_value();
    case Kind::Time: return value.is_string() && validTime(value.get<std::string>());
    }
    return false;
}

int wordIndex(const Key& key, const Json& settings)
{
    const auto value = settings.find(key.name);
    if (value == settings.end())
        return -1;
    for (std::size_t i = 0; i < key.words.size(); ++i)
        if (*value == key.words[i])
            return static_cast<int>(i);
    return -1;
}

const Key& keyOf(FormField field)
{
    for (const Key& key : keys())
        if (key.field == field)
            return key;
    return keys().front();
}

} // namespace

void UnitView::paint(const std::vector<FormUpdate>& updates)
{
    for (const FormUpdate& update : updates) {
        if (update.choice)
            choices[update.field] = *update.choice;
        if (!update.text.empty() || update.field == FormField::WifiName || update.field == FormField::WifiPassword)
            texts[update.field] = update.text;
        if (update.field == FormField::HumidityThreshold || update.field == FormField::VoltageThreshold ||
            update.field == FormField::FilterTimer)
            numbers[update.field] = update.number;
    }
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
        for (const Key& key : keys())
            list.emplace_back(key.name);
        return list;
    }();
    return names;
}

Json settingsOf(const UnitView& view)
{
    Json settings = Json::object();
    for (const Key& key : keys()) {
        const auto choice = view.choices.find(key.field);
        const auto text = view.texts.find(key.field);
        const auto number = view.numbers.find(key.field);
        switch (key.kind) {
        case Kind::Words:
            if (choice != view.choices.end() && choice->second >= 0 &&
                choice->second < static_cast<int>(key.words.size()))
                settings[key.name] = key.words[static_cast<std::size_t>(choice->second)];
            break;
        case Kind::Flag:
            if (choice != view.choices.end())
                settings[key.name] = choice->second == 1;
            break;
        case Kind::Number:
            if (key.step > 1 && number != view.numbers.end()) {
                // What the slider shows, and what an apply sends back.
                const int position = sliderPosition(static_cast<std::uint8_t>(number->second),
                                                    key.minimum / key.step, key.maximum / key.step);
                settings[key.name] = position * key.step;
            } else if (key.step == 1 && choice != view.choices.end() && choice->second >= 0 &&
                       choice->second + 1 <= key.maximum) {
                settings[key.name] = choice->second + 1;
            }
            break;
        case Kind::Text:
            if (text != view.texts.end())
                settings[key.name] = displayText(text->second);
            break;
        case Kind::Address:
        case Kind::Time:
            if (text != view.texts.end() && !text->second.empty())
                settings[key.name] = text->second;
            break;
        }
    }
    return settings;
}

Json statusOf(const UnitView& view)
{
    Json status = Json::object();
    const auto serial = view.texts.find(FormField::SerialNumber);
    status["serial_number"] = serial != view.texts.end() ? Json(displayText(serial->second)) : Json(nullptr);
    for (const auto& [field, name] : {std::pair{FormField::WifiLink, "wifi_link_state"},
                                      std::pair{FormField::MasterLink, "master_link_state"}}) {
        const auto state = view.choices.find(field);
        status[name] = state == view.choices.end() ? Json(nullptr) : Json(state->second == 1 ? "connected" : "disconnected");
    }
    const auto filter = view.numbers.find(FormField::FilterTimer);
    status["filter_timer"] = filter == view.numbers.end() ? Json(nullptr) : Json(filter->second);
    return status;
}

std::optional<std::string> setFromText(Json& settings, const std::string& assignment)
{
    const auto equals = assignment.find('=');
    if (equals == std::string::npos)
        return "expected KEY=VALUE: " + printable(assignment);
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const Key* key = findKey(name);
    if (!key)
        return "unknown key: " + printable(name);
    Json value = text;
    if (key->kind == Kind::Number) {
        const auto number = wholeNumber(text);
        value = number ? Json(*number) : Json(text);
    } else if (key->kind == Kind::Flag) {
        value = text == "true" || text == "1" ? Json(true) : text == "false" || text == "0" ? Json(false) : Json(text);
    }
    if (!valueFits(*key, value))
        return refusal(*key, value, text);
    settings[name] = value;
    return std::nullopt;
}

std::optional<std::string> checkSettings(const Json& settings)
{
    if (!settings.is_object())
        return std::string("\"settings\" is not an object");
    for (const auto& [name, value] : settings.items()) {
        const Key* key = findKey(name);
        if (!key)
            return "unknown key: " + printable(name);
        if (!valueFits(*key, value))
            return refusal(*key, value, value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return std::nullopt;
}

WifiForm wifiFormOf(const Json& settings, const UnitView& view)
{
    WifiForm form;
    form.master = wordIndex(keyOf(FormField::Role), settings) != 1;
    form.withRouter = wordIndex(keyOf(FormField::ConnectionType), settings) == 1;
    // A text that still reads as the unit's goes back as the bytes the unit sent.
    const auto textOf = [&](FormField field, const char* name) {
        const auto held = view.texts.find(field);
        const UnitText fromUnit = unitText(held != view.texts.end() ? held->second : std::string());
        return bytesToSend(fromUnit, settings.value(name, std::string()));
    };
    form.name = textOf(FormField::WifiName, "wifi_name");
    form.password = textOf(FormField::WifiPassword, "wifi_password");
    if (settings.contains("wifi_channel"))
        form.channel = settings["wifi_channel"].get<int>();
    form.securityIndex = wordIndex(keyOf(FormField::Security), settings);
    if (settings.contains("slave_number"))
        form.slaveNumber = settings["slave_number"].get<int>();
    form.slaveIpModeIndex = wordIndex(keyOf(FormField::SlaveIpMode), settings);
    const auto address = [&](const char* name, Octets fallback) {
        const auto octets = parseAddress(settings.value(name, std::string()));
        return octets ? *octets : fallback;
    };
    form.masterAddress = address("master_address", form.masterAddress);
    form.slaveAddress = address("slave_address", form.slaveAddress);
    form.gateway = address("gateway_address", form.gateway);
    return form;
}

FanForm fanFormOf(const Json& settings)
{
    FanForm form;
    form.allowOff = settings.value("allow_off", form.allowOff);
    const int direction = wordIndex(keyOf(FormField::FanDirection), settings);
    form.supply = direction == 0;
    form.exhaust = direction == 1;
    form.humiditySensor = settings.value("humidity_sensor_on", form.humiditySensor);
    form.relaySensor = settings.value("relay_sensor_on", form.relaySensor);
    form.voltageSensor = settings.value("voltage_sensor_on", form.voltageSensor);
    form.humidityPosition = settings.value("humidity_threshold", form.humidityPosition * 5) / 5;
    form.voltagePosition = settings.value("voltage_threshold", form.voltagePosition * 5) / 5;
    form.turnOffTimer = settings.value("turn_off_timer", form.turnOffTimer);
    form.nightTimer = settings.value("night_timer", form.nightTimer);
    form.partyTimer = settings.value("party_timer", form.partyTimer);
    const int scenario = wordIndex(keyOf(FormField::HumidityScenario), settings);
    form.exhaustDuo = scenario == 1;
    form.supplyExhaustDuo = scenario == 0;
    return form;
}

std::string stopMessage(ApplyStop stop, int language)
{
    const auto message = [language](int id) { return std::string(text(id, language)); };
    switch (stop) {
    case ApplyStop::None: return {};
    case ApplyStop::NameEmpty: return message(570);
    case ApplyStop::PasswordTooShort: return message(580);
    case ApplyStop::NameTooLong: return message(kMessageNameTooLong);
    case ApplyStop::PasswordTooLong: return message(kMessagePasswordTooLong);
    case ApplyStop::NoChannel: return message(kMessageNoValueChosen) + message(210);
    case ApplyStop::NoSlaveNumber: return message(kMessageNoValueChosen) + message(240);
    case ApplyStop::BadTurnOffTimer: return message(kMessageNoValueChosen) + message(450);
    case ApplyStop::BadNightTimer: return message(kMessageNoValueChosen) + message(460);
    case ApplyStop::BadPartyTimer: return message(kMessageNoValueChosen) + message(470);
    }
    return {};
}

std::string settingWord(const Json& value)
{
    if (value.is_string())
        return printable(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_null())
        return "unknown";
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isSecretKey(std::string_view key)
{
    return key == "wifi_password";
}

std::vector<KeyDescription> keyDescriptions()
{
    std::vector<KeyDescription> descriptions;
    for (const Key& key : keys()) {
        KeyDescription description{key.name, "string", {}, rangeText(key)};
        if (key.kind == Kind::Number)
            description.type = "integer";
        if (key.kind == Kind::Flag) {
            description.type = "boolean";
            description.words = {"true", "false"};
        }
        for (const char* word : key.words)
            description.words.emplace_back(word);
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

} // namespace kavlo::cli
