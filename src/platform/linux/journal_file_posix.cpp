#include "platform/journal_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {

namespace fs = std::filesystem;

std::optional<fs::path> stateFolder()
{
    // An XDG path that is not absolute is to be ignored, as the specification of the folders says.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return fs::path(state) / "kavlo-rx4";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return std::nullopt;
    return fs::path(home) / ".local" / "state" / "kavlo-rx4";
}

namespace {

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The folders up to the journal's, the last one the user's alone.
bool makeFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !makeFolder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::optional<std::string> appendJournalLine(const fs::path& file, std::string_view line)
{
    if (!makeFolder(file.parent_path()))
        return reason(file.parent_path().c_str());
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0)
        return reason(file.c_str());
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return file.string() + ": not a regular file";
    }
    // A journal made readable by others (copied in, an old umask) is the user's alone again.
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    char last = '\n';
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1)
        last = '\n';
    if (last != '\n')
        text.push_back('\n');
    text.append(line);
    text.push_back('\n');
    // One write: a line is whole or it is the cut last line, which the reader skips.
    const ssize_t written = ::write(fd, text.data(), text.size());
    std::optional<std::string> problem;
    if (written < 0)
        problem = reason(file.c_str());
    else if (static_cast<std::size_t>(written) != text.size())
        problem = file.string() + ": " + std::strerror(ENOSPC);
    else if (::fdatasync(fd) != 0)
        problem = reason(file.c_str());
    ::close(fd);
    return problem;
}

std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (!::localtime_r(&t, &local))
        return std::chrono::seconds(0);
    return std::chrono::seconds(local.tm_gmtoff);
}

JournalTime journalNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    char text[64] = "";
    if (::localtime_r(&t, &local)) {
        const long offset = local.tm_gmtoff / 60;
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        std::snprintf(text, sizeof text, "%s%c%02ld:%02ld", stamp, offset < 0 ? '-' : '+',
                      (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
    }
    return {now, text};
}

} // namespace kavlo
