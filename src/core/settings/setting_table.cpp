/*
 * A fixed table of every setting a unit stores, with the parsing, display and checks built on it.
 * kRows holds one SettingRow per setting in file order, and the lookups search it linearly by key
 * or parameter code. parseSetting turns a person's text into the unit's value and settingText
 * writes it back. heldAfterReport maps a reported value onto what the row's control can show.
 * validateTab walks one tab's rows in table order through stopsWithoutValue and checkValue and
 * returns the first SettingStop, which stopMessage turns into the window's text.
 */
#include "core/settings/setting_table.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace kavlo {
namespace {

using C = SettingControl;
using K = SettingKind;
using T = SettingTab;

// Values are those wifiLayout reads: device mode 1 is master and 0 slave; connection type 1 is
// with a router and 2 without.
constexpr std::array kRoleWords{ChoiceWord{"master", 1, 30}, ChoiceWord{"slave", 0, 40}};
constexpr std::array kConnectionWords{ChoiceWord{"without_router", 2, 50}, ChoiceWord{"with_router", 1, 60}};
// In the order of the security list's items; the unit stores the digit characters.
constexpr std::array kSecurityWords{ChoiceWord{"open", '0', 150}, ChoiceWord{"wpa_psk", '2', 160},
                                    ChoiceWord{"wpa2_psk", '3', 170}, ChoiceWord{"wpa_wpa2_psk", '4', 180}};
// In the order of the address mode list's items: DHCP first, which the unit stores as 1.
constexpr std::array kSlaveIpModeWords{ChoiceWord{"dhcp", 1, 250}, ChoiceWord{"static", 0, 260}};
// kDirectionWords is used only by the fan_direction row, which belongs to Calyx models alone;
// kScenarioWords only by humidity_scenario, which belongs to Calyx Duo alone.
constexpr std::array kDirectionWords{ChoiceWord{"supply", 0, 340}, ChoiceWord{"exhaust", 1, 350}};
constexpr std::array kScenarioWords{ChoiceWord{"boost_current_mode", 0, 600},
                                    ChoiceWord{"boost_and_exhaust", 1, 610}};
// Caption id 0 means the check box shows no word caption; wordOf on a flag row accepts only 0 and
// 1.
constexpr std::array kFlagWords{ChoiceWord{"false", 0, 0}, ChoiceWord{"true", 1, 0}};

// The last minute of a day: a time field shows hours 00 to 23.
constexpr int kLastMinuteOfDay = 23 * 3600 + 59 * 60;

// A password is needed where the master opens its own network, unless that network is open; a
// network name wherever the unit joins one.
constexpr TextLimits kNameLimits{1, 32, 32, MasterWithRouter | kSlaveLayouts, 570, kMessageNameTooLong};
// The password row keeps the default kEveryLayout, but its 8-character minimum is enforced only
// when the master opens its own network.
constexpr TextLimits kPasswordLimits{8, 60, 60, MasterOwnNetwork, 580, kMessagePasswordTooLong};

// A step of 60 makes inSteps accept whole minutes only. kLastMinuteOfDay is 86340, so 23:59 is the
// largest time accepted.
SettingRow timeRow(std::string_view key, std::uint8_t code, int captionId)
{
    return {.key = key, .tab = T::Fan, .code = code, .kind = K::Time, .control = C::TimeField,
            .captionId = captionId, .minimum = 0, .maximum = kLastMinuteOfDay, .step = 60};
}

// Every flag row sits on the Fan tab and is shown as a check box.
SettingRow flagRow(std::string_view key, std::uint8_t code, int captionId)
{
    return {.key = key, .tab = T::Fan, .code = code, .kind = K::Flag, .control = C::CheckBox,
            .captionId = captionId, .words = kFlagWords};
}

// In the order of the settings files and of `show`.
const std::array<SettingRow, 22> kRows{{
    {.key = "device_mode", .tab = T::Wifi, .code = ParamDeviceMode, .kind = K::Choice, .control = C::RadioPair,
     .captionId = 10, .words = kRoleWords},
    {.key = "connection_type", .tab = T::Wifi, .code = ParamConnectionType, .kind = K::Choice,
     .control = C::RadioPair, .captionId = 20, .words = kConnectionWords},
    {.key = "wifi_name", .tab = T::Wifi, .code = ParamWifiName, .kind = K::Text, .control = C::TextField,
     .captionId = 130, .text = kNameLimits, .layouts = MasterWithRouter | kSlaveLayouts},
    {.key = "wifi_password", .tab = T::Wifi, .code = ParamWifiPassword, .kind = K::Text, .control = C::TextField,
     .captionId = 200, .text = kPasswordLimits},
    {.key = "wifi_channel", .tab = T::Wifi, .code = ParamWifiChannel, .kind = K::Number, .control = C::NumberList,
     .captionId = 210, .minimum = 1, .maximum = 13, .layouts = MasterOwnNetwork},
    {.key = "wifi_security", .tab = T::Wifi, .code = ParamWifiSecurity, .kind = K::Choice, .control = C::List,
     .captionId = 140, .words = kSecurityWords, .layouts = MasterOwnNetwork},
    {.key = "slave_number", .tab = T::Wifi, .code = ParamSlaveNumber, .kind = K::Number, .control = C::NumberList,
     .captionId = 240, .minimum = 1, .maximum = 32, .layouts = kSlaveLayouts, .byteOffset = 1},
    {.key = "slave_ip_mode", .tab = T::Wifi, .code = ParamSlaveIpMode, .kind = K::Choice, .control = C::List,
     .captionId = 230, .words = kSlaveIpModeWords, .layouts = SlaveWithRouter},
    {.key = "slave_address", .tab = T::Wifi, .code = ParamSlaveAddress, .kind = K::Address,
     .control = C::AddressField, .captionId = 230, .layouts = SlaveWithRouter},
    {.key = "master_address", .tab = T::Wifi, .code = ParamMasterAddress, .kind = K::Address,
     .control = C::AddressField, .captionId = 220, .layouts = MasterWithRouter | SlaveWithRouter},
    {.key = "gateway_address", .tab = T::Wifi, .code = ParamGatewayAddress, .kind = K::Address,
     .control = C::AddressField, .captionId = 630, .layouts = kMasterLayouts},
    flagRow("allow_off", ParamAllowOff, 320),
    {.key = "fan_direction", .tab = T::Fan, .code = ParamFanDirection, .kind = K::Choice, .control = C::RadioPair,
     .captionId = 330, .words = kDirectionWords, .models = ForCalyx},
    flagRow("humidity_sensor_on", ParamHumiditySensor, 480),
    flagRow("relay_sensor_on", ParamRelaySensor, 490),
    flagRow("voltage_sensor_on", ParamVoltageSensor, 500),
    {.key = "humidity_threshold", .tab = T::Fan, .code = ParamHumidityThreshold, .kind = K::Number,
     .control = C::Slider, .captionId = 480, .minimum = 40, .maximum = 80, .step = 5},
    {.key = "voltage_threshold", .tab = T::Fan, .code = ParamVoltageThreshold, .kind = K::Number,
     .control = C::Slider, .captionId = 500, .minimum = 5, .maximum = 100, .step = 5},
    timeRow("turn_off_timer", ParamTurnOffTimer, 450),
    timeRow("night_timer", ParamNightTimer, 460),
    timeRow("party_timer", ParamPartyTimer, 470),
    {.key = "humidity_scenario", .tab = T::Fan, .code = ParamHumidityScenario, .kind = K::Choice,
     .control = C::RadioPair, .captionId = 620, .words = kScenarioWords, .models = ForCalyxDuo},
}};

// The whole text must be consumed, so "12a" and " 12" fail, while "-3" parses as -3. A value that
// overflows int gives an error from from_chars and therefore none.
std::optional<int> wholeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> parseAddress(std::string_view text)
{
    std::string octets;
    for (int i = 0; i < 4; ++i) {
        const auto dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3)
            return std::nullopt;
        const auto value = wholeNumber(text.substr(0, dot));
        if (!value || *value < 0 || *value > 255)
            return std::nullopt;
        octets.push_back(static_cast<char>(*value));
        text = i < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return octets;
}

// Steps are counted from minimum. For humidity (40 to 80, step 5), 55 passes and 52 fails because
// 12 % 5 is 2. A row's step must not be 0.
bool inSteps(const SettingRow& row, int value)
{
    return value >= row.minimum && value <= row.maximum && (value - row.minimum) % row.step == 0;
}

// Whether an apply stops for a setting whose control holds no value.
bool stopsWithoutValue(const SettingRow& row, WifiLayout layout)
{
    // A NumberList stops the apply only in layouts where the tab shows it, so a missing channel
    // does not stop a slave. AddressField, TimeField, Slider and CheckBox always stop.
    switch (row.control) {
    case C::List: return false; // the record keeps the unit's value
    case C::NumberList: return (row.layouts & layout) != 0;
    case C::RadioPair:
        // The role and the connection type choose what a Wi-Fi apply takes; a fan direction or
        // humidity scenario without a button keeps the record's value.
        return row.tab == T::Wifi;
    case C::TextField: return false; // an empty text
    default: return true;
    }
}

// A value of the wrong variant alternative, such as bytes for a number, counts as NoValue. Texts
// are checked for control characters first, then against both the byte and character maxima, and
// only then against the minimum.
SettingStop checkValue(const SettingRow& row, const SettingValue& value, WifiLayout layout,
                       const SettingValues& form)
{
    const SettingStop noValue{row.code, StopReason::NoValue};
    const int* number = std::get_if<int>(&value);
    const std::string* bytes = std::get_if<std::string>(&value);
    switch (row.kind) {
    case K::Choice:
    case K::Flag: return number && wordOf(row, *number) ? SettingStop{} : noValue;
    case K::Number:
    case K::Time: return number && inSteps(row, *number) ? SettingStop{} : noValue;
    case K::Address: return bytes && bytes->size() == 4 ? SettingStop{} : noValue;
    case K::Text: {
        if (!bytes)
            return noValue;
        if (hasControlCharacter(*bytes))
            return {row.code, StopReason::ControlCharacter};
        // Characters and bytes differ for UTF-8. A name of 20 two-byte letters is 20 characters
        // but 40 bytes, which exceeds maxBytes of 32 and stops as TooLong.
        const int characters = characterCount(*bytes);
        if (static_cast<int>(bytes->size()) > row.text.maxBytes || characters > row.text.maxCharacters)
            return {row.code, StopReason::TooLong};
        // An open network has no password.
        const bool open = row.code == ParamWifiPassword && form.number(ParamWifiSecurity) == '0';
        // The minimum applies only if the layout's bit is in minimumIn. validateSetting passes
        // layout 0, so it never reports TooShort.
        if ((row.text.minimumIn & layout) != 0 && !open && characters < row.text.minCharacters)
            return {row.code, StopReason::TooShort};
        return {};
    }
    }
    return noValue;
}

// A form without a role or connection type is judged as device mode 1 and connection type 2, which
// is MasterOwnNetwork.
SettingStop validateTab(SettingTab tab, const SettingValues& form)
{
    const WifiLayout layout =
        wifiLayout(form.number(ParamDeviceMode).value_or(1), form.number(ParamConnectionType).value_or(2));
    // A numbered list without a choice is named first: the apply cannot even take its value.
    for (const SettingRow& row : kRows)
        if (row.tab == tab && row.control == C::NumberList && !form.contains(row.code) &&
            stopsWithoutValue(row, layout))
            return {row.code, StopReason::NoValue};
    // The second pass checks every row of the tab in table order, so the first failing row decides
    // the stop.
    for (const SettingRow& row : kRows) {
        if (row.tab != tab)
            continue;
        const SettingValue* value = form.find(row.code);
        // A missing text is checked as an empty one. In MasterOwnNetwork with security other than
        // open, a missing password therefore stops as TooShort, because 0 is less than 8, rather
        // than as NoValue.
        if (!value && row.kind == K::Text) {
            if (auto stop = checkValue(row, std::string(), layout, form))
                return stop;
        } else if (!value) {
            if (stopsWithoutValue(row, layout))
                return {row.code, StopReason::NoValue};
        } else if (auto stop = checkValue(row, *value, layout, form)) {
            return stop;
        }
    }
    return {};
}

} // namespace

// Any connection type other than 1 counts as without a router, and any device mode other than 1
// counts as slave. For example, (0, 2) gives SlaveOwnNetwork.
WifiLayout wifiLayout(int deviceMode, int connectionType)
{
    const bool withRouter = connectionType == 1;
    if (deviceMode == 1)
        return withRouter ? MasterWithRouter : MasterOwnNetwork;
    return withRouter ? SlaveWithRouter : SlaveOwnNetwork;
}

// Every model other than CalyxDuo is tested against the ForCalyx bit.
bool appliesTo(std::uint8_t models, UnitModel model)
{
    return (models & (model == UnitModel::CalyxDuo ? ForCalyxDuo : ForCalyx)) != 0;
}

std::span<const SettingRow> settingRows()
{
    return kRows;
}

const SettingRow* findSetting(std::string_view key)
{
    // This is a linear search of the 22 rows that returns the first row with that key.
    const auto row = std::ranges::find(kRows, key, &SettingRow::key);
    return row != kRows.end() ? &*row : nullptr;
}

const SettingRow* settingOf(std::uint8_t code)
{
    // A code carried by more than one row would give only the first of them.
    const auto row = std::ranges::find(kRows, code, &SettingRow::code);
    return row != kRows.end() ? &*row : nullptr;
}

const SettingRow& settingRow(std::uint8_t code)
{
    const SettingRow* row = settingOf(code);
    // Asking for a code that has no row ends the program instead of returning a reference to
    // nothing.
    if (!row)
        std::abort();
    return *row;
}

const SettingValue* SettingValues::find(std::uint8_t code) const
{
    const auto value = m_values.find(code);
    return value != m_values.end() ? &value->second : nullptr;
}

std::optional<int> SettingValues::number(std::uint8_t code) const
{
    const SettingValue* value = find(code);
    // An entry that holds bytes gives none, the same as no entry at all.
    const int* number = value ? std::get_if<int>(value) : nullptr;
    return number ? std::optional<int>(*number) : std::nullopt;
}

std::string SettingValues::bytes(std::uint8_t code) const
{
    const SettingValue* value = find(code);
    const std::string* bytes = value ? std::get_if<std::string>(value) : nullptr;
    return bytes ? *bytes : std::string();
}

const ChoiceWord* wordOf(const SettingRow& row, int value)
{
    const auto word = std::ranges::find(row.words, value, &ChoiceWord::value);
    return word != row.words.end() ? &*word : nullptr;
}

const ChoiceWord* findWord(const SettingRow& row, std::string_view word)
{
    const auto found = std::ranges::find(row.words, word, &ChoiceWord::word);
    return found != row.words.end() ? &*found : nullptr;
}

int wordIndex(const SettingRow& row, int value)
{
    const ChoiceWord* word = wordOf(row, value);
    // The index is the word's position in the row's span. Security value '3' gives 2, the third
    // item of the list.
    return word ? static_cast<int>(word - row.words.data()) : -1;
}

// Values held as bytes (texts and addresses) always change the control to the reported bytes
// unchanged.
Held heldAfterReport(const SettingRow& row, const SettingValue& value)
{
    const int* number = std::get_if<int>(&value);
    if (!number)
        return {true, value};
    const int v = *number;
    switch (row.control) {
    case C::RadioPair:
    case C::List:
    case C::CheckBox:
        // A value with no matching word gives Held{} with changes false, so the control keeps what
        // it held.
        return wordOf(row, v) ? Held{true, v} : Held{};
    case C::NumberList:
        // The control changes in either case. Channel 14 is outside 1 to 13, so the list is left
        // holding no value.
        return {true, inSteps(row, v) ? std::optional<SettingValue>(v) : std::nullopt};
    case C::Slider: {
        // The value is rounded to the nearest step, then the position is clamped to the range.
        // Humidity 52 gives (52+2)/5 = 10, which is 50, and 53 gives 11, which is 55. Voltage 2
        // gives position 0, which is clamped to 1, so it shows as 5.
        const int position = std::clamp((v + row.step / 2) / row.step, row.minimum / row.step, row.maximum / row.step);
        return {true, position * row.step};
    }
    case C::TimeField:
        // Whole days and leftover seconds are dropped. 90000 seconds (25 hours) gives hour 1 and
        // minute 0, so the field shows 3600.
        return {true, (v / 3600 % 24) * 3600 + (v / 60 % 60) * 60};
    case C::TextField:
    case C::AddressField:
        break;
    }
    return {true, value};
}

// A negative time is shown as 00:00. A number with no matching word, such as a channel, is written
// in decimal.
std::string settingText(const SettingRow& row, const SettingValue& value)
{
    if (const std::string* bytes = std::get_if<std::string>(&value))
        return row.kind == K::Address ? addressText(*bytes) : displayText(*bytes);
    const int v = std::get<int>(value);
    if (row.kind == K::Time)
        return timeText(static_cast<std::uint32_t>(std::max(v, 0)));
    if (const ChoiceWord* word = wordOf(row, v))
        return std::string(word->word);
    return std::to_string(v);
}

// Only the shape of the text is checked here: a number outside its range, or a text that is too
// long, still parses.
std::optional<SettingValue> parseSetting(const SettingRow& row, std::string_view text)
{
    switch (row.kind) {
    case K::Choice: {
        const ChoiceWord* word = findWord(row, text);
        return word ? std::optional<SettingValue>(word->value) : std::nullopt;
    }
    case K::Flag:
        if (text == "true" || text == "1")
            return 1;
        if (text == "false" || text == "0")
            return 0;
        return std::nullopt;
    case K::Number: {
        const auto number = wholeNumber(text);
        return number ? std::optional<SettingValue>(*number) : std::nullopt;
    }
    case K::Time: {
        const auto seconds = parseTimeOfDay(text);
        return seconds ? std::optional<SettingValue>(*seconds) : std::nullopt;
    }
    case K::Text: return isUtf8(text) ? std::optional<SettingValue>(std::string(text)) : std::nullopt;
    case K::Address: {
        auto octets = parseAddress(text);
        return octets ? std::optional<SettingValue>(std::move(*octets)) : std::nullopt;
    }
    }
    return std::nullopt;
}

// For the security row this gives "open, wpa_psk, wpa2_psk, wpa_wpa2_psk". The name limits (1, 32,
// 32) give "1 - 32 bytes". The password limits have a minimum of 8, so they give "8 - 60
// characters within 60 bytes".
std::string limitText(const SettingRow& row)
{
    switch (row.kind) {
    case K::Choice:
    case K::Flag: {
        std::string list;
        for (const ChoiceWord& word : row.words)
            list += (list.empty() ? "" : ", ") + std::string(word.word);
        return list;
    }
    case K::Number:
        return std::to_string(row.minimum) + " - " + std::to_string(row.maximum) +
               (row.step > 1 ? ", in steps of " + std::to_string(row.step) : std::string());
    case K::Time: return timeText(0) + " - " + timeText(kLastMinuteOfDay);
    case K::Text: {
        const TextLimits& limits = row.text;
        if (limits.maxCharacters == limits.maxBytes && limits.minCharacters <= 1)
            return std::to_string(limits.minCharacters) + " - " + std::to_string(limits.maxBytes) + " bytes";
        return std::to_string(limits.minCharacters) + " - " + std::to_string(limits.maxCharacters) +
               " characters within " + std::to_string(limits.maxBytes) + " bytes";
    }
    case K::Address: return "an address such as 192.168.0.2";
    }
    return {};
}

// Exactly two digits, a colon and two digits are required. "07:30" gives 7*3600 + 30*60 = 27000,
// while "24:00" and "7:30" give none.
std::optional<int> parseTimeOfDay(std::string_view text)
{
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    const auto digits = [](std::string_view two) -> std::optional<int> {
        if (two[0] < '0' || two[0] > '9' || two[1] < '0' || two[1] > '9')
            return std::nullopt;
        return (two[0] - '0') * 10 + (two[1] - '0');
    };
    const auto hours = digits(text.substr(0, 2));
    const auto minutes = digits(text.substr(3, 2));
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60;
}

SettingStop validateSetting(const SettingRow& row, const SettingValue& value)
{
    // No layout needs a minimum.
    return checkValue(row, value, static_cast<WifiLayout>(0), SettingValues());
}

SettingStop validateWifi(const SettingValues& form)
{
    return validateTab(T::Wifi, form);
}

SettingStop validateFan(const SettingValues& form)
{
    return validateTab(T::Fan, form);
}

// TooShort and TooLong take their text ids from the row's TextLimits. The rows that use those
// reasons are the text rows, which set these ids.
std::string stopMessage(const SettingStop& stop, int languageIndex)
{
    const SettingRow* row = settingOf(stop.code);
    if (!stop || !row)
        return {};
    switch (stop.reason) {
    case StopReason::TooShort: return std::string(text(row->text.tooShortMessage, languageIndex));
    case StopReason::TooLong: return std::string(text(row->text.tooLongMessage, languageIndex));
    case StopReason::ControlCharacter:
        return std::string(text(kMessageControlCharacter, languageIndex));
    case StopReason::NoValue:
    case StopReason::None: break;
    }
    // A setting without a value is named by the caption the user sees with its control.
    return std::string(text(kMessageNoValueChosen, languageIndex)) + std::string(text(row->captionId, languageIndex));
}

// Text that is not valid UTF-8 counts one character per byte. Otherwise every byte that is not a
// continuation byte (10xxxxxx) starts a character, so "añb" is 4 bytes and 3 characters.
int characterCount(std::string_view bytes)
{
    if (!isUtf8(bytes))
        return static_cast<int>(bytes.size());
    return static_cast<int>(std::ranges::count_if(bytes, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace kavlo
