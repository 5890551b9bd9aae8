#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavlo::cli {

// A caption of the window as a word of the command line: without the window's colons, padding
// and bracketed hints.
std::string trimmedCaption(int id, int language);

// A unit as the window's device list names it: "2. KAVLO RX 4".
std::string listEntry(int number);

// The bytes in hex, separated by blanks: "01 0d 01 01".
std::string hexLine(std::span<const std::uint8_t> bytes);

// A text from a unit or a file, fit for a terminal: control characters (ESC, a line end, and
// U+0080 to U+009F) are shown as \xNN escapes, so a name can neither move the cursor nor fake a
// line of output.
std::string printable(std::string_view text);

// printable(), and each byte that is not part of UTF-8 as a \xNN escape too, so text that is
// not UTF-8 is shown as what it is.
std::string escapedText(std::string_view text);

// What takes the text shown off a terminal's line again, leaving the cursor at its start.
std::string clearing(std::string_view shown);

} // namespace kavlo::cli
