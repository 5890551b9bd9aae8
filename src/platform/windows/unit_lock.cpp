#include "platform/windows/unit_lock.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace kavlo {
namespace {

// A device path holds backslashes, which a mutex name may not, and may come back in another case
// from the next enumeration: the name is a hash of the path in lower case.
std::wstring lockName(const std::string& path)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        hash ^= (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
        hash *= 1099511628211ULL;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Global\\KAVLO-RX4-unit-%016llx", static_cast<unsigned long long>(hash));
    return widenAscii(name);
}

class MutexLock final : public DeviceLock {
public:
    explicit MutexLock(HANDLE handle) : m_handle(handle) {}
    ~MutexLock() override { ::CloseHandle(m_handle); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE m_handle;
};

} // namespace

std::unique_ptr<DeviceLock> lockUnit(const std::string& path)
{
    // The mutex lives while its holder keeps it open: one that exists is held. Another user's
    // may also refuse us access to it.
    const HANDLE handle = ::CreateMutexW(nullptr, FALSE, lockName(path).c_str());
    if (!handle)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? nullptr : std::make_unique<DeviceLock>();
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<MutexLock>(handle);
}

} // namespace kavlo
