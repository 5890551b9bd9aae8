#pragma once

#include "core/journal/journal_reading.h"
#include "core/journal/operation_journal.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavlo {

// The user's journal of changes made to units, as files: the current one and, once it grew past
// its bound, the one before it, so the newest records always fill at least the bound.

inline constexpr std::uintmax_t kJournalRotateBytes = 10 * 1024 * 1024;

// The program's state folder of the user: $XDG_STATE_HOME/kavlo-rx4 (by default
// ~/.local/state/kavlo-rx4) on Linux, %LOCALAPPDATA%\kavlo-rx4 on Windows; none when the
// environment names no such place.
std::optional<std::filesystem::path> stateFolder();
// journal.jsonl in the state folder.
std::optional<std::filesystem::path> journalFile();
// The older part beside a journal file: journal.1.jsonl.
std::filesystem::path rotatedJournalFile(const std::filesystem::path& file);

// Appends line and a line end to file with a single write and flushes it to the disk, making the
// file (readable and writable by its owner alone) and its folder when missing. A file left ending
// in a cut line (a crash or a full disk during an earlier write) gets a line end first, so the
// cut line stays one damaged line and this one is whole. The system's reason when it failed.
std::optional<std::string> appendJournalLine(const std::filesystem::path& file, std::string_view line);

// Now, in UTC and as the user's clock reads it ("2026-12-14T11:02:03+01:00").
JournalTime journalNow();
// How far the user's clock is ahead of UTC at that moment.
std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point when);

// The journal at file: rotates it before a line would take it past rotateAt, then appends.
class FileJournalStore final : public JournalStore {
public:
    explicit FileJournalStore(std::filesystem::path file, std::uintmax_t rotateAt = kJournalRotateBytes);
    std::optional<std::string> append(std::string_view line) override;

private:
    std::filesystem::path m_file;
    std::uintmax_t m_rotateAt;
};

// A path in UTF-8 for a message, on every system.
std::string pathText(const std::filesystem::path& path);

// The records of the journal at file and its older part, oldest first; a missing journal has
// none. A journal that cannot be read gives the reason in error and no records.
JournalReading readJournal(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace kavlo
