#pragma once

#include <string>
#include <string_view>

namespace kavlo {

// The names this program gives to system objects are plain ASCII, so widening is a copy.
inline std::wstring widenAscii(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace kavlo
