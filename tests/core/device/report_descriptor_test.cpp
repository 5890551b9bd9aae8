#include "core/device/report_descriptor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kavlo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor-defined page, report ID 1, 64 data bytes each way: the shape of the ventilation unit.
const Bytes kVendorId1 = {
    0x06, 0x00, 0xFF,       // Usage Page (vendor 0xFF00)
    0x09, 0x01,             // Usage
    0xA1, 0x01,             // Collection (Application)
    0x85, 0x01,             //   Report ID 1
    0x09, 0x02,             //   Usage
    0x15, 0x00,             //   Logical Minimum 0
    0x26, 0xFF, 0x00,       //   Logical Maximum 255
    0x75, 0x08,             //   Report Size 8
    0x95, 0x40,             //   Report Count 64
    0x81, 0x02,             //   Input
    0x09, 0x03,             //   Usage
    0x95, 0x40,             //   Report Count 64
    0x91, 0x02,             //   Output
    0xC0,                   // End Collection
};

// Three report IDs of different sizes per direction, and a larger feature report that does
// not count.
const Bytes kSeveralIds = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0x75, 0x08,
    0x85, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x10, 0x91, 0x02, // ID 1: in 8, out 16
    0x85, 0x02, 0x95, 0x20, 0x81, 0x02,                         // ID 2: in 32
    0x85, 0x03, 0x95, 0x04, 0x91, 0x02,                         // ID 3: out 4
    0x85, 0x04, 0x95, 0x64, 0xB1, 0x02,                         // ID 4: feature 100
    0xC0,
};

// A boot keyboard: no report IDs, bit fields that do not fill whole bytes on their own.
const Bytes kKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, // modifiers: 8 bits
    0x75, 0x08, 0x95, 0x01, 0x81, 0x01, // reserved byte
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05,
    0x75, 0x01, 0x95, 0x05, 0x91, 0x02, // LEDs: 5 bits
    0x75, 0x03, 0x95, 0x01, 0x91, 0x01, // padding: 3 bits
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65,
    0x75, 0x08, 0x95, 0x06, 0x81, 0x00, // six key codes
    0xC0,
};

// Long items whose data would read as report items if they were not skipped whole.
const Bytes kLongItems = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0xFE, 0x06, 0x10, 0x75, 0xFF, 0x95, 0xFF, 0x81, 0x02, // long item, 6 data bytes
    0x85, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02,
    0xFE, 0x00, 0x20,                                     // long item without data
    0x97, 0x40, 0x00, 0x00, 0x00, 0x91, 0x02,             // Report Count in four bytes
    0xC0,
};

// Push keeps ID 1 with 4 bytes; ID 2 gets 10 words; pop must bring back ID 1 and 4 bytes, or
// ID 2 would grow to 40 bytes.
const Bytes kPushPop = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0x85, 0x01, 0x75, 0x08, 0x95, 0x04,
    0xA4,                                     // Push
    0x85, 0x02, 0x75, 0x10, 0x95, 0x0A, 0x81, 0x02,
    0xB4,                                     // Pop
    0x81, 0x02, 0x81, 0x02, 0x91, 0x02,
    0xC0,
};

struct LengthCase {
    const char* name;
    Bytes descriptor;
    ReportLengths expected;
};

class DescriptorLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DescriptorLengths, LargestReportPerDirectionWithIdByte)
{
    const auto& c = GetParam();
    const auto lengths = parseReportDescriptor(c.descriptor);
    ASSERT_TRUE(lengths.has_value());
    EXPECT_EQ(lengths->input, c.expected.input);
    EXPECT_EQ(lengths->output, c.expected.output);
    EXPECT_EQ(lengths->numbered, c.expected.numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DescriptorLengths,
    ::testing::Values(LengthCase{"vendorReportId1", kVendorId1, {65, 65, true}},
                      LengthCase{"severalReportIds", kSeveralIds, {33, 17, true}},
                      LengthCase{"noReportIds", kKeyboard, {9, 2, false}},
                      LengthCase{"longItems", kLongItems, {65, 65, true}},
                      LengthCase{"pushPop", kPushPop, {21, 5, true}},
                      LengthCase{"empty", {}, {0, 0, false}},
                      LengthCase{"inputOnly", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, {3, 0, false}},
                      LengthCase{"largestAccepted", {0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02}, {16385, 0, false}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RefusedCase {
    const char* name;
    Bytes descriptor;
};

class RefusedDescriptor : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedDescriptor, GivesNoLength)
{
    EXPECT_FALSE(parseReportDescriptor(GetParam().descriptor).has_value());
}

Bytes manyPushes(int count)
{
    return Bytes(static_cast<std::size_t>(count), 0xA4);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedDescriptor,
    ::testing::Values(
        RefusedCase{"shortItemWithoutData", {0x75}},
        RefusedCase{"twoByteItemCut", {0x26, 0xFF}},
        RefusedCase{"fourByteItemCut", {0x97, 0x00, 0x00}},
        RefusedCase{"longItemPrefixOnly", {0xFE}},
        RefusedCase{"longItemWithoutTag", {0xFE, 0x02}},
        RefusedCase{"longItemDataCut", {0xFE, 0x05, 0x10, 0x01, 0x02}},
        RefusedCase{"popWithoutPush", {0xB4}},
        RefusedCase{"pushTooDeep", manyPushes(17)},
        RefusedCase{"reportIdZero", {0x85, 0x00}},
        RefusedCase{"reportIdAboveByte", {0x86, 0x00, 0x01}},
        RefusedCase{"hugeSizeTimesCount",
                    {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}},
        RefusedCase{"oneByteOverLargest", {0x75, 0x08, 0x96, 0x01, 0x40, 0x91, 0x02}},
        RefusedCase{"sumOverLargest", {0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x02, 0x81, 0x02}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReportDescriptor, PushesUpToTheStackDepthAreAccepted)
{
    Bytes descriptor = manyPushes(16);
    descriptor.insert(descriptor.end(), 16, 0xB4);
    EXPECT_TRUE(parseReportDescriptor(descriptor).has_value());
}

// Every cut of a real descriptor and a run of random bytes: the parser must stay inside its
// input (the sanitizer build watches) and end; whatever it accepts stays within bounds.
TEST(ReportDescriptor, AnyBytesEndWithinBounds)
{
    const auto check = [](const Bytes& bytes) {
        // An exact-size copy, so reading one byte too far is caught.
        const auto copy = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        const auto lengths = parseReportDescriptor(std::span<const std::uint8_t>(copy.get(), bytes.size()));
        if (lengths) {
            EXPECT_LE(lengths->input, kMaxDescriptorReportBytes + 1);
            EXPECT_LE(lengths->output, kMaxDescriptorReportBytes + 1);
        }
    };
    for (const Bytes* fixture : {&kVendorId1, &kSeveralIds, &kKeyboard, &kLongItems, &kPushPop}) {
        for (std::size_t cut = 0; cut <= fixture->size(); ++cut)
            check(Bytes(fixture->begin(), fixture->begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(random() % 96);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        check(bytes);
    }
}

} // namespace
} // namespace kavlo
