#pragma once

// The single-instance marks where POSIX file locks keep them.

#include "core/app/instance_guard.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kavlo {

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
    // A FIFO in the first place this copy holds the mark in; a second copy writes a byte to it.
    int answerCalls(std::uintptr_t window) override;
    void callRunningCopy() override;

private:
    std::vector<MarkPlace> m_places;
    std::vector<int> m_heldFds;
    std::vector<const MarkPlace*> m_heldPlaces;
    // The FIFO's read end, and a write end of our own so that the read end never sees its last
    // writer go (which would wake its watcher without end).
    int m_callReader = -1;
    int m_callWriter = -1;
};

} // namespace kavlo
