#include "core/app/instance_guard.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {

FileLockInstanceGuard::FileLockInstanceGuard(std::optional<std::filesystem::path> folder)
    : m_folder(std::move(folder))
{
}

FileLockInstanceGuard::~FileLockInstanceGuard()
{
    if (m_instanceFd >= 0)
        ::close(m_instanceFd);
}

bool FileLockInstanceGuard::takeInstanceMark()
{
    if (m_instanceFd >= 0)
        return true;
    if (!m_folder)
        return true;
    const std::string path = (*m_folder / kInstanceMarkName).string();
    // Not blocking: a FIFO put where a mark belongs must not hold start-up.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return true;
    // Two copies started together both open the file; only one of them gets the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    m_instanceFd = fd;
    return true;
}

bool FileLockInstanceGuard::serviceProgramRunning()
{
    if (!m_folder)
        return false;
    const std::string path = (*m_folder / kServiceMarkName).string();
    // A mark we may not open counts as absent.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else
        held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

namespace {

bool isPrivateFolder(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

} // namespace

bool ensurePrivateFolder(const std::filesystem::path& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

std::optional<std::filesystem::path> lockFolder()
{
    // A runtime folder that is missing or not this user's own (one left in the environment by
    // su, say) holds no mark, and every copy started would run: fall back as if it were unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return std::filesystem::path(runtime);
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path base = temp && temp[0] == '/' ? temp : "/tmp";
    std::filesystem::path folder = base / ("kavlo-rx4-" + std::to_string(::getuid()));
    if (!ensurePrivateFolder(folder))
        return std::nullopt;
    return folder;
}

std::unique_ptr<InstanceGuard> makeInstanceGuard()
{
    return std::make_unique<FileLockInstanceGuard>(lockFolder());
}

} // namespace kavlo
