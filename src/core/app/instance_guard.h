#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kavlo {

// Marks the running copy of the program and sees whether the maker's service program runs.
// Both marks are held by the operating system for a process and vanish when it ends, however it
// ends.
class InstanceGuard {
public:
    enum class Mark {
        Taken,       // this copy holds the mark
        HeldByOther, // another copy of this user holds it
        NoSafePlace, // no place the mark could be kept in: the copy runs unmarked
    };

    virtual ~InstanceGuard() = default;

    // Takes this copy's mark in one step.
    virtual Mark takeInstanceMark() = 0;
    // True when the service program holds its mark.
    virtual bool serviceProgramRunning() = 0;
};

inline constexpr char kInstanceMarkName[] = "User_program_Lindqvar_Aurin";
inline constexpr char kServiceMarkName[] = "Service_program_Lindqvar_Aurin";

// The guard of this platform for the user the process runs as: file locks on Linux, the named
// mutexes of the same names on Windows. root stands for "/" in the mark places: tests, and
// scripts that run the demo, give a folder of their own (on Windows a root of their own gives the
// mutexes names of their own).
std::unique_ptr<InstanceGuard> makeInstanceGuard(const std::filesystem::path& root = "/");

// A folder that may hold the marks of one user.
struct MarkPlace {
    std::filesystem::path folder;
    // Must exist already; the folders between it and folder are made when missing.
    std::filesystem::path existing;
    // Ends the mark file names where the folder can be shared by several machines (a home folder
    // on a network drive), so that each machine keeps its own copy; empty elsewhere.
    std::string machine;

    std::filesystem::path markFile(const char* name) const;
};

// Where the marks of the user with this uid live, found from the uid and the user database
// alone, so that every copy of the user finds the same places however it was started: the
// user's runtime folder /run/user/<uid>, then .local/state/kavlo-rx4 in the user's home.
std::vector<MarkPlace> markPlaces(unsigned uid, const std::filesystem::path& root = "/");

// POSIX: advisory locks on files in folders of the user's own. A copy takes its mark in every
// usable place, so copies that see different places (the runtime folder exists only while the
// user has a session) still meet in one of them.
class FileLockInstanceGuard final : public InstanceGuard {
public:
    explicit FileLockInstanceGuard(std::vector<MarkPlace> places);
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    Mark takeInstanceMark() override;
    bool serviceProgramRunning() override;

private:
    std::vector<MarkPlace> m_places;
    std::vector<int> m_heldFds;
};

} // namespace kavlo
