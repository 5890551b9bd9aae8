#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace kavlo {

// Marks the running copy of the program and sees whether the maker's service program runs.
// Both marks are held by the operating system for a process and vanish when it ends, however it
// ends.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;

    // Takes this copy's mark in one step. False only when another copy holds it; when the mark
    // cannot be made at all the program runs unmarked, so this gives true.
    virtual bool takeInstanceMark() = 0;
    // True when the service program holds its mark.
    virtual bool serviceProgramRunning() = 0;
};

inline constexpr char kInstanceMarkName[] = "User_program_Lindqvar_Aurin";
inline constexpr char kServiceMarkName[] = "Service_program_Lindqvar_Aurin";

// The guard of this platform. (A Windows build would implement it with the named mutexes of the
// same names.)
std::unique_ptr<InstanceGuard> makeInstanceGuard();

// POSIX: advisory locks on files in a folder of the user's own.
class FileLockInstanceGuard final : public InstanceGuard {
public:
    // folder: where the lock files live; nullopt when no safe folder could be had.
    explicit FileLockInstanceGuard(std::optional<std::filesystem::path> folder);
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    bool takeInstanceMark() override;
    bool serviceProgramRunning() override;

private:
    std::optional<std::filesystem::path> m_folder;
    int m_instanceFd = -1;
};

// $XDG_RUNTIME_DIR when it is set to an absolute path of a folder of the user's own that no one
// else may enter, otherwise a folder of the user's own in the temporary folder, made when
// missing. nullopt when that folder is not safe.
std::optional<std::filesystem::path> lockFolder();

// Makes path as a folder with mode 0700 when missing. True only when it then is a real folder
// (not a link) owned by this user that no one else may enter.
bool ensurePrivateFolder(const std::filesystem::path& path);

} // namespace kavlo
