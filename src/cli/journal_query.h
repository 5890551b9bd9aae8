#pragma once

#include "cli/command.h"
#include "core/journal/journal_reading.h"

#include <chrono>

namespace kavlo::cli {

// What `journal` and `report` share: --since and --serial, and the records they admit.
inline constexpr OptionSpec kSinceOption{"--since", "", "DATE|DURATION",
                                         "records from this day on (2026-12-14) or this long back (8h, 30m, 2d)"};
inline constexpr OptionSpec kJournalSerialOption{"--serial", "", "S", "records of the unit with serial number S"};

// The user's journal, oldest first, filtered as the command line asks. A damaged line is told on
// standard error and skipped; a journal that cannot be read ends the command.
std::vector<JournalRecord> journalRecords(CommandContext& ctx, std::chrono::system_clock::time_point now);

// Before `apply --wait` writes to the unit it found: a unit the journal shows as set up within the
// last 12 hours with another role than role is refused (kExitRefused) unless again; one set up
// with the same settings file is said.
void checkReplug(CommandContext& ctx, const std::string& serial, const std::string& role, bool again);

} // namespace kavlo::cli
