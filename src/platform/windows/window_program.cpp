#include "platform/windows/window_program.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace kavlo {
namespace {

// What follows the program's own name on the command line, exactly as it was typed, so that
// quotes and blanks reach the window's program as the user wrote them.
std::wstring argumentsTyped()
{
    const wchar_t* line = ::GetCommandLineW();
    // The name is quoted when it has blanks; the system splits it at the first blank otherwise.
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    return line;
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

int startWindowProgram()
{
    // The window's program has this one's name with .exe: kavlo-rx4.com beside kavlo-rx4.exe.
    std::wstring window = ownPath();
    const std::size_t dot = window.find_last_of(L".\\/");
    if (window.empty() || dot == std::wstring::npos || window[dot] != L'.') {
        std::cerr << "kavlo-rx4: the program cannot find its own file, so it cannot open the window.\n";
        return 2;
    }
    window.replace(dot, std::wstring::npos, L".exe");
    std::wstring line = L"\"" + window + L"\"" + argumentsTyped();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(window.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::cerr << "kavlo-rx4: the window's program " << narrowToUtf8(window)
                  << " could not be started (Windows error " << ::GetLastError() << ").\n";
        return 2;
    }
    // The window runs on its own: the prompt is free at once, as when the window is started from
    // the Start menu.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}

} // namespace kavlo

namespace kavlo {
namespace {

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void takeConsole(DWORD stream, const wchar_t* device)
{
    if (usable(::GetStdHandle(stream)))
        return; // redirected by the caller: kept
    const HANDLE handle = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (usable(handle))
        ::SetStdHandle(stream, handle);
}

} // namespace

void useCallersConsole()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    takeConsole(STD_INPUT_HANDLE, L"CONIN$");
    takeConsole(STD_OUTPUT_HANDLE, L"CONOUT$");
    takeConsole(STD_ERROR_HANDLE, L"CONOUT$");
}

} // namespace kavlo
