/*
 * Checks how text from the unit becomes what a field shows and what goes back when the form is
 * applied, and how a network name is cut out of a scan reply. unitText keeps the raw bytes beside
 * a UTF-8 string to show: valid UTF-8 is shown as it is, and other bytes each become the character
 * of that number. bytesToSend returns the raw bytes while the field still shows exactly that text,
 * and the field's UTF-8 once it differs. A name from extractNetworkName goes through unitText like
 * any other text.
 */
#include "core/device/unit_text.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/settings/operations.h"
#include "core/settings/settings_record.h"
#include "support/opening_forms.h"
#include "support/recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kavlo {
namespace {

using test::RecordingSink;
using test::repeated;

// Two bytes each, so sixteen of them fill exactly 32 bytes of a name.
const std::string kCyrillicLetter = "\xD0\x94"; // Д, 2 bytes

// For example 0xE9 alone is not UTF-8, so it is shown as U+00E9, which is the two bytes C3 A9.
TEST(UnitText, ShowsUtf8AsItIsAndAnythingElseOneCharacterPerByte)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown; // empty: the bytes themselves
    };
    const Case cases[] = {
        {"ASCII", "HomeNet", ""},
        {"Latin-1 letters", "Caf\xE9 \xC6\xD8\xC5 Stra\xDF" "e", "Caf\xC3\xA9 \xC3\x86\xC3\x98\xC3\x85 Stra\xC3\x9F" "e"},
        {"Latin letters in UTF-8", "Caf\xC3\xA9 \xC3\xA6\xC3\xB8\xC3\xA5", ""},
        {"Cyrillic", "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC", ""},
        {"CJK", "\xE5\xAF\x86\xE7\xA0\x81", ""},
        {"emoji", "key \xF0\x9F\x94\x91", ""},
        {"edges of UTF-8", "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", ""},
        {"a two-byte character cut at byte 32", repeated("a", 31) + "\xC3", repeated("a", 31) + "\xC3\x83"},
        {"a lone continuation byte", "a\x80z", "a\xC2\x80z"},
        {"an overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"an overlong three-byte form", "\xE0\x9F\xBF", "\xC3\xA0\xC2\x9F\xC2\xBF"},
        {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", "\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"a byte no UTF-8 uses", "\xF5\x80\x80\x80", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"},
        {"a cut four-byte form", "\xF0\x9F\x94", "\xC3\xB0\xC2\x9F\xC2\x94"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        const std::string shown = c.shown.empty() ? c.bytes : c.shown;
        const UnitText text = unitText(c.bytes);
        EXPECT_EQ(text.shown, shown) << c.what;
        EXPECT_EQ(text.bytes, c.bytes) << c.what;
        // A case leaves shown empty exactly when its bytes are valid UTF-8, and the empty string
        // counts as valid; whatever came in, the shown text must be valid UTF-8.
        EXPECT_EQ(isUtf8(c.bytes), c.shown.empty()) << c.what;
        EXPECT_TRUE(isUtf8(text.shown)) << c.what;
        // Unedited, it goes back exactly as it came.
        EXPECT_EQ(bytesToSend(text, text.shown), c.bytes) << c.what;
    }
    // A character cut by the end of the bytes, with its rest still in memory behind them.
    EXPECT_FALSE(isUtf8(std::string_view("\xF0\x9F\x94\x91").substr(0, 3)));
}

// Latin-1 texts read from 64-byte reports and applied untouched go back byte for byte, and once
// edited they go as the field's UTF-8, so ß and é in the password become two bytes each.
TEST(UnitText, ALatin1NameReadAndAppliedUnchangedStaysLatin1AndAnEditedOneGoesAsUtf8)
{
    // Same layout as the unit's reports: code, payload length, payload, then zeros to 64 bytes, so
    // the payload must fit in 62 bytes.
    auto reportOf = [](std::uint8_t code, std::string_view payload) {
        std::vector<std::uint8_t> data(64, 0);
        data[0] = code;
        data[1] = static_cast<std::uint8_t>(payload.size());
        std::ranges::copy(payload, data.begin() + 2);
        return data;
    };
    const auto name = decodeReport(reportOf(ParamWifiName, "Caf\xE9"));
    const auto password = decodeReport(reportOf(ParamWifiPassword, "geheim\xDF\xE9"));
    ASSERT_TRUE(name && password);
    const UnitText nameRead = unitText(name->text);
    const UnitText passwordRead = unitText(password->text);
    EXPECT_EQ(nameRead.shown, "Caf\xC3\xA9");

    // Applies an opening Wi-Fi form with connection type 1, expects a false result, and returns
    // the name and password payloads in the order the sink recorded them.
    auto apply = [](std::string nameBytes, std::string passwordBytes) {
        SettingsRecord record;
        const SettingValues form = test::openingWifiForm(
            {{ParamConnectionType, 1}, {ParamWifiName, std::move(nameBytes)}, {ParamWifiPassword, std::move(passwordBytes)}});
        RecordingSink sink;
        EXPECT_FALSE(applyWifiSettings(record, form, sink));
        std::vector<std::string> texts;
        for (const auto& step : sink.steps)
            if (step.code == ParamWifiName || step.code == ParamWifiPassword)
                texts.push_back(step.payload);
        return texts;
    };
    EXPECT_EQ(apply(bytesToSend(nameRead, nameRead.shown), bytesToSend(passwordRead, passwordRead.shown)),
              (std::vector<std::string>{"Caf\xE9", "geheim\xDF\xE9"}));
    // Edited, each goes out as the UTF-8 of what the field shows.
    const std::string typed = "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC";
    EXPECT_EQ(apply(bytesToSend(nameRead, typed), bytesToSend(passwordRead, passwordRead.shown + "!")),
              (std::vector<std::string>{typed, "geheim\xC3\x9F\xC3\xA9!"}));
    // An emptied field is an edit too: it sends nothing rather than the old bytes.
    EXPECT_EQ(bytesToSend(nameRead, ""), "");
}

// A scan reply as an input report of 65 bytes (or longer, as a descriptor may declare) carries
// it: the line cut to the payload's room, then zero fill.
std::vector<std::uint8_t> scanReport(std::string_view line, std::size_t room = 62)
{
    // The line is cut before the length byte is set, so that byte counts only what fits; the
    // default room of 62 gives 64 bytes after the report ID.
    const std::string_view sent = line.substr(0, room);
    std::vector<std::uint8_t> data(room + 2, 0);
    data[0] = ParamAtPassThrough;
    data[1] = static_cast<std::uint8_t>(sent.size());
    std::ranges::copy(sent, data.begin() + 2);
    return data;
}

// As the cases show, when the unit's own signal, quoted address and channel follow complete, the
// name runs to the quote-comma before the last such run; when none is complete, whether cut off,
// short, broken or without a channel, the name ends at the first quote-comma. The two lines that
// do not begin like a scan entry give an empty name.
TEST(ScanLine, TheNameEndsWhereTheModulesFieldsFollow)
{
    struct Case {
        const char* what;
        std::string line;
        std::string name;
        std::size_t room = 62;
    };
    const std::string tail = "\",-48,\"a4:2b:b0:11:22:33\",6)\r\n";
    // The copied-fields line is 68 bytes, so at room 62 it keeps only 24 bytes of the tail and
    // stops before the address's closing quote.
    const Case cases[] = {
        {"plain", "+CWLAP:(3,\"HomeNet" + tail, "HomeNet"},
        {"a quote-comma pair in the name", "+CWLAP:(2,\"Quote\",Comma" + tail, "Quote\",Comma"},
        {"several pairs", "+CWLAP:(2,\"a\",b\",c\"," + tail, "a\",b\",c\","},
        {"a name that ends in a quote", "+CWLAP:(3,\"Say \"hi\"" + tail, "Say \"hi\""},
        {"a name that copies the fields", "+CWLAP:(3,\"x\",-1,\"aa:bb:cc:dd:ee:ff\",1" + tail,
         "x\",-1,\"aa:bb:cc:dd:ee:ff\",1", 128},
        {"the same line cut inside the real fields", "+CWLAP:(3,\"x\",-1,\"aa:bb:cc:dd:ee:ff\",1" + tail, "x"},
        {"empty", "+CWLAP:(0,\"" + tail, ""},
        {"capital hex, no minus, more fields", "+CWLAP:(3,\"a\",b\",0,\"A4:2B:B0:1f:22:33\",13,-1,-1,4,4,7,1)\r\n",
         "a\",b"},
        {"a line cut inside the address keeps the name when it has no pair",
         "+CWLAP:(3,\"" + repeated(kCyrillicLetter, 16) + tail, repeated(kCyrillicLetter, 16)},
        {"a line cut inside the address cuts at the first pair",
         "+CWLAP:(3,\"Quote\",Comma-and-a-long-tail-name" + tail, "Quote"},
        {"no address", "+CWLAP:(3,\"a\",b\",-48)\r\n", "a"},
        {"a short address", "+CWLAP:(4,\"Say \"hi\", friend\",-70,\"aa\",1)", "Say \"hi"},
        {"no channel", "+CWLAP:(3,\"a\",b\",-48,\"a4:2b:b0:11:22:33\",)", "a"},
        {"a broken address", "+CWLAP:(3,\"a\",b\",-48,\"a4:2b:b0:11:22-33\",6)", "a"},
        {"the fields before the first comma-quote", "x\",-1,\"aa:bb:cc:dd:ee:ff\",1", ""},
        {"another reply", "OK\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractNetworkName(scanReport(c.line, c.room)), c.name) << c.what;
}

// The UTF-8 name is shown unchanged, and the Latin-1 one, quote-comma included, is shown byte by
// byte.
TEST(ScanLine, NamesAreShownAsUtf8OrOneCharacterPerByte)
{
    const std::string tail = "\",-60,\"f4:f2:6d:de:ad:01\",9)\r\n";
    EXPECT_EQ(unitText(extractNetworkName(scanReport("+CWLAP:(3,\"K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC" + tail))),
              (UnitText{"K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC", "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC"}));
    EXPECT_EQ(unitText(extractNetworkName(scanReport("+CWLAP:(0,\"Caf\xE9\",x" + tail))),
              (UnitText{"Caf\xE9\",x", "Caf\xC3\xA9\",x"}));
}

} // namespace
} // namespace kavlo
