/*
 * Reads and replaces whole small files on both Windows and POSIX. A few thin wrappers hide the
 * calls that differ between the systems. A read looks at the file before opening it and again once
 * open, and reports why it failed through optional out-parameters. A write goes to a fresh
 * temporary beside the target and is flushed. It is then renamed over the target, or placed only
 * where the name is still free, and the temporary is removed on any failure. replaceFile is
 * writeWholeFile that also makes the folder and reduces the outcome to a bool.
 */
#include "platform/small_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace kavlo {
namespace {

namespace fs = std::filesystem;

// The few calls that differ between the systems; everything else is written once below.
#ifdef _WIN32
using FileInfo = struct _stat64;
int statPath(const fs::path& path, FileInfo& info) { return ::_wstat64(path.c_str(), &info); }
int statOpen(int fd, FileInfo& info) { return ::_fstat64(fd, &info); }
bool isRegular(const FileInfo& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
int openForReading(const fs::path& path)
{
    int fd = -1;
    ::_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
    return fd;
}
// _read takes an unsigned count and returns an int, so a request is clamped to INT_MAX and the
// caller's loop reads the rest.
long long readSome(int fd, char* buffer, std::size_t size)
{
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
long long writeSome(int fd, const char* buffer, std::size_t size)
{
    return ::_write(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
int closeFile(int fd) { return ::_close(fd); }
#else
using FileInfo = struct stat;
int statPath(const fs::path& path, FileInfo& info) { return ::stat(path.c_str(), &info); }
int statOpen(int fd, FileInfo& info) { return ::fstat(fd, &info); }
bool isRegular(const FileInfo& info) { return S_ISREG(info.st_mode); }
int openForReading(const fs::path& path)
{
    // Without blocking: should a FIFO be swapped in after the look, opening it must not wait.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}
long long readSome(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
long long writeSome(int fd, const char* buffer, std::size_t size) { return ::write(fd, buffer, size); }
int closeFile(int fd) { return ::close(fd); }
#endif

// A negative st_size is refused before the cast, so it cannot wrap to a huge value that happens to
// pass.
bool fits(const FileInfo& info, std::size_t limit)
{
    return info.st_size >= 0 && static_cast<unsigned long long>(info.st_size) <= limit;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const long long written = writeSome(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that makes no progress sets no errno, so ENOSPC is set here to give
            // lastError a reason to report.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A name of its own in the same folder for the coming contents: ".NAME.NUMBER".
fs::path temporaryName(const fs::path& name, unsigned long long& seed)
{
    // The seed advances on every call, so each retry after EEXIST tries a different name. For
    // "config.json" the name is ".config.json." followed by the decimal number.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string number = std::to_string(seed >> 24);
    fs::path::string_type text(1, '.');
    text += name.native();
    text += fs::path::value_type('.');
    text.append(number.begin(), number.end());
    return text;
}

unsigned long long startSeed()
{
    // The process id is shifted into the high bits, so two processes that start in the same clock
    // tick still begin from different seeds.
    return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<unsigned long long>(
#ifdef _WIN32
                ::GetCurrentProcessId()
#else
                ::getpid()
#endif
                    )
            << 32);
}

#ifdef _WIN32

WriteOutcome writeBeside(const fs::path& path, std::string_view contents, WriteManner manner, std::error_code& error)
{
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // A missing target is not an error here: only a failure other than not_found stops the write.
    const fs::file_status old = fs::symlink_status(path, error);
    if (error && old.type() != fs::file_type::not_found)
        return WriteOutcome::Failed;
    error.clear();
    if (fs::exists(old)) {
        if (!fs::is_regular_file(old))
            return WriteOutcome::NotRegularFile;
        if (manner.newNameOnly)
            return WriteOutcome::Exists;
    }
    // A new file takes the access of its folder, which in the user's profile is the user's alone.
    unsigned long long seed = startSeed();
    fs::path temporary;
    int fd = -1;
    // Up to 100 names are tried, but only a name clash (EEXIST) leads to another try; any other
    // open error ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = parent / temporaryName(path.filename(), seed);
        ::_wsopen_s(&fd, temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYRW,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = lastError();
        return WriteOutcome::Failed;
    }
    bool written = writeAll(fd, contents) && ::_commit(fd) == 0;
    if (!written)
        error = lastError();
    written = closeFile(fd) == 0 && written;
    if (written) {
        // Without MOVEFILE_REPLACE_EXISTING, a target that appeared meanwhile makes the move fail
        // with an exists code, which is reported as Exists rather than Failed.
        const DWORD flags = (manner.newNameOnly ? 0 : MOVEFILE_REPLACE_EXISTING) | MOVEFILE_WRITE_THROUGH;
        if (::MoveFileExW(temporary.c_str(), path.c_str(), flags))
            return WriteOutcome::Written;
        const DWORD code = ::GetLastError();
        ::_wremove(temporary.c_str());
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            return WriteOutcome::Exists;
        error = std::error_code(static_cast<int>(code), std::system_category());
        return WriteOutcome::Failed;
    }
    ::_wremove(temporary.c_str());
    return WriteOutcome::Failed;
}

#else

// Renames without replacing what may have come to the name since it was looked at. Where the
// file system has no such rename, a hard link does the same; where it has neither (FAT), the
// name is looked at once more right before the rename.
WriteOutcome placeAsNew(int folder, const char* temporary, const char* name, std::error_code& error)
{
    if (::renameat2(folder, temporary, folder, name, RENAME_NOREPLACE) == 0)
        return WriteOutcome::Written;
    if (errno == EEXIST)
        return WriteOutcome::Exists;
    if (errno == EINVAL || errno == ENOSYS) {
        // linkat never replaces an existing name. Once the link is made, the temporary is only a
        // second name for the same file and is removed.
        if (::linkat(folder, temporary, folder, name, 0) == 0) {
            ::unlinkat(folder, temporary, 0);
            return WriteOutcome::Written;
        }
        if (errno == EEXIST)
            return WriteOutcome::Exists;
        struct stat there {};
        if ((errno == EPERM || errno == EOPNOTSUPP) && ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT && ::renameat(folder, temporary, folder, name) == 0)
            return WriteOutcome::Written;
    }
    error = lastError();
    return WriteOutcome::Failed;
}

WriteOutcome writeBeside(const fs::path& path, std::string_view contents, WriteManner manner, std::error_code& error)
{
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string name = path.filename().string();
    // Every later call works relative to this folder descriptor, so the checks, the temporary and
    // the rename all refer to one folder even if the path is changed meanwhile.
    const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = lastError();
        return WriteOutcome::Failed;
    }
    struct stat old {};
    // AT_SYMLINK_NOFOLLOW makes a link at the name count as not regular, so its target is never
    // written through.
    const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    WriteOutcome outcome = WriteOutcome::Failed;
    // An fstatat error other than ENOENT leaves it unknown whether the name exists, so nothing is
    // written.
    if (!exists && errno != ENOENT) {
        error = lastError();
    } else if (exists && !S_ISREG(old.st_mode)) {
        outcome = WriteOutcome::NotRegularFile;
    } else if (exists && manner.newNameOnly) {
        outcome = WriteOutcome::Exists;
    } else {
        unsigned long long seed = startSeed();
        std::string temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName(name, seed).string();
            fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          manner.ownerOnly ? 0600 : 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            error = lastError();
        } else {
            // The file holds what the old one did (a password, perhaps): it keeps the old one's
            // permissions, or the owner's alone when asked, never the umask's.
            const mode_t mode = manner.ownerOnly ? 0600 : exists ? old.st_mode & 07777 : 0;
            bool written = writeAll(fd, contents) && (mode == 0 || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0;
            if (!written)
                error = lastError();
            // close can report a write error of its own; the first error recorded is kept, not
            // overwritten.
            if (::close(fd) != 0 && written) {
                written = false;
                error = lastError();
            }
            if (written && manner.newNameOnly) {
                outcome = placeAsNew(folder, temporary.c_str(), name.c_str(), error);
            } else if (written) {
                // Renaming replaces whatever is at the name by then, a link included, never what
                // a link points to.
                outcome = ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? WriteOutcome::Written
                                                                                          : WriteOutcome::Failed;
                if (outcome == WriteOutcome::Failed)
                    error = lastError();
            }
            // Success syncs the folder; every other outcome removes the temporary, so no
            // ".NAME.NUMBER" file is left behind.
            if (outcome == WriteOutcome::Written)
                ::fsync(folder); // the rename itself reaches the disk
            else
                ::unlinkat(folder, temporary.c_str(), 0);
        }
    }
    ::close(folder);
    return outcome;
}

#endif

} // namespace

std::optional<std::string> readSmallFile(const fs::path& path, std::size_t limit, ReadProblem* problem,
                                         std::error_code* error)
{
    // Either out-parameter may be null; only the ones given are filled.
    const auto fail = [&](ReadProblem why, std::error_code code) -> std::optional<std::string> {
        if (problem)
            *problem = why;
        if (error)
            *error = code;
        return std::nullopt;
    };
    // Looked at before it is opened, and again once open, in case it was swapped in between.
    FileInfo info {};
    // Only ENOENT counts as Missing; any other stat error, such as no permission, is Unreadable.
    if (statPath(path, info) != 0)
        return fail(errno == ENOENT ? ReadProblem::Missing : ReadProblem::Unreadable, lastError());
    if (!isRegular(info))
        return fail(ReadProblem::NotRegularFile, {});
    if (!fits(info, limit))
        return fail(ReadProblem::TooLarge, {});
    const int fd = openForReading(path);
    if (fd < 0)
        return fail(ReadProblem::Unreadable, lastError());
    std::string contents;
    std::optional<ReadProblem> why;
    std::error_code code;
    // An fstat failure is reported as NotRegularFile, with no error code.
    if (statOpen(fd, info) != 0 || !isRegular(info)) {
        why = ReadProblem::NotRegularFile;
    } else if (!fits(info, limit)) {
        why = ReadProblem::TooLarge;
    } else {
        // One byte more than allowed tells a file that grew since.
        contents.resize(limit + 1);
        std::size_t got = 0;
        while (got < contents.size()) {
            const long long n = readSome(fd, contents.data() + got, contents.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = ReadProblem::Unreadable;
                code = lastError();
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // A read error already recorded is not replaced by TooLarge.
        if (!why && got > limit)
            why = ReadProblem::TooLarge;
        contents.resize(got);
    }
    closeFile(fd);
    if (why)
        return fail(*why, code);
    return contents;
}

WriteOutcome writeWholeFile(const fs::path& path, std::string_view contents, WriteManner manner, std::error_code* error)
{
    std::error_code ignored;
    // With no caller's code, errors go to a local that is discarded. The code is cleared first, so
    // Written comes with an empty code.
    std::error_code& reason = error ? *error : ignored;
    reason.clear();
    // A path such as "dir/" has an empty filename and names a folder, not a file.
    if (path.filename().empty()) {
        reason = std::make_error_code(std::errc::is_a_directory);
        return WriteOutcome::NotRegularFile;
    }
    if (manner.makeFolder)
        fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ignored);
    return writeBeside(path, contents, manner, reason);
}

bool replaceFile(const fs::path& path, std::string_view contents)
{
    // Any outcome other than Written gives false, NotRegularFile and Exists included.
    return writeWholeFile(path, contents, {.makeFolder = true}) == WriteOutcome::Written;
}

} // namespace kavlo
