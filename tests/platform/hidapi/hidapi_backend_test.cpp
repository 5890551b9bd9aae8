// The library's product names in UTF-8, from UTF-32 on Linux and UTF-16 on Windows alike.
#include "platform/hidapi/hidapi_backend.h"

#include <gtest/gtest.h>

#include <string>

namespace kavlo {
namespace {

TEST(HidapiWideText, EveryPlaneComesOutAsUtf8)
{
    struct Case {
        const wchar_t* wide;
        std::string utf8;
    };
    // A lone half of a UTF-16 pair, at the end and before another character.
    const wchar_t loneHigh[] = {static_cast<wchar_t>(0xD83C), 0};
    const wchar_t loneLowFirst[] = {static_cast<wchar_t>(0xDF2C), L'a', 0};
    const Case cases[] = {
        {L"KAVLO RX 4", "KAVLO RX 4"},
        {L"K\u00f6ln", "K\xc3\xb6ln"},
        {L"\u0414\u043e\u043c \u5ba4", "\xd0\x94\xd0\xbe\xd0\xbc \xe5\xae\xa4"},
        // Outside the first plane: a pair on Windows, one character on Linux.
        {L"\U0001F32C!", "\xf0\x9f\x8c\xac!"},
        {loneHigh, "\xef\xbf\xbd"},
        {loneLowFirst, "\xef\xbf\xbd" "a"},
        {L"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wideToUtf8(c.wide), c.utf8) << c.utf8;
}

} // namespace
} // namespace kavlo
