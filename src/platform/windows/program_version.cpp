/*
 * Reads the running executable's fixed file version from its version resource and gives its first
 * three fields as dotted text.
 */
#include "platform/windows/program_version.h"

#include <windows.h>

#include <vector>

namespace kavlo {

std::string programVersion()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A length equal to the buffer's size means the path was cut off, so the buffer doubles
        // until the whole path fits.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return {};
    std::vector<unsigned char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!::GetFileVersionInfoW(path.data(), 0, size, info.data())
        || !::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed
        || fixedSize < sizeof(VS_FIXEDFILEINFO))
        return {};
    // The build number, the fourth field, is not shown.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "."
           + std::to_string(HIWORD(fixed->dwFileVersionLS));
}

} // namespace kavlo
