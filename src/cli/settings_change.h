#pragma once

#include "cli/command.h"
#include "cli/settings_file.h"

#include <optional>
#include <string>
#include <vector>

namespace kavlo::cli {

class CommandContext;

// What `apply` and `set` change: a file's settings, then KEY=VALUE overrides, on top of what the
// unit holds.
struct SettingsChange {
    std::optional<SettingsFile> file;
    Json overrides = Json::object();
};

// KEY=VALUE words as overrides, each checked before any unit is looked at: a word without `=`
// is a usage error; an unknown key or a value out of range is refused (kExitRefused).
Json overridesFrom(const std::vector<std::string>& assignments, int language = kEnglish);

// With `apply --wait`: takes a unit the journal shows with another role anyway.
inline constexpr OptionSpec kAgainOption{"--again", "", "",
                                         "with --wait: takes a unit set up with another role within 12 hours"};

// Applies the change to the chosen unit with the window's checks and batches, reads the unit
// back and compares every value; or, with --dry-run, prints what would change and sends nothing.
int applyChange(CommandContext& ctx, const SettingsChange& change);

} // namespace kavlo::cli
