/*
 * Reads the user's journal for the commands that list or report it, and checks a freshly found
 * unit against it during `apply --wait`. journalRecords turns --since and --serial into a
 * JournalFilter, reads the whole journal, prints each reading warning on standard error after the
 * program and command names, and keeps the admitted records in the order the reading gives them.
 * checkReplug reads the journal again, prints nothing of its own about it, and looks twelve hours
 * back from now. A unit set up with another role is refused unless again is given; one set up with
 * the same settings file is only noted.
 */
#include "cli/journal_query.h"

#include "cli/wording.h"
#include "core/journal/commissioning_report.h"
#include "platform/journal_file.h"

namespace kavlo::cli {

std::vector<JournalRecord> journalRecords(CommandContext& ctx, std::chrono::system_clock::time_point now)
{
    JournalFilter filter;
    if (const auto since = ctx.args.value(kSinceOption.name)) {
        // parseSince yields no value for text it cannot read as a day or a duration, and that
        // becomes the usage error below.
        filter.since = parseSince(*since, now, utcOffsetAt(now));
        if (!filter.since)
            throw usageError("--since takes a day (2026-12-14) or a duration (8h, 30m, 2d), not " + printable(*since));
    }
    filter.serial = ctx.args.value(kJournalSerialOption.name);
    // Checked only after the options, so a malformed --since is reported even when there is no
    // state folder.
    if (!ctx.env.journal)
        throw Failure(kExitUsage, "there is no state folder for the journal (HOME is not set)");
    std::string error;
    const JournalReading reading = readJournal(*ctx.env.journal, &error);
    // Only an error that stops the whole reading ends the command; damaged lines come back as
    // warnings and are printed and skipped.
    if (!error.empty())
        throw Failure(kExitUsage, error);
    for (const std::string& warning : reading.warnings)
        ctx.env.err << ctx.env.program << ' ' << ctx.definition.name << ": " << warning << '\n';
    std::vector<JournalRecord> records;
    for (const JournalRecord& record : reading.records)
        if (filter.admits(record))
            records.push_back(record);
    return records;
}

void checkReplug(CommandContext& ctx, const std::string& serial, const std::string& role, bool again)
{
    // Without a journal or a serial there is nothing to compare, and the apply goes on unchecked.
    if (!ctx.env.journal || serial.empty())
        return;
    constexpr std::chrono::hours kWindow{12};
    const auto now = std::chrono::system_clock::now();
    // A journal that cannot be read does not stop the loop; the warnings say why.
    const JournalReading reading = readJournal(*ctx.env.journal);
    // Every time shown uses the UTC offset at now, not the offset in force when the record was
    // written.
    const auto when = [now](const JournalRecord& record) { return localTimeShown(record.when, utcOffsetAt(now)); };
    // An empty role skips the other-role check. When it matches, the same-file note below is never
    // reached, even with again.
    if (const JournalRecord* other = role.empty() ? nullptr : setUpWithOtherRole(reading.records, serial, role, now, kWindow)) {
        const std::string message = "unit S/N " + printable(serial) + " was set up as " +
                                    other->settings.value("device_mode", "") + " at " + when(*other) +
                                    ", not as " + role + ": plugged back in by mistake? (--again takes it anyway)";
        if (!again)
            throw Failure(kExitRefused, message);
        ctx.note("Note: " + message);
        return;
    }
    // The digest of the settings file being applied is what marks a record as "this file".
    if (const JournalRecord* same = setUpWithFile(reading.records, serial, ctx.settingsFileDigest, now, kWindow))
        ctx.note("unit S/N " + printable(serial) + " was set up with this file at " + when(*same) + "; applying again");
}

} // namespace kavlo::cli
