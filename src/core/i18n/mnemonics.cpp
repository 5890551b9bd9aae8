#include "core/i18n/mnemonics.h"

#include "core/device/unit_text.h"

#include <algorithm>
#include <cstddef>
#include <map>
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

enum class Pass { WordStart, Letter };

// The keys a caption can take, best first: first letters of words, then other letters.
std::u32string candidates(const std::u32string& text, const std::u32string& taken)
{
    std::u32string keys;
    const auto add = [&](char32_t c) {
        const char32_t key = fold(c);
        if (taken.find(key) == std::u32string::npos && keys.find(key) == std::u32string::npos)
            keys.push_back(key);
    };
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isKeyLetter(text[i]) && startsWord(text, i))
            add(text[i]);
    for (const char32_t c : text)
        if (isKeyLetter(c))
            add(c);
    return keys;
}

// Gives caption n a key, moving others to another of theirs where that frees one (a search for an
// augmenting path), so that every caption that can have a key gets one.
bool seat(std::size_t n, const std::vector<std::u32string>& keys, std::map<char32_t, std::size_t>& owner,
          std::u32string& visited)
{
    for (const char32_t key : keys[n]) {
        if (visited.find(key) != std::u32string::npos)
            continue;
        visited.push_back(key);
        const auto held = owner.find(key);
        if (held == owner.end() || seat(held->second, keys, owner, visited)) {
            owner[key] = n;
            return true;
        }
    }
    return false;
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

// Where the key is shown: at the start of a word where it starts one, else where it first comes.
std::optional<std::size_t> keyPlace(const std::u32string& text, std::optional<char32_t> key)
{
    if (!key)
        return std::nullopt;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isKeyLetter(text[i]) || fold(text[i]) != *key)
            continue;
        if (startsWord(text, i))
            return i;
        if (!first)
            first = i;
    }
    return first;
}

std::string marked(const std::u32string& text, std::optional<char32_t> key, std::optional<char32_t> appended)
{
    const std::optional<std::size_t> place = keyPlace(text, key);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (place == i || text[i] == U'&')
            out.push_back('&');
        appendUtf8(text[i], out);
    }
    if (appended) {
        out += "(&";
        appendUtf8(*appended, out);
        out += ")";
    }
    return out;
}

} // namespace

std::vector<std::string> markMnemonics(const std::vector<MnemonicCaption>& captions, std::u32string& taken)
{
    std::vector<std::u32string> texts;
    std::vector<std::u32string> keys;
    for (const MnemonicCaption& caption : captions) {
        texts.push_back(decode(caption.text));
        keys.push_back(candidates(texts.back(), taken));
    }
    // In the order of the captions: first letters of words, then other letters.
    std::map<char32_t, std::size_t> owner;
    std::vector<bool> seated(texts.size(), false);
    for (const Pass pass : {Pass::WordStart, Pass::Letter}) {
        for (std::size_t n = 0; n < texts.size(); ++n) {
            for (std::size_t i = 0; i < texts[n].size() && !seated[n]; ++i) {
                const char32_t c = texts[n][i];
                const bool candidate = isKeyLetter(c) && (pass == Pass::Letter || startsWord(texts[n], i));
                if (candidate && keys[n].find(fold(c)) != std::u32string::npos && !owner.contains(fold(c))) {
                    owner[fold(c)] = n;
                    seated[n] = true;
                }
            }
        }
    }
    // A caption left without one may take a key from another that can move to one of its others.
    for (std::size_t n = 0; n < texts.size(); ++n) {
        std::u32string visited;
        if (!seated[n])
            seat(n, keys, owner, visited);
    }
    std::vector<std::optional<char32_t>> key(captions.size());
    for (const auto& [c, n] : owner)
        key[n] = c;
    for (const auto& c : key)
        if (c)
            taken.push_back(*c);
    std::vector<std::optional<char32_t>> appended(captions.size());
    for (std::size_t n = 0; n < texts.size(); ++n) {
        if (key[n])
            continue;
        appended[n] = appendedKey(decode(captions[n].hint), taken);
        if (appended[n])
            taken.push_back(fold(*appended[n]));
    }

    std::vector<std::string> out;
    for (std::size_t n = 0; n < texts.size(); ++n)
        out.push_back(marked(texts[n], key[n], appended[n]));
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
