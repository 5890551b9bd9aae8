#include "core/i18n/mnemonics.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace kavlo {
namespace {

std::u32string decode(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

void encode(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isLatinLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isCyrillicLetter(char32_t c)
{
    return c >= 0x400 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489);
}

// Letters a keyboard of the caption's own script types with one key.
bool isKeyLetter(char32_t c)
{
    return isLatinLetter(c) || isCyrillicLetter(c);
}

bool isIdeograph(char32_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool isPunctuation(char32_t c)
{
    return (c < 0xC0 && !isLatinLetter(c) && !isDigit(c)) || (c >= 0x2000 && c <= 0x206F)
           || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF20);
}

bool startsWord(const std::u32string& text, std::size_t i)
{
    return i == 0 || isPunctuation(text[i - 1]) || isIdeograph(text[i - 1]);
}

// Upper and lower case are one key.
char32_t fold(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 0)
        return c + 1;
    return c;
}

enum class Pass { WordStart, Letter, Digit };

std::optional<std::size_t> freeKey(const std::u32string& text, Pass pass, const std::u32string& taken)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool candidate = pass == Pass::Digit ? isDigit(c)
                               : pass == Pass::Letter ? isKeyLetter(c)
                                                      : isKeyLetter(c) && startsWord(text, i);
        if (candidate && taken.find(fold(c)) == std::u32string::npos)
            return i;
    }
    return std::nullopt;
}

// A Latin letter or digit to append, from the hint first.
std::optional<char32_t> appendedKey(const std::u32string& hint, const std::u32string& taken)
{
    std::u32string latin;
    for (std::size_t i = 0; i < hint.size(); ++i)
        if (isLatinLetter(hint[i]) && startsWord(hint, i))
            latin.push_back(hint[i]);
    for (const char32_t c : hint)
        if (isLatinLetter(c))
            latin.push_back(c);
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        latin.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c)
        latin.push_back(c);
    for (const char32_t c : latin)
        if (taken.find(fold(c)) == std::u32string::npos)
            return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    return std::nullopt;
}

std::string marked(const std::u32string& text, std::optional<std::size_t> keyAt, std::optional<char32_t> appended)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (keyAt == i || text[i] == U'&')
            out.push_back('&');
        encode(text[i], out);
    }
    if (appended) {
        out += "(&";
        encode(*appended, out);
        out += ")";
    }
    return out;
}

} // namespace

std::vector<std::string> markMnemonics(const std::vector<MnemonicCaption>& captions, std::u32string& taken)
{
    std::vector<std::u32string> texts;
    for (const MnemonicCaption& caption : captions)
        texts.push_back(decode(caption.text));
    std::vector<std::optional<std::size_t>> keyAt(captions.size());
    std::vector<std::optional<char32_t>> appended(captions.size());

    for (const Pass pass : {Pass::WordStart, Pass::Letter, Pass::Digit}) {
        for (std::size_t n = 0; n < texts.size(); ++n) {
            if (keyAt[n])
                continue;
            keyAt[n] = freeKey(texts[n], pass, taken);
            if (keyAt[n])
                taken.push_back(fold(texts[n][*keyAt[n]]));
        }
    }
    for (std::size_t n = 0; n < texts.size(); ++n) {
        if (keyAt[n])
            continue;
        appended[n] = appendedKey(decode(captions[n].hint), taken);
        if (appended[n])
            taken.push_back(fold(*appended[n]));
    }

    std::vector<std::string> out;
    for (std::size_t n = 0; n < texts.size(); ++n)
        out.push_back(marked(texts[n], keyAt[n], appended[n]));
    return out;
}

std::string withoutMnemonic(std::string_view marked)
{
    std::string text(marked);
    // An appended key: "(&X)" at the end.
    if (text.size() >= 4 && text.ends_with(')') && text[text.size() - 4] == '(' && text[text.size() - 3] == '&')
        text.erase(text.size() - 4);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace kavlo
