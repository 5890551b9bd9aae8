/*
 * Keeps the program's journal on Windows: its state folder under the user's local application
 * data, lines appended one at a time to a journal file, and local times stamped with their offset
 * from UTC. appendJournalLine makes the folder, opens the file (or makes it), adds a line break
 * first when the last byte is not one, then writes and flushes before closing. journalNow formats
 * the local time and asks utcOffsetAt for the offset it appends.
 */
#include "platform/journal_file.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <windows.h>

namespace kavlo {

namespace fs = std::filesystem;

std::optional<fs::path> stateFolder()
{
    // The user's own local application data, which other users cannot read.
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    // An unset or empty variable gives nullopt rather than a folder relative to the working
    // directory.
    if (!local || !*local)
        return std::nullopt;
    return fs::path(local) / L"kavlo-rx4";
}

namespace {

std::string reason(const fs::path& path, DWORD code)
{
    // The path, then the system's message for the Win32 error code.
    return pathText(path) + ": " + std::system_category().message(static_cast<int>(code));
}

} // namespace

std::optional<std::string> appendJournalLine(const fs::path& file, std::string_view line)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // A folder that cannot be made is reported with the folder's path, not the file's.
    if (error)
        return pathText(file.parent_path()) + ": " + error.message();
    // FILE_APPEND_DATA alone: every write goes to the end, whoever else appends.
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return reason(file, ::GetLastError());
    std::string text;
    LARGE_INTEGER size{};
    // Only the last byte is read, at an explicit offset through OVERLAPPED, which FILE_READ_DATA
    // permits; for a 10-byte file that is Offset 9, OffsetHigh 0. An empty file or a failed read
    // adds no line break.
    if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
        char last = '\n';
        DWORD got = 0;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        if (::ReadFile(handle, &last, 1, &got, &at) && got == 1 && last != '\n')
            text.push_back('\n');
    }
    text.append(line);
    text.push_back('\n');
    DWORD written = 0;
    std::optional<std::string> problem;
    // The break, the line and its line break go out in one write; a write that stops short is
    // reported as a full disk.
    if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        problem = reason(file, ::GetLastError());
    else if (written != text.size())
        problem = reason(file, ERROR_DISK_FULL);
    else if (!::FlushFileBuffers(handle))
        problem = reason(file, ::GetLastError());
    ::CloseHandle(handle);
    // nullopt when the whole line was written and flushed.
    return problem;
}

// Both broken-down times are read back by mktime as local times with daylight saving cleared, so
// their difference is the offset including any daylight hour: at UTC+2, local 14:00 against UTC
// 12:00 gives 7200 seconds. Zero when either conversion fails.
std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    std::tm utc{};
    if (::localtime_s(&local, &t) != 0 || ::gmtime_s(&utc, &t) != 0)
        return std::chrono::seconds(0);
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    return std::chrono::seconds(static_cast<long long>(std::mktime(&local) - std::mktime(&utc)));
}

JournalTime journalNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    char text[64] = "";
    if (::localtime_s(&local, &t) == 0) {
        // The offset in minutes, split into hours and minutes with the sign in front: -330 becomes
        // "-05:30". When localtime_s fails the text stays empty.
        const long offset = static_cast<long>(utcOffsetAt(now).count() / 60);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        std::snprintf(text, sizeof text, "%s%c%02ld:%02ld", stamp, offset < 0 ? '-' : '+',
                      (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
    }
    return {now, text};
}

} // namespace kavlo
