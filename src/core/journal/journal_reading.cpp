/*
 * Turns journal text into records and answers questions about them: which records a filter admits,
 * when a --since value starts, and whether a unit was recently set up in another role or with a
 * given settings file. readJournalText hands each line to parseJournalLine and collects records
 * and warnings in the caller's JournalReading. Both setUp lookups walk the records newest first
 * and rely on written order.
 */
#include "core/journal/journal_reading.h"

#include <charconv>

namespace kavlo {

using namespace std::chrono;

void readJournalText(std::string_view text, std::string_view name, JournalReading& reading)
{
    // Blank lines are counted too, so a warning names the line an editor shows.
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final line end the last piece is the rest of the text; a trailing line end
        // empties text, so no empty line is read after it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (auto record = parseJournalLine(line))
            reading.records.push_back(std::move(*record));
        else
            reading.warnings.push_back(std::string(name) + ", line " + std::to_string(lineNumber) +
                                       ": not a whole record, skipped");
    }
}

bool JournalFilter::admits(const JournalRecord& record) const
{
    return (!since || record.when >= *since) && (!serial || record.serial == *serial);
}

std::optional<system_clock::time_point> parseSince(std::string_view text, system_clock::time_point now,
                                                   seconds utcOffset)
{
    // A day: local midnight becomes UTC by subtracting the offset, so with an offset of 3600
    // seconds it starts at 23:00 UTC the day before.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const auto midnight = parseUtcText(std::string(text) + "T00:00:00Z");
        if (!midnight)
            return std::nullopt;
        return *midnight - utcOffset;
    }
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The number must be followed by exactly one unit letter, so "8h" passes while "8", "8hh" or
    // "h" give none.
    if (error != std::errc() || end == text.data() || end + 1 != text.data() + text.size() || count < 0 ||
        count > 100000)
        return std::nullopt;
    switch (*end) {
    case 's': return now - seconds(count);
    case 'm': return now - minutes(count);
    case 'h': return now - hours(count);
    case 'd': return now - days(count);
    default: return std::nullopt;
    }
}

const JournalRecord* setUpWithOtherRole(const std::vector<JournalRecord>& records, std::string_view serial,
                                        std::string_view role, system_clock::time_point now, hours window)
{
    if (serial.empty())
        return nullptr;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->serial != serial)
            continue;
        // Records are oldest first, so once one of this serial is older than the window, none
        // before it can be newer.
        if (it->when < now - window)
            return nullptr;
        // Only a unit that took the batch was set up; a write it refused set up nothing.
        if (it->verdict.outcome == Outcome::NotTaken)
            continue;
        const auto mode = it->settings.find("device_mode");
        if (mode == it->settings.end() || !mode->is_string())
            continue;
        // The newest taken record that names a role decides: if it has the same role, any older
        // record with another role is hidden.
        return mode->get_ref<const std::string&>() != role ? &*it : nullptr;
    }
    return nullptr;
}

const JournalRecord* setUpWithFile(const std::vector<JournalRecord>& records, std::string_view serial,
                                   std::string_view digest, system_clock::time_point now, hours window)
{
    if (serial.empty() || digest.empty())
        return nullptr;
    for (auto it = records.rbegin(); it != records.rend() && it->when >= now - window; ++it)
        if (it->serial == serial && it->settingsFile == digest && it->verdict.outcome != Outcome::NotTaken)
            return &*it;
    return nullptr;
}

} // namespace kavlo
