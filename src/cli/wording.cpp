#include "cli/wording.h"

#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"

#include <algorithm>

namespace kavlo::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

std::string trimmedCaption(int id, int language)
{
    std::string caption(text(id, language));
    const auto paren = caption.find(" (");
    if (paren != std::string::npos)
        caption.erase(paren);
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == ':'))
        caption.pop_back();
    while (!caption.empty() && caption.front() == ' ')
        caption.erase(0, 1);
    return caption;
}

std::string listEntry(int number)
{
    return std::to_string(number) + ". KAVLO RX 4";
}

std::string hexLine(std::span<const std::uint8_t> bytes)
{
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (!line.empty())
            line.push_back(' ');
        line.push_back(kHexDigits[byte >> 4]);
        line.push_back(kHexDigits[byte & 0xF]);
    }
    return line;
}

std::string printable(std::string_view text)
{
    const auto escape = [](unsigned byte) {
        return std::string{'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    };
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t control = controlCharacterAt(text, i);
        if (control == 0) {
            shown.push_back(text[i]);
            continue;
        }
        // U+0080 to U+009F is shown by its code, the second of its two bytes in UTF-8.
        i += control - 1;
        shown += escape(static_cast<unsigned char>(text[i]));
    }
    return shown;
}

std::string escapedText(std::string_view text)
{
    if (isUtf8(text))
        return printable(text);
    // Which bytes were meant to belong together cannot be told: every byte beyond ASCII is shown.
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte < 0x20 || byte == 0x7F)
            shown += std::string{'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        else
            shown.push_back(c);
    }
    return shown;
}

std::string clearing(std::string_view shown)
{
#ifdef _WIN32
    // A console that takes no escape sequences is cleared with blanks: two columns for each
    // character, as wide as a Chinese one.
    const auto characters = static_cast<std::size_t>(
        std::count_if(shown.begin(), shown.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    std::string blanks(1, '\r');
    blanks.append(2 * characters, ' ');
    blanks.push_back('\r');
    return blanks;
#else
    (void)shown;
    return "\r\x1b[K";
#endif
}

} // namespace kavlo::cli
