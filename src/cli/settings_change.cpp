/*
 * Turns `apply` and `set` requests into writes to one unit. Options are checked first. With
 * --wait, a newly plugged unit is awaited and checked against the journal. The unit is then read,
 * and the file's settings and the overrides are laid over its values. Both batches are run into a
 * RecordingSink on a copy of the session record, and the sent reports are decoded back into the
 * values the unit should end up with. An override that would not reach the unit is refused before
 * anything is sent. Dry runs stop there; otherwise the real batches are sent, the unit is read
 * again and every wanted value is compared.
 */
#include "cli/settings_change.h"

#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/journal_query.h"
#include "cli/wording.h"
#include "core/device/frames.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/settings/form_mapping.h"
#include "core/settings/operations.h"
#include "core/settings/parameter_sink.h"

#include <charconv>
#include <chrono>

namespace kavlo::cli {
namespace {

// Keeps what an apply would send, in order.
class RecordingSink final : public ParameterSink {
public:
    // Each report is kept as its code and an owned copy of the payload, since the view passed in
    // may not outlive the call.
    void send(std::uint8_t code, std::string_view payload) override { sent.emplace_back(code, std::string(payload)); }
    // Nothing is timed in a rehearsal, so pauses between writes are dropped.
    void pause(std::chrono::milliseconds) override {}
    std::vector<std::pair<std::uint8_t, std::string>> sent;
};

constexpr std::string_view kHidden = "(hidden)";

// `key: old → new` for every value that differs; secrets as kHidden unless they are to be shown.
std::vector<std::string> differences(const Json& before, const Json& after, bool showSecrets)
{
    // Only keys of after are walked: a key present only in before is never listed. A key missing
    // from before shows as "unknown", for example `name: unknown → x`.
    std::vector<std::string> lines;
    for (const auto& [key, value] : after.items()) {
        const auto old = before.find(key);
        if (old != before.end() && *old == value)
            continue;
        const bool hide = isSecretKey(key) && !showSecrets;
        const std::string from = old == before.end() ? "unknown" : hide ? std::string(kHidden) : settingWord(*old);
        lines.push_back(key + ": " + from + " → " + (hide ? std::string(kHidden) : settingWord(value)));
    }
    return lines;
}

} // namespace

Json overridesFrom(const std::vector<std::string>& assignments, int language)
{
    Json overrides = Json::object();
    for (const std::string& assignment : assignments) {
        // Checked here so that a word without `=` is a usage error; setFromText would return the
        // same problem as a refusal.
        if (assignment.find('=') == std::string::npos)
            throw usageError("expected KEY=VALUE, not " + printable(assignment));
        if (auto error = setFromText(overrides, assignment, language))
            throw Failure(kExitRefused, *error);
    }
    return overrides;
}

int applyChange(CommandContext& ctx, const SettingsChange& change)
{
    Conversation& talk = ctx.talk();
    std::optional<int> index;
    const bool wait = ctx.args.has("--wait");
    std::chrono::milliseconds waitLimit = ctx.env.waitLimit;
    if (const auto timeout = ctx.args.value("--timeout")) {
        if (!wait)
            throw usageError("--timeout belongs to --wait");
        int seconds = 0;
        // The whole text must be digits, so "10" gives 10 s, while "10s" stops parsing early and
        // "0" is below 1; both are usage errors.
        const auto [end, error] = std::from_chars(timeout->data(), timeout->data() + timeout->size(), seconds);
        if (error != std::errc() || end != timeout->data() + timeout->size() || seconds < 1)
            throw usageError("--timeout takes whole seconds, 1 or more, not " + printable(*timeout));
        waitLimit = std::chrono::seconds(seconds);
    }
    if (ctx.args.has(kAgainOption.name) && !wait)
        throw usageError("--again belongs to --wait");
    if (wait) {
        ctx.note("Waiting for a unit to be plugged in...");
        // An empty result means no new unit appeared before waitLimit ran out.
        index = talk.waitForNewUnit(waitLimit);
        if (!index)
            throw Failure(kExitNoUnit, "no new unit was plugged in within " +
                                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waitLimit).count()) +
                                           " s");
    }
    // With --wait, the index of the new unit is used; otherwise choose picks the unit from the
    // command line.
    talk.choose(ctx.args, index);
    if (wait) {
        std::string found = "Found unit " + std::to_string(talk.number());
        if (const std::string serial = displayText(talk.reported.bytes(ParamSerialNumber)); !serial.empty())
            found += " (" + trimmedCaption(420, ctx.language()) + ' ' + printable(serial) + ')';
        ctx.note(found);
        // An override's role wins over the file's. A role that is not a string becomes empty,
        // which skips the other-role check.
        const Json role = change.overrides.contains("device_mode") ? change.overrides["device_mode"]
                          : change.file ? change.file->settings.value("device_mode", Json()) : Json();
        checkReplug(ctx, displayText(talk.reported.bytes(ParamSerialNumber)), role.is_string() ? role.get<std::string>() : "",
                    ctx.args.has(kAgainOption.name));
    }
    if (change.file && change.file->model != talk.model())
        throw Failure(kExitRefused, "the file is for a " + std::string(modelName(change.file->model)) + ", unit " +
                                        std::to_string(talk.number()) + " is a " +
                                        std::string(modelName(talk.model())));
    // Read before the values are merged, so before holds what the unit reports now.
    talk.read();

    const Json before = settingsOf(talk.reported);
    // Layered in order: the unit's values, then the file's settings, then the overrides, each
    // later one replacing earlier keys.
    Json settings = before;
    if (change.file)
        settings.update(change.file->settings);
    settings.update(change.overrides);
    const SettingValues form = formOf(settings, talk.reported);

    // The window's checks, on a copy: nothing is sent unless both batches pass.
    SettingsRecord record = talk.session().record();
    RecordingSink sink;
    // Both batches run before the loop starts, because the list is built first. Both therefore
    // write into sink, and the first stop found is the refusal.
    for (const SettingStop stop : {applyWifiSettings(record, form, sink), applyFanSettings(record, form, sink)})
        if (stop)
            throw Failure(kExitRefused, stopText(stop, ctx.language()));
    // What the unit will hold: each report sent taken as if the unit had sent it back.
    SettingsRecord expectedRecord = talk.session().record();
    SettingValues expected = talk.reported;
    for (const auto& [code, payload] : sink.sent) {
        // Rebuilds the report as the unit would send it: code, payload length, payload. A code
        // 0x10 with payload "abc" gives {0x10, 3, 'a', 'b', 'c'}.
        std::vector<std::uint8_t> data{code, static_cast<std::uint8_t>(payload.size())};
        data.insert(data.end(), payload.begin(), payload.end());
        // Reports that do not decode leave expected unchanged.
        if (const auto report = decodeReport(data))
            takeReport(expectedRecord, expected, *report);
    }
    const Json wanted = settingsOf(expected);
    // A value given on the command line that the unit's role and connection type do not write
    // would be reported applied while the unit kept its own: refused before anything is sent.
    for (const auto& [key, value] : change.overrides.items()) {
        const auto sent = wanted.find(key);
        // An override passes only when the decoded result holds exactly the value asked for.
        if (sent != wanted.end() && *sent == value)
            continue;
        std::string kept;
        // A secret's kept value is never shown.
        if (sent != wanted.end() && !isSecretKey(key))
            kept = " (it keeps " + settingWord(*sent) + ")";
        throw Failure(kExitRefused, key + ": unit " + std::to_string(talk.number()) +
                                        " does not take this setting in its role and connection type" + kept);
    }

    const bool showSecrets = ctx.args.has(kShowSecretsOption.name);
    if (ctx.args.has(kDryRunOption.name)) {
        // Compares with wanted, not with settings, so only what the unit would really receive is
        // listed.
        const auto changes = differences(before, wanted, showSecrets);
        for (const std::string& line : changes)
            ctx.print(line);
        if (changes.empty())
            ctx.note("Nothing would change on unit " + std::to_string(talk.number()));
        // Each sent report is split into frames of the unit's output report length and printed in
        // hex.
        if (ctx.args.has(kHexOption.name))
            for (const auto& [code, payload] : sink.sent)
                for (const auto& report : buildFrames(code, payload, talk.outputReportLength()))
                    ctx.print(hexLine(report));
        return kExitOk;
    }

    // The last point at which a stop request ends the command before the unit is written.
    ctx.stopIfAsked();
    talk.markChanging();
    talk.session().applyWifi(form);
    talk.session().applyFan(form);
    talk.settle();
    // Read again after settling, so found reflects what the unit now holds.
    talk.read();

    const Json found = settingsOf(talk.reported);
    int different = 0;
    for (const auto& [key, value] : wanted.items()) {
        const auto now = found.find(key);
        if (now != found.end() && *now == value)
            continue;
        ++different;
        // Each mismatching key is recorded in ctx.differing as well as printed; a secret's values
        // are never printed.
        ctx.differing.push_back(key);
        if (isSecretKey(key))
            ctx.env.err << key << ": the unit holds another value than was applied\n";
        else
            ctx.env.err << key << ": applied " << settingWord(value) << ", the unit has "
                        << (now == found.end() ? std::string("no value") : settingWord(*now)) << '\n';
    }
    // A unit that took some values but not others ends with kExitDifferent, not success.
    if (different > 0)
        return kExitDifferent;
    std::string done = "Applied to unit " + std::to_string(talk.number());
    // The serial is taken from the status read after applying; an empty or non-string one is left
    // out.
    if (const Json serial = statusOf(talk.reported)["serial_number"]; serial.is_string() && !serial.get<std::string>().empty())
        done += " (" + trimmedCaption(420, ctx.language()) + ' ' + printable(serial.get<std::string>()) + ')';
    ctx.report(done);
    return kExitOk;
}

} // namespace kavlo::cli
