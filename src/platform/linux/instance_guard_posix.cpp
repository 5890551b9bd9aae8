#include "platform/linux/instance_guard_posix.h"

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {
namespace {

// A folder that another user may enter is no place for a mark: anyone who can open a mark file,
// even only for reading, can hold its lock and so stop every copy of ours, or fake the service
// program.
bool isPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// The place's folder, opened, or -1 when it is missing or not private. The checks are made on
// the open folder, so a folder swapped in after them is never used.
int openMarkFolder(const MarkPlace& place, bool make)
{
    if (make) {
        // mkdir never makes a missing parent: a home folder that is not there is not made.
        std::filesystem::path path = place.existing;
        for (const auto& part : place.folder.lexically_relative(place.existing)) {
            if (part == ".")
                continue;
            path /= part;
            ::mkdir(path.c_str(), 0700);
        }
    }
    const int fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !isPrivateFolder(info)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A mark file of the place, opened, or -1 when it cannot be had or is not a plain file of this
// user. Not blocking: a FIFO put where a mark belongs must not hold start-up.
int openMark(const MarkPlace& place, const char* name, int flags)
{
    const int folder = openMarkFolder(place, (flags & O_CREAT) != 0);
    if (folder < 0)
        return -1;
    const std::string file = place.markFile(name).filename().string();
    const int fd = ::openat(folder, file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    ::close(folder);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The FIFO through which a second copy calls the running one, opened without waiting, or -1
// when it is missing, has no reader (for writing) or is no FIFO of this user.
int openCall(int folder, const std::string& name, int flags)
{
    const int fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::filesystem::path> homeOf(unsigned uid)
{
    std::string buffer(16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

bool onlyNameCharacters(std::string_view text)
{
    if (text.empty() || text.front() == '.')
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
              || c == '_'))
            return false;
    return true;
}

// What tells this machine from others that share the user's home: its machine id, else its
// host name; empty when neither can be had.
std::string machineName()
{
    const int fd = ::open("/etc/machine-id", O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        char id[33] = {};
        const ssize_t got = ::read(fd, id, 32);
        ::close(fd);
        if (got == 32 && onlyNameCharacters(std::string_view(id, 32)))
            return std::string(id, 32);
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && onlyNameCharacters(host))
        return host;
    return {};
}

} // namespace

std::filesystem::path MarkPlace::markFile(const char* name) const
{
    return folder / (machine.empty() ? std::string(name) : std::string(name) + "." + machine);
}

std::vector<MarkPlace> markPlaces(unsigned uid, const std::filesystem::path& root)
{
    // The runtime folder is made by the login manager for the user's sessions and lives on a
    // memory file system of this machine: the best place, but it is there only while the user
    // has a session. The home folder is always there.
    std::vector<MarkPlace> places;
    const std::filesystem::path runtime = root / "run" / "user" / std::to_string(uid);
    places.push_back({runtime, runtime, {}});
    if (const auto home = homeOf(uid)) {
        const std::filesystem::path base = root / home->relative_path();
        places.push_back({base / ".local" / "state" / "kavlo-rx4", base, machineName()});
    }
    return places;
}

FileLockInstanceGuard::FileLockInstanceGuard(std::vector<MarkPlace> places) : m_places(std::move(places)) {}

FileLockInstanceGuard::~FileLockInstanceGuard()
{
    for (const int fd : {m_callReader, m_callWriter})
        if (fd >= 0)
            ::close(fd);
    for (const int fd : m_heldFds)
        ::close(fd);
}

InstanceGuard::Mark FileLockInstanceGuard::takeInstanceMark()
{
    if (!m_heldFds.empty())
        return Mark::Taken;
    // Every copy goes through the places in the same order, so of copies started together the
    // one that gets the first place's lock is the only one that can get them all.
    for (const MarkPlace& place : m_places) {
        const int fd = openMark(place, kInstanceMarkName, O_RDWR | O_CREAT);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_heldFds.push_back(fd);
            m_heldPlaces.push_back(&place);
            continue;
        }
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) {
            for (const int taken : m_heldFds)
                ::close(taken);
            m_heldFds.clear();
            m_heldPlaces.clear();
            return Mark::HeldByOther;
        }
        // A file system without locks: the other places still count.
    }
    return m_heldFds.empty() ? Mark::NoSafePlace : Mark::Taken;
}

bool FileLockInstanceGuard::serviceProgramRunning()
{
    for (const MarkPlace& place : m_places) {
        // A mark we may not open counts as absent.
        const int fd = openMark(place, kServiceMarkName, O_RDONLY);
        if (fd < 0)
            continue;
        bool held = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

int FileLockInstanceGuard::answerCalls(std::uintptr_t)
{
    if (m_callReader >= 0)
        return m_callReader;
    for (const MarkPlace* place : m_heldPlaces) {
        const int folder = openMarkFolder(*place, false);
        if (folder < 0)
            continue;
        // One left by a copy that was killed is taken over: only this user can have made it.
        const std::string name = place->markFile(kCallName).filename().string();
        ::mkfifoat(folder, name.c_str(), 0600);
        m_callReader = openCall(folder, name, O_RDONLY);
        if (m_callReader >= 0)
            m_callWriter = openCall(folder, name, O_WRONLY);
        ::close(folder);
        if (m_callWriter >= 0)
            return m_callReader;
        if (m_callReader >= 0)
            ::close(m_callReader);
        m_callReader = -1;
    }
    return -1;
}

void FileLockInstanceGuard::callRunningCopy()
{
    for (const MarkPlace& place : m_places) {
        const int folder = openMarkFolder(place, false);
        if (folder < 0)
            continue;
        // Opening fails unless the running copy reads the FIFO: nothing waits for anyone.
        const int call = openCall(folder, place.markFile(kCallName).filename().string(), O_WRONLY);
        ::close(folder);
        if (call < 0)
            continue;
        const char byte = 1;
        const bool told = ::write(call, &byte, 1) == 1;
        ::close(call);
        if (told)
            return;
    }
}

std::unique_ptr<InstanceGuard> makeInstanceGuard(const std::filesystem::path& root)
{
    return std::make_unique<FileLockInstanceGuard>(markPlaces(::geteuid(), root));
}

} // namespace kavlo
