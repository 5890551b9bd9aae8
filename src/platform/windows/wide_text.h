#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kavlo {

// The names this program gives to system objects are plain ASCII, so widening is a copy.
inline std::wstring widenAscii(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// UTF-8 to the UTF-16 of the system's wide functions; bytes that are no UTF-8 become U+FFFD.
inline std::wstring widenUtf8(std::string_view text)
{
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

// The system's UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
inline std::string narrowToUtf8(std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace kavlo
