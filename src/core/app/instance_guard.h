#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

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

    // The copy that holds the mark: a second copy's start brings its window to the front,
    // restored. window is the window's native handle (Windows marks the window itself); gives what
    // to watch where the calls come as bytes to read (a FIFO beside the mark on Linux), else -1.
    virtual int answerCalls(std::uintptr_t window) = 0;
    // A second copy: asks the copy that holds the mark to bring its window to the front, restored.
    virtual void callRunningCopy() = 0;
};

inline constexpr char kInstanceMarkName[] = "User_program_Lindqvar_Aurin";
inline constexpr char kServiceMarkName[] = "Service_program_Lindqvar_Aurin";
// Where a second copy calls the running one on Linux, beside the instance mark.
inline constexpr char kCallName[] = "User_program_Lindqvar_Aurin.call";

// The guard of this platform for the user the process runs as: file locks on Linux
// (platform/linux/instance_guard_posix.h), the named mutexes of the same names on Windows. root
// stands for "/" in the mark places: tests, and scripts that run the demo, give a folder of their
// own (on Windows a root of their own gives the mutexes names of their own).
std::unique_ptr<InstanceGuard> makeInstanceGuard(const std::filesystem::path& root = "/");

} // namespace kavlo
