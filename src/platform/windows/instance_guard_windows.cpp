#include "core/app/instance_guard.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdio>
#include <functional>

namespace kavlo {
namespace {

// The marks' names; any root but "/" gives them a namespace of their own, so that tests running
// side by side do not see each other.
std::wstring markName(const char* name, const std::filesystem::path& root)
{
    std::string full = name;
    if (root != "/") {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "@%zx", std::hash<std::wstring>{}(root.wstring()));
        full += suffix;
    }
    return widenAscii(full);
}

// A named mutex in the local namespace of the user's logon, opened with full access, as the
// service program expects of those who look for its mutex. One that exists but does not let us
// in counts as absent.
bool mutexExists(const std::wstring& name)
{
    const HANDLE handle = ::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    if (!handle)
        return false;
    ::CloseHandle(handle);
    return true;
}

// Named mutexes. The program keeps its guard for its whole life, and Windows closes the handle
// when the process ends, however it ends; a guard that goes earlier (a test's) lets go of it.
class MutexInstanceGuard final : public InstanceGuard {
public:
    explicit MutexInstanceGuard(const std::filesystem::path& root)
        : m_instanceName(markName(kInstanceMarkName, root)), m_serviceName(markName(kServiceMarkName, root))
    {
    }
    ~MutexInstanceGuard() override
    {
        if (m_held)
            ::CloseHandle(m_held);
    }
    MutexInstanceGuard(const MutexInstanceGuard&) = delete;
    MutexInstanceGuard& operator=(const MutexInstanceGuard&) = delete;

    Mark takeInstanceMark() override
    {
        if (mutexExists(m_instanceName))
            return Mark::HeldByOther;
        const HANDLE handle = ::CreateMutexW(nullptr, FALSE, m_instanceName.c_str());
        if (!handle)
            return Mark::NoSafePlace;
        // A copy that started at the same moment created it between our look and our creation.
        if (::GetLastError() == ERROR_ALREADY_EXISTS) {
            ::CloseHandle(handle);
            return Mark::HeldByOther;
        }
        m_held = handle;
        return Mark::Taken;
    }

    bool serviceProgramRunning() override { return mutexExists(m_serviceName); }

    // The window carries a property named like the mark, by which a second copy (and the setup
    // program, which closes a running copy) finds it.
    int answerCalls(std::uintptr_t window) override
    {
        ::SetPropW(reinterpret_cast<HWND>(window), m_instanceName.c_str(), reinterpret_cast<HANDLE>(1));
        return -1;
    }

    void callRunningCopy() override
    {
        struct Search {
            const wchar_t* name;
            HWND found;
        } search{m_instanceName.c_str(), nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* looking = reinterpret_cast<Search*>(data);
                if (!::GetPropW(window, looking->name))
                    return TRUE;
                looking->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            return;
        // This copy was just started by the user, so Windows lets it hand the foreground on.
        ::ShowWindow(search.found, ::IsIconic(search.found) ? SW_RESTORE : SW_SHOW);
        ::SetForegroundWindow(search.found);
    }

private:
    std::wstring m_instanceName;
    std::wstring m_serviceName;
    HANDLE m_held = nullptr;
};

} // namespace

std::unique_ptr<InstanceGuard> makeInstanceGuard(const std::filesystem::path& root)
{
    return std::make_unique<MutexInstanceGuard>(root);
}

} // namespace kavlo
