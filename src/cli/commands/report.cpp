// `report`: the commissioning report an installer hands over.
#include "cli/command.h"
#include "cli/journal_query.h"
#include "cli/wording.h"
#include "core/journal/commissioning_report.h"
#include "platform/journal_file.h"
#include "platform/small_file.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kTitleOption{"--title", "", "TEXT", "the report's title"};
constexpr OptionSpec kOptions[] = {kSinceOption, kJournalSerialOption, kTitleOption, kQuietOption};

int run(CommandContext& ctx)
{
    const std::string& path = ctx.args.operands.front();
    const auto now = std::chrono::system_clock::now();
    const std::vector<JournalRecord> records = journalRecords(ctx, now);
    ReportOptions options;
    options.title = ctx.args.value(kTitleOption.name).value_or("");
    // By default the span is open at the start and ends now; --since sets the start.
    options.span = {std::nullopt, now};
    if (ctx.args.has(kSinceOption.name))
        options.span.from = parseSince(*ctx.args.value(kSinceOption.name), now, utcOffsetAt(now));
    options.language = ctx.language();
    options.utcOffset = utcOffsetAt(now);
    // The size check keeps a path that is only ".csv" as HTML, while "a.csv" gives CSV; `-` never
    // ends in .csv, so standard output always gets HTML.
    const bool csv = path.size() > 4 && path.ends_with(".csv");
    const std::string contents = csv ? reportCsv(records, options) : reportHtml(records, options);
    // Standard output is flushed, and no line reports the write.
    if (path == "-") {
        ctx.env.out << contents << std::flush;
        return kExitOk;
    }
    std::error_code error;
    // A path that exists as something other than a regular file gets its own message, and any
    // other failure shows the system error's text; both end with kExitUsage.
    switch (writeWholeFile(path, contents, {}, &error)) {
    case WriteOutcome::Written: break;
    case WriteOutcome::NotRegularFile: throw Failure(kExitUsage, printable(path) + ": not a regular file");
    default: throw Failure(kExitUsage, printable(path) + ": " + error.message());
    }
    // The count is the number of units that have records, taken from lastRecordOfEachUnit, and not
    // the number of records: "Wrote the report of 1 unit to r.html".
    const std::size_t units = lastRecordOfEachUnit(records).size();
    ctx.report("Wrote the report of " + std::to_string(units) + (units == 1 ? " unit to " : " units to ") + printable(path));
    return kExitOk;
}

} // namespace

// This defines the const object that command_table.cpp declares extern, giving it external
// linkage.
extern const CommandSpec kReportCommand{
    .name = "report",
    .operands = "FILE",
    .operandCompletion = Completion::Files,
    .minOperands = 1,
    .maxOperands = 1,
    .summary = "writes a commissioning report from the journal",
    .description = "Writes a commissioning report for the customer from the journal, in the user's\n"
                   "language: a table with one row for each unit set up in the span (serial number, model,\n"
                   "role, slave number, connection, network, channel, addresses, fan settings, when it was\n"
                   "last written, the verdict, the last link states), then each unit's settings after its\n"
                   "last write. The password is never in it. FILE is one HTML page with nothing from\n"
                   "elsewhere, printed on A4; FILE ending in .csv is the table alone as CSV (UTF-8 with a\n"
                   "byte order mark); FILE `-` writes the HTML to standard output.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
