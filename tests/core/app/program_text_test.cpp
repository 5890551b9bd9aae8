#include "core/app/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kavlo {
namespace {

struct CutCase {
    const char* name;
    std::string_view bytes;
    std::size_t whole;
};

// What a console may show of a buffer now: a character whose bytes did not all come yet waits.
TEST(ProgramText, AConsoleGetsWholeCharactersOnly)
{
    const CutCase cases[] = {
        {"nothing", "", 0},
        {"ASCII", "list", 4},
        {"a Cyrillic letter whole", "\xD0\x94", 2},
        {"a Cyrillic letter cut", "a\xD0", 1},
        {"a Chinese character whole", "a\xE5\xAE\xA2", 4},
        {"a Chinese character cut after one byte", "ab\xE5", 2},
        {"a Chinese character cut after two bytes", "ab\xE5\xAE", 2},
        {"an emoji whole", "\xF0\x9F\x98\x80", 4},
        {"an emoji cut after three bytes", "x\xF0\x9F\x98", 1},
        {"a stray continuation byte", "a\x80", 2},
        {"continuation bytes only", "\x80\x80\x80\x80", 4},
        {"a byte that starts no character", "a\xFF", 2},
        {"an overlong lead byte", "a\xC0", 2},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(wholeUtf8Length(c.bytes), c.whole) << c.name;
}

// A name on the command line names the file of those bytes; on Windows, of those characters.
TEST(ProgramText, AFileNameKeepsItsCharacters)
{
    const std::filesystem::path path = pathFromUtf8("\xD0\x94\xD0\xB0\xD1\x87\xD0\xB0.json");
    const std::u8string utf8 = path.u8string();
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "\xD0\x94\xD0\xB0\xD1\x87\xD0\xB0.json");
    EXPECT_EQ(path.extension(), ".json");
#ifdef _WIN32
    EXPECT_EQ(path.native(), L"\u0414\u0430\u0447\u0430.json");
#endif
}

} // namespace
} // namespace kavlo
