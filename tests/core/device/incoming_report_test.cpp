/*
 * Checks how reports that come in from the unit are read: the order of the read chain,
 * decodeReport for each kind of value, the text helpers for times and addresses, and
 * extractNetworkName for the lines of an AT scan. A report starts with its parameter code, then a
 * length byte, then the value.
 */
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavlo {
namespace {

// The given bytes, then zeros up to size; if the bytes are longer than size, the report is as long
// as the bytes.
std::vector<std::uint8_t> report(std::initializer_list<int> bytes, std::size_t size = 64)
{
    std::vector<std::uint8_t> data(std::max(size, bytes.size()), 0);
    std::size_t i = 0;
    for (int b : bytes)
        data[i++] = static_cast<std::uint8_t>(b);
    return data;
}

TEST(ReadChain, WalksTheTwentyTwoCodesAndStopsAfterTheGateway)
{
    std::vector<int> walked{ParamDeviceMode};
    // Starts at ParamDeviceMode and follows nextChainRequest until it returns none; the walk must
    // equal kReadChain, its first code included.
    for (auto next = nextChainRequest(ParamDeviceMode); next; next = nextChainRequest(*next))
        walked.push_back(*next);
    EXPECT_EQ(walked, std::vector<int>(std::begin(kReadChain), std::end(kReadChain)));
    // The codes that are not in the chain, the last code of the chain and the unknown 99 all end
    // the walk.
    for (std::uint8_t code : std::initializer_list<std::uint8_t>{ParamSerialNumber, ParamAtCommand, ParamAtPassThrough, ParamWifiLinkState,
                     ParamFilterTimer, ParamMasterLinkState, ParamGatewayAddress, 99})
        EXPECT_FALSE(nextChainRequest(code)) << int{code};
}

TEST(DecodeReport, ValuesComeFromTheirFixedPositions)
{
    auto address = decodeReport(report({ParamSlaveAddress, 4, 0xC0, 0xA8, 0x04, 0x02}));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->address, "\xC0\xA8\x04\x02");
    // The four address bytes 0xC0 0xA8 0x04 0x02 are shown in decimal with dots.
    EXPECT_EQ(addressText(address->address), "192.168.4.2");

    auto duration = decodeReport(report({ParamNightTimer, 3, 0x00, 0x15, 0x18}));
    ASSERT_TRUE(duration);
    // The three bytes are read high byte first: 0x15 * 256 + 0x18 = 5400 seconds.
    EXPECT_EQ(duration->seconds, 5400u);

    auto security = decodeReport(report({ParamWifiSecurity, 1, '0'}));
    ASSERT_TRUE(security);
    // A character value stays its raw byte: '0' gives 0x30.
    EXPECT_EQ(security->byteValue, 0x30);
}

TEST(DecodeReport, TextsRunToTheEndOfTheReportWhateverTheLengthByte)
{
    // The length byte says 3, the name is longer: the whole name up to the first zero counts.
    auto name = decodeReport(report({ParamWifiName, 3, 'H', 'o', 'm', 'e', '-', 'N', 'e', 't', 0, 'x'}));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, "Home-Net");

    // A two-byte report ends right after the length byte, so its text is empty, not missing.
    auto tooShort = decodeReport(report({ParamWifiPassword, 0}, 2));
    ASSERT_TRUE(tooShort);
    EXPECT_EQ(tooShort->text, "");

    // Bytes above 0x7F go through unchanged, and the text ends where the report ends, with no zero
    // after it.
    auto upper = decodeReport(report({ParamWifiName, 2, 0xC4, 0xFF}, 4));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->text, "\xC4\xFF");
}

TEST(DecodeReport, SerialNumberTakesItsLengthByte)
{
    auto serial = decodeReport(report({ParamSerialNumber, 4, 'A', 'B', 'C', 'D', 'E', 'F'}));
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->text, "ABCD");

    // A length of 0 gives an empty serial even though letters follow.
    auto empty = decodeReport(report({ParamSerialNumber, 0, 'A', 'B'}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "");
}

TEST(DecodeReport, ReportsShortOfTheirValueAreTreatedAsNeverArrived)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"code only", {ParamDeviceMode}},
        {"byte without payload", {ParamAllowOff, 1}},
        {"address of three octets", {ParamGatewayAddress, 4, 192, 168, 4}},
        {"duration of two bytes", {ParamPartyTimer, 3, 0, 1}},
        {"serial longer than the report", {ParamSerialNumber, 10, 'A', 'B'}},
        {"serial without length byte", {ParamSerialNumber}},
        {"unknown code", {2, 1, 1}},
        {"read request is never an answer", {99, 1, 5}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeReport(c.data)) << c.what;
}

TEST(DisplayTexts, TimeOfADuration)
{
    EXPECT_EQ(timeText(0), "00:00");
    EXPECT_EQ(timeText(5400), "01:30");
    // 90000 seconds are 25 hours; only the hours of the day are shown, 01:00.
    EXPECT_EQ(timeText(90000), "01:00"); // 25 hours: whole days are not shown
    EXPECT_EQ(timeText(86399), "23:59");
    // 16777215, the largest three-byte value, is 194 days, 4 hours, 20 minutes and 15 seconds;
    // days and seconds are dropped.
    EXPECT_EQ(timeText(16777215), "04:20");
}

TEST(ExtractNetworkName, TakesTheTextBetweenTheFirstCommaQuoteAndQuoteComma)
{
    auto line = [](std::string_view text) {
        // An AT pass-through line: the code, a length byte of 0 and the text; the length byte
        // plays no part here.
        std::vector<std::uint8_t> data{ParamAtPassThrough, 0};
        data.insert(data.end(), text.begin(), text.end());
        data.resize(std::max<std::size_t>(data.size(), 64), 0); // the zero fill belongs to the text
        return data;
    };
    struct Case {
        std::string_view reply;
        std::string_view name;
    };
    const Case cases[] = {
        {"+CWLAP:(3,\"HomeNet\",-52,\"aa:bb:cc:dd:ee:ff\",6)", "HomeNet"},
        {"+CWLAP:(4,\"Cafe, upstairs\",-70,\"aa:bb:cc:dd:ee:01\",1)", "Cafe, upstairs"},
        {"+CWLAP:(4,\"Say \"hi\", friend\",-70,\"aa\",1)", "Say \"hi"},
        {"+CWLAP:(0,\"\",-90,\"aa:bb:cc:dd:ee:02\",11)", ""},
        {"+CWLAP:(3,\"K\xC3\xB6k\",-60,\"aa\",3)", "K\xC3\xB6k"},
        {"OK", ""},
        {"x\",tail", ""},                 // only the closing pair, nothing between
        {"abcdef\",tail", "bcdef"},       // only the closing pair: from the second character
        {"+CWLAP:(3,\"unterminated", ""}, // only the opening pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractNetworkName(line(c.reply)), c.name) << c.reply;
    // A line with no text at all gives an empty name.
    EXPECT_EQ(extractNetworkName(std::vector<std::uint8_t>{ParamAtPassThrough, 0}), "");
}

} // namespace
} // namespace kavlo
