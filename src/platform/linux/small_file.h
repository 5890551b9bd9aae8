#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavlo {

// The contents of the regular file at path (a link to one is followed) when it holds at most
// limit bytes; nullopt when it is missing, larger, or something else: a FIFO, a device or a
// folder is never even opened, since opening one can wait forever or have effects of its own.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit);

// Puts contents in place of the file at path in one step, making its folder when missing: a new
// file beside it is written and flushed to the disk, then renamed over it, so a crash or a full
// disk leaves the old contents or the new ones, never a part. Only a regular file is replaced;
// false, and nothing changed, when path is a link (its target, perhaps another file entirely,
// is not ours to change), a FIFO, a device or a folder, or when the write fails.
bool replaceFile(const std::filesystem::path& path, std::string_view contents);

} // namespace kavlo
