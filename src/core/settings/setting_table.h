#pragma once

// The settings a unit stores, one row each. A row is the one place that says what a setting is
// called in files and on the command line, which parameter code carries it, what kind of value it
// takes and within which limits (in the unit's own values), the words of a choice, the caption the
// window shows with its control, and which models and Wi-Fi layouts it belongs to. The window,
// the command line and the settings files all read these rows, and validate() is the one check
// of a form before anything is sent, so every surface refuses the same values with the same text.
//
// Reading the table from another surface (the command line, a settings file):
// - Keys: settingRows() in the files' order; findSetting("wifi_channel") gives a row or nullptr,
//   settingOf(code) the row of a parameter code.
// - Values: a SettingValue is the unit's own value, a number (a choice's or flag's value, a
//   channel, a slave number, a percentage, a time in seconds) or bytes (a text as the unit keeps
//   it, an address as four octets). A form is a SettingValues, one value per parameter code.
//   settingText() writes a value as a person reads it ("wpa2_psk", "true", "6", "00:30",
//   "192.168.0.2", a text shown as UTF-8); parseSetting() reads such text back. It fails only on
//   text of the wrong shape, never on range: limits are validate()'s, so the stop is the window's.
// - Limits: SettingRow::minimum, maximum and step (numbers and times), SettingRow::text (texts);
//   limitText() states them for a message.
// - Captions: SettingRow::captionId is the text id of the control's caption; a choice's words
//   carry the text id of their own caption (0 where the window shows none).
// - A unit's report: heldAfterReport() says what the setting's control holds once the unit has
//   reported a value, so a view of a unit painted from the session's FormUpdates reads every
//   value as the window shows it (a channel 14 leaves the list without a choice, a threshold of 52
//   shows as 50, a security byte the list has no item for leaves it as it was).
// - Checks: validateWifi() and validateFan() give the first SettingStop of a form, in table
//   order; stopMessage() gives its text in a language, the words the window shows.

#include "core/device/unit_model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kavlo {

enum class SettingKind : std::uint8_t {
    Choice,  // one of the row's words
    Flag,    // off or on: 0 or 1 (files and the command line write false and true)
    Number,  // a whole number from minimum to maximum in steps of step
    Text,    // bytes, within SettingRow::text
    Address, // an IPv4 address, four octets
    Time,    // hours and minutes of a day, held as seconds
};

// The control that shows a setting in the window. It decides what a reported value the control
// cannot show does, and what an apply does when the control holds no value.
enum class SettingControl : std::uint8_t {
    RadioPair,   // a value without its button leaves the pair as it was
    List,        // a list of words: a value without its item leaves the list as it was; a list with
                 // no choice leaves the record's value as it was
    NumberList,  // items minimum..maximum: a value outside leaves it without a choice, and an apply
                 // that takes it stops there
    CheckBox,    // a value other than 0 or 1 leaves the box as it was
    Slider,      // moves to the nearest position within its range
    TimeField,   // shows the time of day: whole days and seconds are dropped
    TextField,
    AddressField,
};

// The four ways a unit joins a Wi-Fi network; a row names the ones whose tab shows its control.
enum WifiLayout : std::uint8_t {
    MasterOwnNetwork = 1, // master without a router: the unit opens its own network
    MasterWithRouter = 2,
    SlaveOwnNetwork = 4,  // slave of a master that runs its own network
    SlaveWithRouter = 8,
};
inline constexpr std::uint8_t kMasterLayouts = MasterOwnNetwork | MasterWithRouter;
inline constexpr std::uint8_t kSlaveLayouts = SlaveOwnNetwork | SlaveWithRouter;
inline constexpr std::uint8_t kEveryLayout = kMasterLayouts | kSlaveLayouts;

// The layout of a role and connection type in the unit's values (device mode 1 master, 0 slave;
// connection type 1 with a router, 2 without).
WifiLayout wifiLayout(int deviceMode, int connectionType);

// Which models a row belongs to.
enum ModelSet : std::uint8_t { ForCalyx = 1, ForCalyxDuo = 2, ForEveryModel = ForCalyx | ForCalyxDuo };
bool appliesTo(std::uint8_t models, UnitModel model);

// One word of a choice: its name in files and on the command line, the value the unit stores, and
// the text id of the caption the window shows for it (0: none).
struct ChoiceWord {
    std::string_view word;
    int value;
    int captionId;
};

// What a network name or a password may be. A report carries 62 payload bytes; the most a unit
// was ever sent is 60, so 60 bytes is what reaches it whole, in one report.
struct TextLimits {
    int minCharacters = 0;       // where minimumIn says the minimum applies
    int maxCharacters = 0;       // what the field lets a person type
    int maxBytes = 0;            // what the unit takes: letters outside A-Z take more than one byte
    std::uint8_t minimumIn = 0;  // the layouts that need the minimum
    int tooShortMessage = 0;     // text ids of the stops
    int tooLongMessage = 0;
};

// The tab whose "Apply/Save" sends a setting.
enum class SettingTab : std::uint8_t { Wifi, Fan };

struct SettingRow {
    std::string_view key; // the command line's and the files' name
    SettingTab tab;
    std::uint8_t code;     // the parameter code that carries it
    SettingKind kind;
    SettingControl control;
    int captionId;
    std::span<const ChoiceWord> words{}; // Choice and Flag
    int minimum = 0;                     // Number and Time (seconds), in the unit's values
    int maximum = 0;
    int step = 1;
    TextLimits text{};
    std::uint8_t layouts = kEveryLayout; // where the Wi-Fi tab shows it; every layout for the fan
    std::uint8_t models = ForEveryModel;
    // The byte the unit stores is value - byteOffset (the slave number 1 is stored as 0).
    int byteOffset = 0;
};

std::span<const SettingRow> settingRows();
const SettingRow* findSetting(std::string_view key);
const SettingRow* settingOf(std::uint8_t code);
// The row of a code that carries a setting (a code of the table; anything else is a fault).
const SettingRow& settingRow(std::uint8_t code);

// A setting's value as the unit holds it: a number, or bytes (texts; addresses as four octets).
using SettingValue = std::variant<int, std::string>;

// A form: the value of each setting by parameter code. A control with no value (a list without
// a choice) has no entry.
class SettingValues {
public:
    void set(std::uint8_t code, SettingValue value) { m_values[code] = std::move(value); }
    // What a control holds: no entry for a control that holds none.
    void setHeld(std::uint8_t code, std::optional<int> value)
    {
        if (value)
            set(code, *value);
        else
            erase(code);
    }
    void erase(std::uint8_t code) { m_values.erase(code); }
    bool contains(std::uint8_t code) const { return m_values.contains(code); }
    const SettingValue* find(std::uint8_t code) const;
    // The number of a setting; none when it has no value or holds bytes.
    std::optional<int> number(std::uint8_t code) const;
    // The bytes of a setting; empty when it has no value or holds a number.
    std::string bytes(std::uint8_t code) const;
    const std::map<std::uint8_t, SettingValue>& all() const { return m_values; }

    bool operator==(const SettingValues&) const = default;

private:
    std::map<std::uint8_t, SettingValue> m_values;
};

// The word of a choice's value, or nullptr.
const ChoiceWord* wordOf(const SettingRow& row, int value);
const ChoiceWord* findWord(const SettingRow& row, std::string_view word);
// The position of a choice's value among its words (a list's index), or -1.
int wordIndex(const SettingRow& row, int value);

// What the control of a setting holds once the unit reported value.
struct Held {
    bool changes = false;              // false: the control keeps what it held
    std::optional<SettingValue> value; // with changes: the value it now holds; none: it holds none
};
Held heldAfterReport(const SettingRow& row, const SettingValue& value);

// Texts a person reads and writes; parseSetting gives none for text of the wrong shape.
std::string settingText(const SettingRow& row, const SettingValue& value);
std::optional<SettingValue> parseSetting(const SettingRow& row, std::string_view text);
// What the row takes, for a message: "1 - 13", "40 - 80, in steps of 5", "open, wpa_psk, ...".
std::string limitText(const SettingRow& row);

// Seconds of "HH:MM" from 00:00 to 23:59 (timeText() in incoming_report.h writes it).
std::optional<int> parseTimeOfDay(std::string_view text);

// What stops an apply before anything is sent.
enum class StopReason : std::uint8_t {
    None,
    NoValue,          // a setting the apply takes has no value, or one its control could not hold
    TooShort,         // a text below its minimum
    TooLong,          // a text beyond what the unit takes
    ControlCharacter, // a text holding a line end, a tab, ESC, ...
};
struct SettingStop {
    std::uint8_t code = 0;
    StopReason reason = StopReason::None;

    explicit operator bool() const { return reason != StopReason::None; }
    bool operator==(const SettingStop&) const = default;
};

// The first setting of the Wi-Fi or Fan tab's form, in table order, that the unit cannot take.
SettingStop validateWifi(const SettingValues& form);
SettingStop validateFan(const SettingValues& form);

// The check of one value on its own: its kind, its limits and a text's characters, but not the
// minimum of a text, which depends on the role and connection type. validateWifi and validateFan
// make the same check.
SettingStop validateSetting(const SettingRow& row, const SettingValue& value);

// The text of a stop, as the window shows it; "" for no stop.
std::string stopMessage(const SettingStop& stop, int languageIndex);

// The number of characters of bytes as the window shows them (UTF-8 or one per byte).
int characterCount(std::string_view bytes);

} // namespace kavlo
