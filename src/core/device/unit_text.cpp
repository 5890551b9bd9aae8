/*
 * Checks, converts and compares the byte texts the unit stores. isUtf8 validates strictly, and
 * appendUtf8 and latin1ToUtf8 build UTF-8. displayText chooses between passing the bytes through
 * and reading them as Latin-1; unitText and hasControlCharacter both rely on that choice.
 * bytesToSend maps a field's text back to the unit's bytes by comparing it with what was shown.
 */
#include "core/device/unit_text.h"

#include <cstdint>

namespace kavlo {

bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        // The range the first continuation byte may take rules out overlong forms, surrogates
        // and code points above U+10FFFF.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        // 0xC0 and 0xC1 fall to the final branch, since they could only start overlong two-byte
        // forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // For example, E0 9F BF would be U+07FF in three bytes and fails the low bound, and ED
            // A0 80 would be the surrogate U+D800 and fails the high bound.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The span from i includes the lead byte itself, so a lone trailing 0xC3 gives 1 <= 1 and
        // is rejected.
        if (bytes.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

void appendUtf8(char32_t point, std::string& text)
{
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        point = 0xFFFD;
    if (point < 0x80) {
        // U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        text.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (point >> 6)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (point >> 12)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (point >> 18)));
        text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    // Each Latin-1 byte yields at most two UTF-8 bytes, so this one reservation is enough.
    text.reserve(bytes.size() * 2);
    for (const char c : bytes)
        appendUtf8(static_cast<std::uint8_t>(c), text);
    return text;
}

std::string displayText(std::string_view bytes)
{
    // The single byte 0xE9 fails isUtf8 and is shown as C3 A9.
    return isUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

std::size_t controlCharacterAt(std::string_view text, std::size_t at)
{
    // at must lie inside text; only the following byte is guarded.
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    const auto next = at + 1 < text.size() ? static_cast<std::uint8_t>(text[at + 1]) : 0u;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    return byte == 0xC2 && next >= 0x80 && next <= 0x9F ? 2 : 0;
}

bool hasControlCharacter(std::string_view bytes)
{
    // Checks the shown form, so a Latin-1 byte 0x85 becomes C2 85 and counts as a control
    // character.
    const std::string shown = displayText(bytes);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (controlCharacterAt(shown, i) != 0)
            return true;
    return false;
}

UnitText unitText(std::string_view bytes)
{
    return {std::string(bytes), displayText(bytes)};
}

std::string bytesToSend(const UnitText& fromUnit, std::string_view fieldText)
{
    // A field edited and then typed back to exactly the shown text sends the unit's original bytes
    // again.
    return fieldText == fromUnit.shown ? fromUnit.bytes : std::string(fieldText);
}

} // namespace kavlo
