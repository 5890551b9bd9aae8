/*
 * Walks a HID report descriptor item by item to find the byte length of its largest input and
 * largest output report. Global items for size, count, ID, push and pop update a GlobalState. Each
 * Input or Output main item adds size times count bits to its report ID's running total in the
 * matching ReportBits. Totals are checked against kMaxReportBits as they grow. At the end the bits
 * are rounded up to bytes and the ID byte is added.
 */
#include "core/device/report_descriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kavlo {
namespace {

// Bits 2 and 3 of an item's prefix byte.
enum class ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag : std::uint8_t { MainInput = 0x8, MainOutput = 0x9 };

enum GlobalTag : std::uint8_t {
    GlobalReportSize = 0x7,
    GlobalReportId = 0x8,
    GlobalReportCount = 0x9,
    GlobalPush = 0xA,
    GlobalPop = 0xB,
};

// A long item is this prefix, a data-size byte, a tag byte, then that many data bytes.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::size_t kMaxPushDepth = 16;
// 16384 bytes make 131072 bits.
constexpr std::uint64_t kMaxReportBits = std::uint64_t{kMaxDescriptorReportBytes} * 8;

struct GlobalState {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Bits declared so far for every report ID of one direction, and the most of any one ID, kept as
// the bits are added so that no pass over all 256 IDs is needed at the end.
struct ReportBits {
    std::array<std::uint64_t, 256> perId{};
    std::uint64_t largest = 0;
};

bool addBits(ReportBits& bits, const GlobalState& state)
{
    // Both factors fit 32 bits, so the product cannot wrap 64 bits.
    const std::uint64_t added = std::uint64_t{state.reportSize} * state.reportCount;
    std::uint64_t& total = bits.perId[state.reportId];
    // Written as a subtraction so that total plus added can never wrap. total never exceeds
    // kMaxReportBits, so the subtraction cannot wrap either.
    if (added > kMaxReportBits - total)
        return false;
    total += added;
    bits.largest = std::max(bits.largest, total);
    return true;
}

int largestReport(const ReportBits& bits)
{
    if (bits.largest == 0)
        return 0;
    // The ID byte, or the zero byte written in its place, comes first either way.
    return static_cast<int>((bits.largest + 7) / 8) + 1;
}

} // namespace

std::optional<ReportLengths> parseReportDescriptor(std::span<const std::uint8_t> descriptor)
{
    GlobalState state;
    std::array<GlobalState, kMaxPushDepth> stack{};
    std::size_t depth = 0;
    ReportBits inputBits;
    ReportBits outputBits;
    bool numbered = false;

    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        // Counts only the bytes after the prefix.
        const std::size_t remaining = descriptor.size() - pos - 1;

        if (prefix == kLongItemPrefix) {
            // Long items carry nothing that sizes a report; skip them whole.
            if (remaining < 2)
                return std::nullopt;
            const std::size_t dataSize = descriptor[pos + 1];
            if (remaining - 2 < dataSize)
                return std::nullopt;
            // Skips the prefix, the size byte, the tag byte and the data.
            pos += 3 + dataSize;
            continue;
        }

        static constexpr std::size_t kDataSizes[] = {0, 1, 2, 4};
        // The low two bits give the data size; a size code of 3 means 4 bytes, not 3.
        const std::size_t dataSize = kDataSizes[prefix & 0x3];
        if (remaining < dataSize)
            return std::nullopt;
        std::uint32_t value = 0;
        // The data is little-endian: bytes 0x00 0x40 give 0x4000.
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= std::uint32_t{descriptor[pos + 1 + i]} << (8 * i);
        pos += 1 + dataSize;

        const auto type = static_cast<ItemType>((prefix >> 2) & 0x3);
        // The tag is the high nibble.
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);

        if (type == ItemType::Main) {
            // Uses the global state in force when the main item appears, so Report Size and Report
            // Count must come before the Input or Output item they describe.
            if (tag == MainInput && !addBits(inputBits, state))
                return std::nullopt;
            if (tag == MainOutput && !addBits(outputBits, state))
                return std::nullopt;
        } else if (type == ItemType::Global) {
            switch (tag) {
            case GlobalReportSize:
                state.reportSize = value;
                break;
            case GlobalReportCount:
                state.reportCount = value;
                break;
            case GlobalReportId:
                // Data of up to four bytes can hold a value above 255.
                if (value == 0 || value > 255)
                    return std::nullopt;
                state.reportId = static_cast<std::uint8_t>(value);
                // Stays set once any ID item is seen, even if a later pop restores ID 0.
                numbered = true;
                break;
            case GlobalPush:
                if (depth == stack.size())
                    return std::nullopt;
                // Saves all three fields, report ID included; a pop restores them all.
                stack[depth++] = state;
                break;
            case GlobalPop:
                if (depth == 0)
                    return std::nullopt;
                state = stack[--depth];
                break;
            // Other global items, and all local items, do not size a report.
            default:
                break;
            }
        }
    }

    ReportLengths lengths;
    lengths.numbered = numbered;
    // Reports of a descriptor without IDs all add up under ID 0.
    lengths.input = largestReport(inputBits);
    lengths.output = largestReport(outputBits);
    return lengths;
}

} // namespace kavlo
