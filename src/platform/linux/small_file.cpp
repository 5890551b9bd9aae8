#include "platform/linux/small_file.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {
namespace {

bool isSmallRegularFile(const struct stat& info, std::size_t limit)
{
    return S_ISREG(info.st_mode) && info.st_size >= 0 && static_cast<std::size_t>(info.st_size) <= limit;
}

bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file in the folder for the coming contents, with a name of its own; -1 when none can be
// made.
int makeTemporary(int folder, const std::string& name, std::string& temporaryName)
{
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())
                ^ (static_cast<unsigned long long>(::getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        temporaryName = "." + name + "." + std::to_string(seed >> 24);
        const int fd = ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    // Looked at before it is opened, and again once open, in case it was swapped in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !isSmallRegularFile(info, limit))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string contents;
    if (::fstat(fd, &info) == 0 && isSmallRegularFile(info, limit)) {
        // One byte more than allowed tells a file that grew since.
        contents.resize(limit + 1);
        std::size_t got = 0;
        while (got < contents.size()) {
            const ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                got = limit + 1;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (got > limit)
            return std::nullopt;
        contents.resize(got);
        return contents;
    }
    ::close(fd);
    return std::nullopt;
}

bool replaceFile(const std::filesystem::path& path, std::string_view contents)
{
    const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
    const std::string name = path.filename().string();
    if (name.empty())
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;

    bool done = false;
    struct stat old {};
    const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool missing = !exists && errno == ENOENT;
    std::string temporaryName;
    if (missing || (exists && S_ISREG(old.st_mode))) {
        if (const int fd = makeTemporary(folder, name, temporaryName); fd >= 0) {
            bool written = writeAll(fd, contents) && (!exists || ::fchmod(fd, old.st_mode & 0777) == 0)
                           && ::fsync(fd) == 0;
            written = ::close(fd) == 0 && written;
            // Renaming replaces whatever is at the name by then, a link included, never what a
            // link points to.
            done = written && ::renameat(folder, temporaryName.c_str(), folder, name.c_str()) == 0;
            if (done)
                ::fsync(folder); // the rename itself reaches the disk
            else
                ::unlinkat(folder, temporaryName.c_str(), 0);
        }
    }
    ::close(folder);
    return done;
}

} // namespace kavlo
