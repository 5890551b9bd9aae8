// Names come from the unit's memory and from any network in range: both are hostile bytes.
// One input is taken both as a text the unit sent and as a scan reply.
#include "core/device/incoming_report.h"
#include "core/device/unit_text.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

// An independent reading of UTF-8, by code points, to hold the fast check against.
bool decodesAsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
        if (length == 0 || bytes.size() - i < length)
            return false;
        std::uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3Fu);
        }
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool utf8 = kavlo::isUtf8(bytes);
    if (utf8 != decodesAsUtf8(bytes))
        std::abort();
    const kavlo::UnitText text = kavlo::unitText(bytes);
    // Always UTF-8 to show; the bytes themselves when they were; an unedited text goes back as it came.
    if (!kavlo::isUtf8(text.shown) || (utf8 && text.shown != bytes) || text.bytes != bytes
        || kavlo::bytesToSend(text, text.shown) != bytes)
        std::abort();
    if (!utf8 && text.shown.size() < size)
        std::abort();

    const kavlo::UnitText name = kavlo::unitText(kavlo::extractNetworkName(std::span(data, size)));
    // The name is a piece of the line's payload, never more, and shows as UTF-8.
    const std::string_view payload = size > 2 ? bytes.substr(2) : std::string_view{};
    if (payload.find(name.bytes) == std::string_view::npos || !kavlo::isUtf8(name.shown))
        std::abort();
    return 0;
}
