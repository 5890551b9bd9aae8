/*
 * Checks buildFrames, which splits a payload into reports of a fixed length. Each report holds 1,
 * the code, the count of payload bytes it carries, the bytes themselves and zero fill. The split
 * cases rebuild the payload from the pieces; the other tests cover lengths that are rejected and a
 * character above 0x7F.
 */
#include "core/device/frames.h"

#include <gtest/gtest.h>

#include <string>

namespace kavlo {
namespace {

struct SplitCase {
    const char* name;
    int reportLength;
    std::size_t payloadLength;
    std::vector<int> pieces; // bytes carried by each report
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FrameSplit, SplitsIntoWholeReports)
{
    const auto& c = GetParam();
    std::string payload;
    // Letters a to z repeating, so a piece that is lost or sent twice changes the rebuilt text.
    for (std::size_t i = 0; i < c.payloadLength; ++i)
        payload += static_cast<char>('a' + i % 26);

    const auto frames = buildFrames(std::uint8_t{6}, payload, c.reportLength);
    ASSERT_EQ(frames.size(), c.pieces.size());
    std::string reassembled;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& report = frames[f];
        ASSERT_EQ(report.size(), static_cast<std::size_t>(c.reportLength));
        EXPECT_EQ(report[0], 1);
        EXPECT_EQ(report[1], std::uint8_t{6});
        EXPECT_EQ(report[2], c.pieces[f]);
        // Takes only the counted bytes; the zero fill after them is checked on its own just below.
        reassembled.append(report.begin() + 3, report.begin() + 3 + report[2]);
        for (std::size_t i = 3 + report[2]; i < report.size(); ++i)
            EXPECT_EQ(report[i], 0) << "fill byte " << i << " of report " << f;
    }
    EXPECT_EQ(reassembled, payload);
}

// Three bytes of header leave length - 3 for payload, and the count byte caps it at 255: length 65
// carries 62, so 130 is 62 + 62 + 6; 9 carries 6, so 13 is 6 + 6 + 1; 258 carries 255, so 256 is
// 255 + 1. An empty payload still gives one report with a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameSplit,
    ::testing::Values(SplitCase{"empty", 65, 0, {0}}, SplitCase{"capacity", 65, 62, {62}},
                      SplitCase{"capacityPlusOne", 65, 63, {62, 1}}, SplitCase{"twiceCapacity", 65, 124, {62, 62}},
                      SplitCase{"threePieces", 65, 130, {62, 62, 6}}, SplitCase{"smallest", 4, 3, {1, 1, 1}},
                      SplitCase{"nine", 9, 13, {6, 6, 1}}, SplitCase{"largest", 258, 256, {255, 1}},
                      SplitCase{"largestEmpty", 258, 0, {0}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

TEST(Frames, LengthsOutsideTheLayoutGiveNothing)
{
    // Only lengths 4 to 258 are accepted: below 4 no payload byte fits, and above 258 the count
    // byte would overflow.
    for (int length : {-1, 0, 1, 3, 259, 4096})
        EXPECT_TRUE(buildFrames(5, "x", length).empty()) << length;
}

TEST(Frames, OneCharacterIsItsLowByte)
{
    // char may be signed, where '\xC0' is -64; the report must still hold the byte 0xC0.
    const auto frames = buildFrames(6, std::string(1, '\xC0'), 65);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][2], 1);
    EXPECT_EQ(frames[0][3], 0xC0);
}

} // namespace
} // namespace kavlo
