#pragma once

// The texts a person types for the unit or reads from it: the network name, the password and
// the names a network search finds. They travel as UTF-8 bytes, the encoding routers use for
// network names. A unit set up by an older program may hold other bytes (one per character,
// Latin-1); those are shown one character per byte and go back untouched unless edited.

#include <cstddef>
#include <string>
#include <string_view>

namespace kavlo {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool isUtf8(std::string_view bytes);

// Appends the UTF-8 of one code point; a surrogate or a point above U+10FFFF becomes U+FFFD.
void appendUtf8(char32_t point, std::string& text);

// The bytes of the control character that starts at position at of UTF-8 text: 1 for U+0000 to
// U+001F and DEL, 2 for U+0080 to U+009F; 0 where none starts.
std::size_t controlCharacterAt(std::string_view text, std::size_t at);

// Whether bytes from or for the unit, read as displayText() shows them, hold a control character
// (a line end, a tab, ESC, ...). No network name or passphrase holds one, and the unit's Wi-Fi
// module would take it as it is.
bool hasControlCharacter(std::string_view bytes);

// UTF-8 of bytes read one character per byte (Latin-1).
std::string latin1ToUtf8(std::string_view bytes);

// The text to show for bytes from the unit: the bytes themselves when they are UTF-8, otherwise
// one character per byte. The result is always UTF-8.
std::string displayText(std::string_view bytes);

// A text as the unit holds it and as the window shows it.
struct UnitText {
    std::string bytes; // as the unit sent them
    std::string shown; // displayText(bytes)

    bool operator==(const UnitText&) const = default;
};

UnitText unitText(std::string_view bytes);

// The bytes to send for what a field now holds (UTF-8): exactly the bytes the text came as while
// the field still shows it unchanged, so a Latin-1 name survives a read and an apply; the
// field's own UTF-8 once it was edited.
std::string bytesToSend(const UnitText& fromUnit, std::string_view fieldText);

} // namespace kavlo
