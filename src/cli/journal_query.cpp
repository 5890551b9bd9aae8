#include "cli/journal_query.h"

#include "cli/wording.h"
#include "platform/journal_file.h"

namespace kavlo::cli {

std::vector<JournalRecord> journalRecords(CommandContext& ctx, std::chrono::system_clock::time_point now)
{
    JournalFilter filter;
    if (const auto since = ctx.args.value(kSinceOption.name)) {
        filter.since = parseSince(*since, now, utcOffsetAt(now));
        if (!filter.since)
            throw usageError("--since takes a day (2026-12-14) or a duration (8h, 30m, 2d), not " + printable(*since));
    }
    filter.serial = ctx.args.value(kJournalSerialOption.name);
    if (!ctx.env.journal)
        throw Failure(kExitUsage, "there is no state folder for the journal (HOME is not set)");
    std::string error;
    const JournalReading reading = readJournal(*ctx.env.journal, &error);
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

} // namespace kavlo::cli
