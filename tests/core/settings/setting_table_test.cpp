/*
 * Checks the setting table that describes each device setting, and the functions built on it. Each
 * row ties a key, a parameter code, a caption and a kind (such as Choice, Flag, Number or Time) to
 * its limits and choice words. findSetting, settingOf and settingRow look rows up. validateWifi
 * and validateFan turn a form into its first SettingStop, which stopMessage puts into words.
 * heldAfterReport maps a reported value onto what a control can show, and settingText and
 * parseSetting convert values to and from text.
 */
#include "core/settings/setting_table.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "support/opening_forms.h"
#include "support/recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kavlo {
namespace {

using test::octets;
using test::openingFanForm;
using test::openingWifiForm;
using test::repeated;

// UTF-8 sequences of known byte length, used to build texts whose byte count and character count
// differ.
const std::string kCyrillic = "\xD0\x94";       // 2 bytes
const std::string kCjk = "\xE5\xAF\x86";         // 3 bytes
const std::string kEmoji = "\xF0\x9F\x94\x91";   // 4 bytes

// Walks every row once, using the sets to catch duplicate keys and codes, and checks that each
// lookup returns this very row.
TEST(SettingTable, EveryRowIsWholeAndKeysAndCodesAreUnique)
{
    std::set<std::string_view> keys;
    std::set<std::uint8_t> codes;
    for (const SettingRow& row : settingRows()) {
        SCOPED_TRACE(std::string(row.key));
        EXPECT_TRUE(keys.insert(row.key).second);
        EXPECT_TRUE(codes.insert(row.code).second);
        EXPECT_NE(findParam(row.code), nullptr);
        EXPECT_EQ(findSetting(row.key), &row);
        EXPECT_EQ(settingOf(row.code), &row);
        EXPECT_FALSE(text(row.captionId, kEnglish).empty());
        // Choice and Flag rows, and only they, carry words; a Flag's words have no caption, and a
        // Choice's words always have one.
        const bool choice = row.kind == SettingKind::Choice || row.kind == SettingKind::Flag;
        EXPECT_EQ(choice, !row.words.empty());
        for (const ChoiceWord& word : row.words)
            EXPECT_EQ(word.captionId == 0, row.kind == SettingKind::Flag) << word.word;
        // A Number or Time range must span a whole number of steps, so the maximum is reachable
        // from the minimum.
        if (row.kind == SettingKind::Number || row.kind == SettingKind::Time) {
            EXPECT_LT(row.minimum, row.maximum);
            EXPECT_EQ((row.maximum - row.minimum) % row.step, 0);
        }
    }
    // The read chain asks for every setting.
    for (const std::uint8_t code : codes)
        EXPECT_NE(std::ranges::find(kReadChain, code), std::ranges::end(kReadChain)) << int(code);
}

// The limits that reach the unit whole: a report carries 62 payload bytes; a network name takes
// 1-32 bytes, a password 8-60 characters within 60 bytes.
TEST(SettingTable, NamesAndPasswordsFitOneReport)
{
    // The password has both a character maximum and a byte maximum, both 60, so a multi-byte
    // password reaches the byte limit first.
    const TextLimits name = settingRow(ParamWifiName).text;
    const TextLimits password = settingRow(ParamWifiPassword).text;
    EXPECT_EQ(name.maxBytes, 32);
    EXPECT_EQ(name.minCharacters, 1);
    EXPECT_EQ(password.minCharacters, 8);
    EXPECT_EQ(password.maxCharacters, 60);
    EXPECT_EQ(password.maxBytes, 60);
    EXPECT_LE(password.maxBytes, 65 - 3);
}

// One validation case: a label printed on failure, the form, and the expected stop, where {} means
// no stop.
struct WifiCase {
    const char* what;
    SettingValues form;
    SettingStop expected;
};

SettingStop stop(std::uint8_t code, StopReason reason)
{
    return {code, reason};
}

TEST(Validate, WifiChecksByRoleAndConnection)
{
    using S = StopReason;
    // A master without a router, whose security defaults to '4'. Each lambda fixes role and
    // connection, so every case varies only the name and the password.
    const auto master = [](std::string name, std::string password, int security = '4') {
        return openingWifiForm({{ParamWifiName, name}, {ParamWifiPassword, password}, {ParamWifiSecurity, security}});
    };
    const auto withRouter = [](int role, std::string name, std::string password) {
        return openingWifiForm(
            {{ParamDeviceMode, role}, {ParamConnectionType, 1}, {ParamWifiName, name}, {ParamWifiPassword, password}});
    };
    const auto slaveAlone = [](std::string name, std::string password) {
        return openingWifiForm({{ParamDeviceMode, 0}, {ParamWifiName, name}, {ParamWifiPassword, password}});
    };
    // These bytes are not valid UTF-8, so each counts as one character: eight characters, which is
    // enough.
    const std::string latin1Password(8, '\xE9'); // eight letters, one byte each, not UTF-8
    // Rules traced through the cases: an empty name is refused except for a master alone; the
    // 32-byte name limit holds in every role; the 8-character password minimum applies only to a
    // master alone whose security is not '0'; the 60-character and 60-byte maximums and the
    // control-character ban hold everywhere; the name is checked before the password. Cyrillic
    // example: 16 letters are exactly 32 bytes, 17 are 34.
    const WifiCase cases[] = {
        {"master+router, empty name", withRouter(1, "", "long-enough"), stop(ParamWifiName, S::TooShort)},
        {"master+router, any password", withRouter(1, "n", ""), {}},
        {"master alone, empty name is fine", master("", "12345678"), {}},
        {"master alone, short password", master("n", "1234567", '2'), stop(ParamWifiPassword, S::TooShort)},
        {"master alone, open, short password", master("n", "", '0'), {}},
        {"slave alone, empty name", slaveAlone("", ""), stop(ParamWifiName, S::TooShort)},
        {"slave+router, empty name", withRouter(0, "", ""), stop(ParamWifiName, S::TooShort)},
        {"slave+router, short password is fine", withRouter(0, "n", "1"), {}},
        {"name of 32 bytes in 16 letters", withRouter(1, repeated(kCyrillic, 16), ""), {}},
        {"name of 32 bytes in 8 emoji", withRouter(0, repeated(kEmoji, 8), ""), {}},
        {"name of 33 bytes in 11 characters", withRouter(1, repeated(kCjk, 11), ""), stop(ParamWifiName, S::TooLong)},
        {"a two-byte letter across byte 32", slaveAlone(repeated("a", 31) + "\xC3\xA9", ""),
         stop(ParamWifiName, S::TooLong)},
        {"master alone sends the name too", master(repeated(kCyrillic, 17), "12345678"), stop(ParamWifiName, S::TooLong)},
        {"the name is named first", master(repeated("n", 33), "1234567"), stop(ParamWifiName, S::TooLong)},
        {"an empty name before a long password", slaveAlone("", repeated(kCyrillic, 32)),
         stop(ParamWifiName, S::TooShort)},
        {"8 bytes are 4 letters: too short", master("n", repeated(kCyrillic, 4)), stop(ParamWifiPassword, S::TooShort)},
        {"8 letters in 16 bytes", master("n", repeated(kCyrillic, 8)), {}},
        {"8 letters of an older program, one byte each", master("n", latin1Password), {}},
        {"60 letters", master("n", repeated("p", 60)), {}},
        {"61 letters", master("n", repeated("p", 61)), stop(ParamWifiPassword, S::TooLong)},
        {"20 letters in 60 bytes", master("n", repeated(kCjk, 20)), {}},
        {"59 letters in 61 bytes", master("n", repeated("p", 58) + kCjk), stop(ParamWifiPassword, S::TooLong)},
        {"61 bytes in an open network", master("n", repeated("p", 58) + kCjk, '0'),
         stop(ParamWifiPassword, S::TooLong)},
        {"a router's password of 61 bytes", withRouter(0, "n", repeated(kCyrillic, 30) + "p"),
         stop(ParamWifiPassword, S::TooLong)},
        // What would reach the unit's Wi-Fi module as it is, where it is not taken.
        {"a tab in a name", withRouter(1, "Farm\tHouse", ""), stop(ParamWifiName, S::ControlCharacter)},
        {"ESC in a name the master does not join", master("\x1b[2J", "12345678"),
         stop(ParamWifiName, S::ControlCharacter)},
        {"a line end ending a password", master("n", "12345678\n"),
         stop(ParamWifiPassword, S::ControlCharacter)},
        {"DEL in a router's password", withRouter(0, "n", "pass\x7Fword"),
         stop(ParamWifiPassword, S::ControlCharacter)},
        {"U+0085 in a name", slaveAlone("Farm\xC2\x85", ""), stop(ParamWifiName, S::ControlCharacter)},
        {"the same byte from an older program, one letter", slaveAlone("Farm\x85", ""),
         stop(ParamWifiName, S::ControlCharacter)},
        {"U+00A0 and U+2028 are no control characters", slaveAlone("Farm\xC2\xA0\xE2\x80\xA8", ""), {}},
        {"a control character in an open network's password", master("n", "\t", '0'),
         stop(ParamWifiPassword, S::ControlCharacter)},
    };
    // Each failing case reports its label.
    for (const WifiCase& c : cases)
        EXPECT_EQ(validateWifi(c.form), c.expected) << c.what;
}

TEST(Validate, ValuesNoControlCanHoldAndControlsWithout)
{
    using S = StopReason;
    // Removing a code models a control that holds no value.
    const auto without = [](SettingValues form, std::uint8_t code) {
        form.erase(code);
        return form;
    };
    // Valid but for the one change.
    const auto valid = [](std::initializer_list<test::Change> changes) {
        // A 12345678 password makes the opening form valid, so each case fails, if at all, on its
        // own change.
        return test::withChanges(openingWifiForm({{ParamWifiPassword, std::string("12345678")}}), changes);
    };
    // A slave form; a slave needs a name, so one is added.
    const auto slave = valid({{ParamDeviceMode, 0}, {ParamWifiName, std::string("n")}});
    // A value outside a control's list or range stops with NoValue even where the value is not
    // used. An absent value stops only where the role needs it. An absent security counts as not
    // open, so the password then needs 8 characters.
    const WifiCase wifiCases[] = {
        {"channel 14", valid({{ParamWifiChannel, 14}}), stop(ParamWifiChannel, S::NoValue)},
        {"a slave number beyond 32, even where it is not taken", valid({{ParamSlaveNumber, 33}}),
         stop(ParamSlaveNumber, S::NoValue)},
        {"a security the list has no item for", valid({{ParamWifiSecurity, '1'}}), stop(ParamWifiSecurity, S::NoValue)},
        {"a role of 2", valid({{ParamDeviceMode, 2}}), stop(ParamDeviceMode, S::NoValue)},
        {"an address of three octets", valid({{ParamGatewayAddress, std::string("\1\2\3")}}),
         stop(ParamGatewayAddress, S::NoValue)},
        {"no channel where the master opens its network", without(valid({}), ParamWifiChannel),
         stop(ParamWifiChannel, S::NoValue)},
        {"no channel for a slave", without(slave, ParamWifiChannel), {}},
        {"no slave number for a slave", without(slave, ParamSlaveNumber), stop(ParamSlaveNumber, S::NoValue)},
        {"no slave number for a master", without(valid({}), ParamSlaveNumber), {}},
        {"no security: the record keeps its own", without(valid({}), ParamWifiSecurity), {}},
        {"no security needs a password", without(openingWifiForm(), ParamWifiSecurity),
         stop(ParamWifiPassword, S::TooShort)},
        {"no role", without(valid({}), ParamDeviceMode), stop(ParamDeviceMode, S::NoValue)},
    };
    for (const WifiCase& c : wifiCases)
        EXPECT_EQ(validateWifi(c.form), c.expected) << c.what;

    // Fan ranges, as these cases and heldAfterReport show: humidity in steps of 10, voltage from 5
    // in steps of 5, and times below 24:00 in whole minutes. Switches take only 0 or 1.
    const WifiCase fanCases[] = {
        {"the window as it opens", openingFanForm(), {}},
        {"a humidity threshold between steps", openingFanForm({{ParamHumidityThreshold, 42}}),
         stop(ParamHumidityThreshold, S::NoValue)},
        {"a voltage threshold of 0", openingFanForm({{ParamVoltageThreshold, 0}}),
         stop(ParamVoltageThreshold, S::NoValue)},
        {"24:00", openingFanForm({{ParamPartyTimer, 24 * 3600}}), stop(ParamPartyTimer, S::NoValue)},
        {"a time with seconds", openingFanForm({{ParamNightTimer, 90}}), stop(ParamNightTimer, S::NoValue)},
        {"a switch of 2", openingFanForm({{ParamRelaySensor, 2}}), stop(ParamRelaySensor, S::NoValue)},
        {"no direction: the record keeps its own", without(openingFanForm(), ParamFanDirection), {}},
        {"no time", without(openingFanForm(), ParamTurnOffTimer), stop(ParamTurnOffTimer, S::NoValue)},
    };
    for (const WifiCase& c : fanCases)
        EXPECT_EQ(validateFan(c.form), c.expected) << c.what;
}

TEST(Validate, StopsInTheWindowsWords)
{
    // Language numbers index the text table. A NoValue message appends the row's caption, and the
    // empty stop gives an empty string.
    const struct {
        SettingStop stop;
        int language;
        std::string says;
    } cases[] = {
        {{ParamWifiName, StopReason::TooShort}, kEnglish, std::string(text(570, kEnglish))},
        {{ParamWifiPassword, StopReason::TooShort}, 4, std::string(text(580, 4))},
        {{ParamWifiName, StopReason::TooLong}, kEnglish, std::string(text(kMessageNameTooLong, kEnglish))},
        {{ParamWifiPassword, StopReason::TooLong}, 0, std::string(text(kMessagePasswordTooLong, 0))},
        {{ParamWifiPassword, StopReason::ControlCharacter}, kEnglish,
         "The Wi-Fi network name and password cannot hold control characters (a line end, a tab, ESC, ...)."},
        {{ParamWifiChannel, StopReason::NoValue}, kEnglish, "Please choose a value for: Wi-Fi channel"},
        {{ParamNightTimer, StopReason::NoValue}, 4, "Bitte einen Wert wählen für: " + std::string(text(460, 4))},
        {{}, kEnglish, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stopMessage(c.stop, c.language), c.says);
}

// heldAfterReport tells whether a control changes after the unit reports a value, and to what.
TEST(SettingTable, WhatAControlHoldsAfterAReport)
{
    // A list with no matching item either clears (channel 0, slave 33) or keeps what it shows
    // (security 'X', role 7, allow off 7). Numbers snap to the nearest step within the range.
    // Times wrap at 24 hours and drop seconds: 90000 − 86400 = 3600, and 59 becomes 0.
    const struct {
        std::uint8_t code;
        int reported;
        Held held;
    } cases[] = {
        {ParamWifiChannel, 11, {true, 11}},
        {ParamWifiChannel, 0, {true, std::nullopt}},  // the list shows no choice
        {ParamSlaveNumber, 33, {true, std::nullopt}},
        {ParamHumidityThreshold, 70, {true, 70}},
        {ParamHumidityThreshold, 52, {true, 50}},     // the nearest step
        {ParamHumidityThreshold, 20, {true, 40}},     // the slider's end
        {ParamHumidityThreshold, 100, {true, 80}},
        {ParamVoltageThreshold, 52, {true, 50}},
        {ParamVoltageThreshold, 53, {true, 55}},      // halfway rounds up
        {ParamVoltageThreshold, 255, {true, 100}},
        {ParamVoltageThreshold, 0, {true, 5}},
        {ParamWifiSecurity, '0', {true, '0'}},
        {ParamWifiSecurity, 'X', {}},                 // the list keeps what it shows
        {ParamDeviceMode, 7, {}},
        {ParamAllowOff, 7, {}},
        {ParamTurnOffTimer, 5400, {true, 5400}},
        {ParamTurnOffTimer, 90000, {true, 3600}},     // 25 hours show as 01:00
        {ParamTurnOffTimer, 59, {true, 0}},
    };
    for (const auto& c : cases) {
        const Held held = heldAfterReport(settingRow(c.code), c.reported);
        EXPECT_EQ(held.changes, c.held.changes) << int(c.code) << ' ' << c.reported;
        EXPECT_EQ(held.value, c.held.value) << int(c.code) << ' ' << c.reported;
    }
}

// settingText and parseSetting must invert each other on every valid value: choice words, flag
// words, numbers, HH:MM times, dotted addresses and UTF-8 text.
TEST(SettingTable, TextsReadBackAsTheSameValue)
{
    const struct {
        const char* key;
        SettingValue value;
        std::string text;
    } cases[] = {
        {"wifi_security", '4', "wpa_wpa2_psk"},
        {"slave_ip_mode", 0, "static"},
        {"allow_off", 1, "true"},
        {"wifi_channel", 6, "6"},
        {"night_timer", 5400, "01:30"},
        {"gateway_address", octets(192, 168, 4, 1), "192.168.4.1"},
        {"wifi_name", std::string("K\xC3\xB6ln"), "K\xC3\xB6ln"},
    };
    for (const auto& c : cases) {
        const SettingRow& row = *findSetting(c.key);
        EXPECT_EQ(settingText(row, c.value), c.text) << c.key;
        EXPECT_EQ(parseSetting(row, c.text), c.value) << c.key;
    }
    // Texts that parseSetting must reject: 24:00, a one-digit minute, minute 60, an unknown word,
    // three octets, an octet over 255, a word that is no flag, a spelled-out number, and a lone
    // UTF-8 lead byte.
    const std::pair<const char*, const char*> malformed[] = {
        {"night_timer", "24:00"}, {"night_timer", "12:5"},  {"night_timer", "00:60"}, {"wifi_security", "wpa3"},
        {"gateway_address", "1.2.3"}, {"gateway_address", "256.1.1.1"}, {"allow_off", "maybe"},
        {"wifi_channel", "six"},  {"wifi_name", "\xC3"},
    };
    for (const auto& [key, text] : malformed)
        EXPECT_EQ(parseSetting(*findSetting(key), text), std::nullopt) << key << ' ' << text;
}

} // namespace
} // namespace kavlo
