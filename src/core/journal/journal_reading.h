#pragma once

#include "core/journal/journal_record.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {

struct JournalReading {
    std::vector<JournalRecord> records; // in the order they were written
    std::vector<std::string> warnings;  // one for each damaged line, which is skipped
};

// The records of journal text, oldest first. A line that is not a whole record (cut by a crash
// or a full disk, edited by hand) is skipped and named in a warning; the lines after it count.
// name is what the warnings call the text ("journal.jsonl").
void readJournalText(std::string_view text, std::string_view name, JournalReading& reading);

// Which records a command or a report shows.
struct JournalFilter {
    std::optional<std::chrono::system_clock::time_point> since;
    std::optional<std::string> serial;

    bool admits(const JournalRecord& record) const;
};

// `--since`: a duration back from now ("8h", "30m", "2d", "90s") or a day ("2026-12-14", from
// its midnight in local time, which is utcOffset ahead of UTC); none for anything else.
std::optional<std::chrono::system_clock::time_point> parseSince(std::string_view text,
                                                                std::chrono::system_clock::time_point now,
                                                                std::chrono::seconds utcOffset);

// The last record of serial written by another role than role ("master" or "slave") no longer
// ago than window before now: what tells an installer that a unit was plugged back in by mistake.
const JournalRecord* setUpWithOtherRole(const std::vector<JournalRecord>& records, std::string_view serial,
                                        std::string_view role, std::chrono::system_clock::time_point now,
                                        std::chrono::hours window);

// The last record of serial written with the settings file digest, no longer ago than window.
const JournalRecord* setUpWithFile(const std::vector<JournalRecord>& records, std::string_view serial,
                                   std::string_view digest, std::chrono::system_clock::time_point now,
                                   std::chrono::hours window);

} // namespace kavlo
