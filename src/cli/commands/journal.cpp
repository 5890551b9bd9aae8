// `journal`: what was written to which unit, when, and whether it held.
#include "cli/command.h"
#include "cli/journal_query.h"
#include "cli/unit_settings.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"
#include "core/journal/commissioning_report.h"
#include "platform/journal_file.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kOptions[] = {kSinceOption, kJournalSerialOption, kJsonOption, kQuietOption};

std::string captionOf(std::string_view key, int language)
{
    // A known setting uses its caption, and a secret key uses the password caption instead.
    // filter_timer has its own message, and any other key is shown as it stands.
    if (const SettingRow* row = findSetting(key))
        return trimmedCaption(isSecretKey(key) ? passwordCaptionId(false, false) : row->captionId, language);
    return key == "filter_timer" ? trimmedCaption(kMessageFilterTimerName, language) : std::string(key);
}

void printRecord(CommandContext& ctx, const JournalRecord& record)
{
    const int language = ctx.language();
    // Uses the local time stored in the record when there is one, otherwise the UTC time; a record
    // without a serial shows "?", and the model and node follow in parentheses.
    std::string head = (record.localTime.empty() ? utcText(record.when) : record.localTime) + "  " +
                       std::string(operationKey(record.operation)) + "  " + trimmedCaption(420, language) + ' ' +
                       printable(record.serial.empty() ? "?" : record.serial) + " (" + record.model;
    if (!record.node.empty())
        head += ", " + printable(record.node);
    ctx.print(head + ')');
    // The second line tells whether the change came from the window or from a command, and then
    // shows that command line.
    ctx.print("  " + (record.face == JournalFace::Window ? std::string("window") : "command: " + printable(record.commandLine)));
    for (const Json& change : record.changes) {
        const std::string key = change.value("key", "");
        const std::string line = "  " + captionOf(key, language) + " [" + key + "]: ";
        // A change that holds "changed" shows only that word. Any other change shows old → new,
        // and a missing side is passed to settingWord as a null JSON value.
        if (change.contains("changed"))
            ctx.print(line + "changed");
        else
            ctx.print(line + settingWord(change.value("old", Json())) + " → " + settingWord(change.value("new", Json())));
    }
    std::string verdict = "  result: " + std::string(outcomeKey(record.verdict.outcome));
    // The differing keys follow the outcome, the first after a blank and the rest after commas, as
    // in "result: OUTCOME a, b".
    for (std::size_t i = 0; i < record.verdict.differing.size(); ++i)
        verdict += (i ? ", " : " ") + record.verdict.differing[i];
    if (!record.verdict.signal.empty())
        verdict += " (" + record.verdict.signal + ')';
    if (record.verdict.exitStatus)
        verdict += ", exit status " + std::to_string(*record.verdict.exitStatus);
    ctx.print(verdict);
    // Each tuple holds a link key, its caption id, and the caption ids for connected and for any
    // other state. A missing or non-string state prints "unknown", and any string but "connected"
    // takes the second id.
    for (const auto& [key, caption, up, down] : {std::tuple{"wifi_link_state", 90, 270, 280},
                                                 std::tuple{"master_link_state", 30, 290, 300}}) {
        const auto state = record.links.find(key);
        ctx.print("  " + trimmedCaption(caption, language) + " [" + key + "]: " +
                  (state == record.links.end() || !state->is_string()
                       ? std::string("unknown")
                       : trimmedCaption(*state == "connected" ? up : down, language)));
    }
}

int run(CommandContext& ctx)
{
    const std::vector<JournalRecord> records = journalRecords(ctx, std::chrono::system_clock::now());
    if (ctx.args.has(kJsonOption.name)) {
        Json all = Json::array();
        for (const JournalRecord& record : records)
            all.push_back(recordJson(record));
        // With error_handler_t::replace, bytes that are not valid UTF-8 are replaced instead of
        // making dump throw.
        ctx.print(all.dump(2, ' ', false, Json::error_handler_t::replace));
        return kExitOk;
    }
    for (const JournalRecord& record : records)
        printRecord(ctx, record);
    // An empty journal is not an error: a note is written and the status stays kExitOk, while
    // --json has already printed an empty array.
    if (records.empty())
        ctx.note("No records.");
    return kExitOk;
}

} // namespace

// This defines the const object that command_table.cpp declares extern, giving it external
// linkage.
extern const CommandSpec kJournalCommand{
    .name = "journal",
    .summary = "prints what was written to which unit, and whether it held",
    .description = "Prints the journal of changes made to units by the window and the commands, newest\n"
                   "last: when, which unit, each setting changed (the password only as changed), the\n"
                   "verdict and the link states of the first status poll after it. The journal is\n"
                   "journal.jsonl in the state folder ($XDG_STATE_HOME/kavlo-rx4, by default\n"
                   "~/.local/state/kavlo-rx4; %LOCALAPPDATA%\\kavlo-rx4 on Windows), one JSON record a\n"
                   "line; a damaged line is skipped with a warning.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
