/*
 * Checks the translated message table as data. Delivered rows must stay exact, and every entry in
 * every column must be non-empty, strict UTF-8 without control bytes. Windows forms must drop
 * Linux paths and steps, and columns must really be translated. Blanks and colons may sit only
 * where pieces are joined, and number ranges and Wi-Fi limits must follow one style and the
 * setting table. Most tests walk every id from 0 in steps of ten up to kMessageCount * 10 over
 * every column, and report failures through where() so each names the message and language.
 */
#include "core/i18n/text_table.h"

#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/settings/setting_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {
namespace {

// The enumerators serve as column indexes both into text() and into kColumnNames, so their order
// must stay that of the table and of the names.
enum Column { kRu, kEn, kZh, kUk, kDe, kDa, kPl, kNo, kSv, kFi };

constexpr std::string_view kColumnNames[] = {"ru", "en", "zh", "uk", "de", "da", "pl", "no", "sv", "fi"};

std::string where(int id, int column)
{
    return "message " + std::to_string(id) + " (" + std::string(kColumnNames[column]) + ")";
}

// Strict UTF-8 without control characters.
bool isCleanUtf8(std::string_view s)
{
    // Each byte is cast to unsigned char first because char may be signed. Every byte of a
    // multi-byte UTF-8 sequence is 0x80 or above and would otherwise read as negative and count as
    // a control byte. Tabs and newlines are rejected too, being below 0x20.
    return isUtf8(s) && std::ranges::none_of(s, [](char c) {
               const auto b = static_cast<unsigned char>(c);
               return b < 0x20 || b == 0x7F;
           });
}

// Pins exact strings, including the three leading blanks of 540 and the German " %RF" of 360, so a
// change to these rows has to be made in the table and here together.
TEST(TextTable, DeliveredRowsAreKeptByteForByte)
{
    struct Case {
        int id;
        int column;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, kRu, "Выберите устройство"},
        {0, kEn, "Select device"},
        {0, kZh, "选择设备"},
        {0, kUk, "Виберіть пристрій"},
        {0, kDe, "Gerät wählen"},
        {0, kDa, "Vælg en enhed"},
        {0, kPl, "Wybierz urządzenie"},
        {0, kNo, "Velg en enhet"},
        {0, kSv, "Välj enhet"},
        {0, kFi, "Valitse laite"},
        {540, kRu, "   Нет устройств"},
        {540, kEn, "   No devices"},
        {540, kZh, "   沒有設備"},
        {540, kUk, "   Немає пристроїв"},
        {540, kDe, "   Keine Geräte"},
        {540, kDa, "   Ingen enheder"},
        {540, kPl, "   Brak urządzeń"},
        {540, kNo, "   Ingen enheter"},
        {540, kSv, "   Inga enheter"},
        {540, kFi, "   Ei laitteita"},
        {550, kRu, "Пожалуйста, выберите устройство"},
        {550, kEn, "Select device"},
        {550, kZh, "請選擇設備"},
        {550, kUk, "Будь ласка, виберіть пристрій"},
        {550, kDe, "Gerät wählen"},
        {550, kDa, "Vælg enhed"},
        {550, kPl, "Proszę o wybranie urządzenia"},
        {550, kNo, "Velg enhet"},
        {550, kSv, "Välj enhet"},
        {550, kFi, "Valitse laite"},
        {590, kRu, "Пожалуйста, закройте \"Service KAVLO RX 4\""},
        {590, kEn, "Please close \"Service KAVLO RX 4\""},
        {590, kZh, "請關閉 \"Service KAVLO RX 4\""},
        {590, kUk, "Будь ласка, закрийте \"Service KAVLO RX 4\""},
        {590, kDe, "Bitte \"Service KAVLO RX 4\" schließen"},
        {590, kDa, "Luk venligst \"Service KAVLO RX 4\""},
        {590, kPl, "Proszę o zamknięcie \"Service KAVLO RX 4\""},
        {590, kNo, "Vennligst lukk \"Service KAVLO RX 4\""},
        {590, kSv, "Stäng av \"Service KAVLO RX 4\""},
        // Delivered as "Sulje KAVLO RX 4", which told the user to close this program.
        {590, kFi, "Sulje \"Service KAVLO RX 4\" -ohjelma"},
        {360, kDe, " %RF"},
        {360, kRu, " %RH"},
        {360, kEn, " %RH"},
        {360, kZh, " %RH"},
        {360, kUk, " %RH"},
        {360, kDa, " %RH"},
        {360, kPl, " %RH"},
        {360, kNo, " %RH"},
        {360, kSv, " %RH"},
        {360, kFi, " %RH"},
        {130, kEn, "Name of Wi-Fi (1 - 32 bytes)"},
        {190, kEn, "New Wi-Fi password (8 - 60 characters)"},
        {200, kEn, "Wi-Fi Password (0 - 60 characters)"},
        {370, kEn, "Days: "},
        {380, kEn, "    Hours: "},
        {390, kEn, "    Minutes: "},
        {400, kEn, "    Seconds: "},
        {510, kEn, "Version: "},
        {620, kEn, "Humidity control scenario:"},
        {640, kEn, "Please choose a value for: "},
        {650, kEn,
         "A KAVLO RX 4 unit was found, but this user may not open it. Install the program's device "
         "access rule (see README: Access to the unit), then unplug the unit and plug it in again."},
        {660, kEn, "The language choice could not be saved. This language is used until the program is closed."},
        {570, kEn, "The length of name of Wi-Fi must be 1 - 32 bytes (letters outside A-Z take 2 to 4 bytes each)"},
        {580, kEn,
         "The length of password must be 8 - 60 characters within 60 bytes (letters outside A-Z take 2 to 4 "
         "bytes each)"},
        {kMessageNameTooLong, kEn,
         "The Wi-Fi network name is longer than 32 bytes (letters outside A-Z take 2 to 4 bytes each)."},
        {kMessagePasswordTooLong, kDe, "Das WLAN-Passwort ist länger als 60 Byte (Buchstaben außer A-Z belegen je 2 - 4 Byte)."},
        {kMessageNoMarkPlace, kEn,
         "The program found no safe place to note that it is running, so it cannot keep a second copy "
         "from starting. Make sure that the folder ~/.local/state/kavlo-rx4 belongs to you and that "
         "other users have no access to it. Until then, start only one copy."},
    };
    // The rows as delivered are the Linux forms; Windows has its own for a few (tested below).
    for (const auto& c : cases)
        EXPECT_EQ(text(c.id, c.column, System::Linux), c.expected) << where(c.id, c.column);
}

TEST(TextTable, EveryEntryIsCleanNonEmptyUtf8)
{
    // The two checks after the loop pin both ends of the id range. The last id still has Finnish
    // text and the id one step past the end has none, so a kMessageCount that is off by one fails.
    for (int id = 0; id < kMessageCount * 10; id += 10)
        for (int column = 0; column < kLanguageCount; ++column) {
            const std::string_view entry = text(id, column);
            EXPECT_FALSE(entry.empty()) << where(id, column);
            EXPECT_TRUE(isCleanUtf8(entry)) << where(id, column);
        }
    EXPECT_FALSE(text((kMessageCount - 1) * 10, kFi).empty());
    EXPECT_TRUE(text(kMessageCount * 10, kRu).empty());
}

// What a message sends the user to look at or do belongs to the system it runs on: every message
// Windows shows is clean and names no Linux path, file or step (the Windows build checks its own
// texts the same way under Wine), and only the messages that do have a form of their own there.
TEST(TextTable, WindowsNamesNoLinuxPathFileOrStep)
{
    // A Windows form must be non-empty, clean and free of every listed Linux word. It must also
    // differ from the Linux form exactly when the Linux form contains one of those words, so
    // messages without such words share one text.
    const std::string_view linuxWords[] = {"~/", ".local", "/dev/", "/run/", "udev", "hidraw", "README", "sudo"};
    for (int id = 0; id < kMessageCount * 10; id += 10)
        for (int column = 0; column < kLanguageCount; ++column) {
            const std::string_view windows = text(id, column, System::Windows);
            EXPECT_TRUE(!windows.empty() && isCleanUtf8(windows)) << where(id, column);
            for (const std::string_view word : linuxWords)
                EXPECT_EQ(windows.find(word), std::string_view::npos) << where(id, column) << " names " << word;
            const bool namesLinux = std::ranges::any_of(linuxWords, [&](std::string_view word) {
                return text(id, column, System::Linux).find(word) != std::string_view::npos;
            });
            EXPECT_EQ(windows != text(id, column, System::Linux), namesLinux) << where(id, column);
        }
    // Without a system argument, text() gives the kThisSystem form, shown here on
    // kMessageNoAccess.
    EXPECT_EQ(text(kMessageNoAccess, kEnglish), text(kMessageNoAccess, kEnglish, kThisSystem));
}

// A column that repeats the English text is an untranslated row, unless the word is the one the
// language really uses.
TEST(TextTable, OtherColumnsAreTranslated)
{
    struct Allowed {
        std::string_view english;
        std::string_view columns; // "*" for all
    };
    // columns is a space-separated list of column names searched with find, or "*" for every
    // column. A copy of the English text passes only when that text is listed here with its column
    // named.
    const Allowed allowed[] = {
        {"Wi-Fi", "*"},
        {"WPA_PSK", "*"},
        {"WPA2_PSK", "*"},
        {"WPA_WPA2_PSK", "*"},
        {"DHCP", "*"},
        {"S/N:", "*"},
        {" %RH", "*"},
        {"Master", "de da pl no sv"},
        {"Slave", "de da pl no"},
        {"Filter", "de da no sv"},
        {"Information", "da sv"},
        {"Version: ", "de da sv"},
        {"OK", "de da pl no sv fi"},
    };
    for (int id = 0; id < kMessageCount * 10; id += 10) {
        const std::string_view english = text(id, kEnglish);
        for (int column = 0; column < kLanguageCount; ++column) {
            // Only exact copies of the English string go on to the allowed list; the English
            // column itself and every differing column are skipped.
            if (column == kEnglish || text(id, column) != english)
                continue;
            bool ok = false;
            for (const auto& a : allowed)
                ok = ok ||
                     (a.english == english &&
                      (a.columns == "*" || a.columns.find(kColumnNames[column]) != std::string_view::npos));
            EXPECT_TRUE(ok) << where(id, column) << " is still English: " << english;
        }
    }
}

// Pieces that are joined to numbers or to another caption carry their blanks in every language
// (Chinese ends them with a full-width colon, which brings its own space); no other entry begins
// or ends with a blank.
TEST(TextTable, BlanksBelongToComposedPiecesOnly)
{
    struct Piece {
        int id;
        std::size_t leadingBlanks;
        bool endsWithColonBlank;
    };
    // Each piece gives its count of leading blanks and whether it ends with a colon and blank; an
    // id not listed must start and end with a non-blank. For example, 380 is "    Hours: " in
    // English: four leading blanks, ending in ": ".
    const Piece pieces[] = {
        {360, 1, false}, {370, 0, true}, {380, 4, true},  {390, 4, true},
        {400, 4, true},  {510, 0, true}, {540, 3, false}, {kMessageNoValueChosen, 0, true},
        {kStatusReadBackDiffers, 0, true},
    };
    for (int id = 0; id < kMessageCount * 10; id += 10)
        for (int column = 0; column < kLanguageCount; ++column) {
            const std::string_view entry = text(id, column);
            std::size_t leading = 0;
            bool colonBlank = false;
            for (const auto& p : pieces)
                if (p.id == id) {
                    leading = p.leadingBlanks;
                    colonBlank = p.endsWithColonBlank;
                }
            // ASSERT stops the test here, because an entry no longer than its blanks leaves
            // nothing for the next check. Also, find_first_not_of gives npos for an all-blank
            // entry, and npos never equals the count.
            ASSERT_GT(entry.size(), leading) << where(id, column);
            EXPECT_EQ(entry.find_first_not_of(' '), leading) << where(id, column);
            if (colonBlank) {
                // U+FF1A is the full-width colon, three bytes in UTF-8, and ends the Chinese form
                // with no blank after it.
                EXPECT_TRUE(entry.ends_with(column == kZh ? "\uFF1A" : ": ")) << where(id, column);
            } else {
                EXPECT_NE(entry.back(), ' ') << where(id, column);
            }
        }
}

// Chinese text takes the full-width colon; an ASCII one belongs only after Latin letters ("S/N:").
TEST(TextTable, ChineseColonsAreFullWidthAfterChineseText)
{
    for (int id = 0; id < kMessageCount * 10; id += 10) {
        const std::string_view entry = text(id, kZh);
        // Each byte of a multi-byte UTF-8 character is 0x80 or above. A byte below 0x80 before the
        // colon therefore means it follows an ASCII character. A colon at position 0 fails.
        for (std::size_t at = entry.find(':'); at != std::string_view::npos; at = entry.find(':', at + 1))
            EXPECT_TRUE(at > 0 && static_cast<unsigned char>(entry[at - 1]) < 0x80) << where(id, kZh);
    }
}

// A range of numbers ("1 - 32", "8-60", "1–32") is written the one way its language writes it in
// the messages the units' makers gave, 570 and 580.
TEST(TextTable, NumberRangesAreWrittenOneWayInEachLanguage)
{
    const auto rangesIn = [](std::string_view entry) {
        std::vector<std::string> ways;
        const auto digit = [&](std::size_t at) { return at < entry.size() && entry[at] >= '0' && entry[at] <= '9'; };
        // A range starts where a digit is followed by a non-digit; the four separators are tried
        // there and kept only if a digit follows. In "8 - 60", the blank at position 1 follows 8,
        // " - " matches, and 6 comes after it, so " - " is recorded. At most one of the four can
        // match at one place.
        for (std::size_t at = 1; at < entry.size(); ++at) {
            if (!digit(at - 1) || digit(at))
                continue;
            for (const std::string_view way : {" - ", "-", "\u2013", " \u2013 "})
                if (entry.substr(at).starts_with(way) && digit(at + way.size()))
                    ways.emplace_back(way);
        }
        return ways;
    };
    for (int column = 0; column < kLanguageCount; ++column) {
        const auto given = rangesIn(text(570, column));
        ASSERT_FALSE(given.empty()) << where(570, column);
        // The first range found in 570 fixes the style for its whole column, and every range in
        // every message of that column must use the same separator.
        const std::string way = given.front();
        for (int id = 0; id < kMessageCount * 10; id += 10)
            for (const std::string& found : rangesIn(text(id, column)))
                EXPECT_EQ(found, way) << where(id, column) << ": " << text(id, column);
    }
}

// Every text that states the limits of the network name or the password states the setting
// table's, in every language; where a limit is in characters, the note on bytes comes with it.
TEST(TextTable, NameAndPasswordLimitsAreTheSettingTables)
{
    // The limits come from the setting table's rows. Changing a limit there makes every listed
    // message, in every language, fail until its text states the new number.
    const TextLimits name = settingRow(ParamWifiName).text;
    const TextLimits password = settingRow(ParamWifiPassword).text;
    const auto n = [](int number) { return std::to_string(number); };
    const struct {
        int id;
        std::vector<std::string> numbers;
    } stated[] = {
        {130, {n(name.minCharacters), n(name.maxBytes)}},
        {570, {n(name.minCharacters), n(name.maxBytes)}},
        {kMessageNameTooLong, {n(name.maxBytes)}},
        {190, {n(password.minCharacters), n(password.maxCharacters)}},
        {200, {n(password.maxCharacters)}},
        {580, {n(password.minCharacters), n(password.maxCharacters), n(password.maxBytes)}},
        {kMessagePasswordTooLong, {n(password.maxBytes)}},
        {kMessagePasswordBytes, {n(password.maxBytes)}},
    };
    // Each number only has to appear somewhere in the message text, found as a substring.
    for (int column = 0; column < kLanguageCount; ++column)
        for (const auto& limit : stated)
            for (const std::string& number : limit.numbers)
                EXPECT_NE(text(limit.id, column).find(number), std::string_view::npos)
                    << where(limit.id, column) << " does not say " << number;
    // The note on bytes: in the messages themselves, and beside the password captions.
    for (int column = 0; column < kLanguageCount; ++column)
        for (const int id : {570, 580, kMessageNameTooLong, kMessagePasswordTooLong, kMessagePasswordBytes})
            EXPECT_TRUE(text(id, column).find("A-Z") != std::string_view::npos ||
                        text(id, column).find("A\u2013Z") != std::string_view::npos)
                << where(id, column);
}

TEST(Captions, ComposedInOtherLanguages)
{
    // 123456 seconds less 86400 for one day leaves 37056. That is 10 hours and 1056 seconds, and
    // the 1056 seconds are 17 minutes and 36 seconds.
    constexpr std::uint32_t seconds = 0x01E240; // 1 day 10:17:36
    EXPECT_EQ(filterTimerText(seconds, kDe), "Tage: 01    Std.: 10    Min.: 17    Sek.: 36");
    EXPECT_EQ(filterTimerText(seconds, kRu), "Дни: 01    Часы: 10    Минуты: 17    Секунды: 36");
    EXPECT_EQ(filterTimerText(0, kFi), "Päivät: 00    Tunnit: 00    Minuutit: 00    Sekunnit: 00");
    // In Chinese each label ends with the full-width colon and the number follows with no blank,
    // while the four blanks between fields remain.
    EXPECT_EQ(filterTimerText(0xFFFFFF, kZh), "天：194    小时：04    分钟：20    秒：15");
    // German takes "%RF" from row 360; Chinese keeps "%RH".
    EXPECT_EQ(humidityReadout(60, kDe), "60 %RF");
    EXPECT_EQ(humidityReadout(80, kZh), "80 %RH");
    EXPECT_EQ(versionCaption("1.0.0", kUk), "Версія: 1.0.0");
    EXPECT_EQ(versionCaption("1.0.0", kFi), "Versio: 1.0.0");
}

} // namespace
} // namespace kavlo
