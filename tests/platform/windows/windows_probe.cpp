// A second program for the Windows platform tests, started as a real process:
//   windows_probe take            exit code 10 + the mark this copy got, then ends
//   windows_probe hold            takes the mark and keeps it until killed
//   windows_probe service         holds the service program's mutex until killed
//   windows_probe locale CODE     exit code 0 when the user's language is CODE
//   windows_probe version TEXT    exit code 0 when the version from its own resource is TEXT
//   windows_probe copyright       prints the copyright line of its own version resource
//   windows_probe unit PATH       exit code 10 when it could take the unit behind PATH, 11 if not
//   windows_probe messages        prints every message as the program shows it here, one a line
//   windows_probe minimise        minimises the running copy's window (exit code 1 without one)
//   windows_probe restored        exit code 0 when the running copy's window shows, not minimised
// hold and service set the named event given as their second argument once they hold the mark.
#include "core/app/instance_guard.h"
#include "core/i18n/language.h"
#include "core/i18n/text_table.h"
#include "platform/windows/program_version.h"
#include "platform/windows/unit_lock.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void tellReady(const char* eventName)
{
    if (const HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName)) {
        ::SetEvent(ready);
        ::CloseHandle(ready);
    }
}

// The window of the copy that holds the mark: it carries a property of the mark's name.
HWND runningWindow()
{
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            if (!::GetPropA(window, kavlo::kInstanceMarkName))
                return TRUE;
            reinterpret_cast<Search*>(data)->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "take" || what == "hold") {
        const auto guard = kavlo::makeInstanceGuard();
        const auto mark = guard->takeInstanceMark();
        if (what == "take")
            return 10 + static_cast<int>(mark);
        if (mark != kavlo::InstanceGuard::Mark::Taken)
            return 2;
        tellReady(argc > 2 ? argv[2] : "");
        ::Sleep(INFINITE);
    }
    if (what == "service" && argc > 2) {
        const HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kavlo::kServiceMarkName);
        if (!mutex)
            return 2;
        tellReady(argv[2]);
        ::Sleep(INFINITE);
    }
    if (what == "locale" && argc > 2) {
        const std::string code = kavlo::systemLanguageCode();
        std::printf("%s\n", code.c_str());
        return code == argv[2] ? 0 : 1;
    }
    if (what == "version" && argc > 2) {
        const std::string version = kavlo::programVersion();
        std::printf("%s\n", version.c_str());
        return version == argv[2] ? 0 : 1;
    }
    if (what == "copyright") {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        DWORD ignored = 0;
        const DWORD size = length ? ::GetFileVersionInfoSizeW(path, &ignored) : 0;
        std::string info(size, '\0');
        wchar_t* line = nullptr;
        UINT lineLength = 0;
        if (!size || !::GetFileVersionInfoW(path, 0, size, info.data())
            || !::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\LegalCopyright",
                                 reinterpret_cast<void**>(&line), &lineLength))
            return 1;
        std::printf("%ls\n", line);
        return 0;
    }
    if (what == "messages") {
        for (int id = 0; id < kavlo::kTextCount; id += 10)
            for (int language = 0; language < kavlo::kLanguageCount; ++language)
                std::printf("%d/%d %s\n", id, language, std::string(kavlo::text(id, language)).c_str());
        std::printf("%d messages\n", kavlo::kTextCount);
        return 0;
    }
    if (what == "minimise" || what == "restored") {
        const HWND window = runningWindow();
        if (!window)
            return 1;
        if (what == "minimise") {
            ::ShowWindow(window, SW_MINIMIZE);
            return ::IsIconic(window) ? 0 : 1;
        }
        return ::IsWindowVisible(window) && !::IsIconic(window) ? 0 : 1;
    }
    if (what == "unit" && argc > 2)
        return kavlo::lockUnit(argv[2]) ? 10 : 11;
    return 3;
}
