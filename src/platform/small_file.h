#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kavlo {

// Small files of the program's own (the language choice, settings files) on every system: read
// only when they are regular files, and written whole or not at all.

enum class ReadProblem : std::uint8_t { Missing, NotRegularFile, TooLarge, Unreadable };

// The contents of the regular file at path (a link to one is followed) when it holds at most
// limit bytes; nullopt when it is missing, larger, or something else: a FIFO, a device or a
// folder is never even opened, since opening one can wait forever or have effects of its own.
// problem, when given, says why, and error gives the system's reason where there is one.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit,
                                         ReadProblem* problem = nullptr, std::error_code* error = nullptr);

struct WriteManner {
    bool ownerOnly = false;   // readable and writable by its owner alone, whatever the old file allowed
    bool newNameOnly = false; // never replaces a file that is there
    bool makeFolder = false;  // makes the folder when it is missing
};

enum class WriteOutcome : std::uint8_t { Written, Exists, NotRegularFile, Failed };

// Puts contents at path in one step: a new file beside it is written and flushed to the disk,
// then renamed over it, so a crash, a full disk or a size limit leaves the old contents or the new
// ones, never a part, and no new file behind. Only a regular file or a free name is written:
// NotRegularFile, and nothing changed, when path is a link (its target, perhaps another file
// entirely, is not ours to change), a FIFO, a device or a folder. A replaced file keeps its
// permissions unless manner asks for the owner alone. error gives the system's reason of Failed.
WriteOutcome writeWholeFile(const std::filesystem::path& path, std::string_view contents, WriteManner manner,
                            std::error_code* error = nullptr);

// writeWholeFile with the folder made when missing; true when written.
bool replaceFile(const std::filesystem::path& path, std::string_view contents);

} // namespace kavlo
