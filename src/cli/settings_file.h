#pragma once

#include "cli/unit_settings.h"
#include "core/device/unit_model.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kavlo::cli {

// A settings file: format version, model, settings (the password included). `show --json`
// writes the same with the unit's status beside them, which a file may carry and apply ignores.
inline constexpr int kSettingsFormat = 1;
// A settings file is about a kilobyte; one far larger is not one.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;
// A settings file nests two levels deep; deeper nesting is refused while it is read, before it
// can take the stack or the memory of the program.
inline constexpr int kMaxJsonDepth = 16;

struct SettingsFile {
    UnitModel model = UnitModel::Calyx;
    Json settings;
};

Json settingsFileJson(UnitModel model, const Json& settings);

// Reads and checks a settings file's text. On error, error says what is wrong, naming the key,
// and status says whether the file cannot be used at all (kExitUsage: not JSON, not an object,
// nested too deep, an unknown format) or a check refused what it holds (kExitRefused).
// The window's own refusals are worded in language.
std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error, int* status = nullptr,
                                              int language = kEnglish);

// The text of the file at path, or of standard input for "-": regular files only, opened
// without blocking, at most kMaxSettingsFileBytes. Fails with kExitUsage, naming the path.
std::string readSettingsText(const std::string& path, std::istream& in);

// Refuses a backup's target before the unit is read: anything but a regular file, and an
// existing file without force. writeBackup looks again as it writes.
void checkBackupTarget(const std::string& path, bool force);

// Writes a backup in one step, readable by its owner alone: a new name only, unless force allows
// an existing regular file to be replaced. Fails with kExitUsage, naming the path; on any failure
// the old file, if any, is as it was and no new one is left behind.
void writeBackup(const std::string& path, std::string_view contents, bool force);

} // namespace kavlo::cli
