// `apply`: a settings file, with overrides, onto a unit.
#include "cli/command.h"
#include "cli/settings_change.h"
#include "cli/wording.h"
#include "core/journal/journal_record.h"

namespace kavlo::cli {
namespace {

// The last two fields make --set complete as key assignments, which also lists the keys in the
// help, and make it repeatable, so ctx.args.all returns every occurrence in order.
constexpr OptionSpec kSetOption{"--set", "", "KEY=VALUE", "overrides one setting of the file (may be repeated)",
                                Completion::Assignments, true};
constexpr OptionSpec kWaitOption{"--wait", "", "", "waits for the next unit plugged in and says which it found"};
constexpr OptionSpec kTimeoutOption{"--timeout", "", "SECONDS", "with --wait: gives up after this long (exit status 3)"};
// The order of this array is the order of the options in the synopsis and in the help.
constexpr OptionSpec kOptions[] = {kSetOption,  kDryRunOption, kHexOption,         kWaitOption,  kTimeoutOption,
                                   kAgainOption, kUnitOption, kSerialOption, kShowSecretsOption, kQuietOption};

int run(CommandContext& ctx)
{
    // The spec asks for exactly one operand, FILE, where `-` names standard input.
    const std::string& path = ctx.args.operands.front();
    // The file and every override are checked before any unit is looked at.
    const std::string text = readSettingsText(path, ctx.env.in);
    // A signal while standard input was read ends the command here.
    ctx.stopIfAsked();
    std::string error;
    int status = kExitUsage;
    SettingsChange change;
    // status starts as kExitUsage, and parseSettingsFile can replace it through the pointer; it
    // becomes the exit status when the file is refused.
    change.file = parseSettingsFile(text, error, &status, ctx.language());
    if (!change.file)
        throw Failure(status, (path == "-" ? std::string("standard input") : printable(path)) + ": " + error);
    // Overrides are taken in the order they appear on the command line.
    change.overrides = overridesFrom(ctx.args.all(kSetOption.name), ctx.language());
    // The digest is taken from the text exactly as read, before any override, and kept on the
    // context.
    ctx.settingsFileDigest = fileDigest(text);
    return applyChange(ctx, change);
}

} // namespace

// This defines the const object that command_table.cpp declares extern; the extern keyword gives
// it external linkage, which namespace-scope const objects would otherwise lack.
extern const CommandSpec kApplyCommand{
    .name = "apply",
    .operands = "FILE",
    .operandCompletion = Completion::Files,
    .minOperands = 1,
    .maxOperands = 1,
    .summary = "applies a settings file to a unit",
    .description = "Applies a settings file (FILE `-`: standard input), with KEY=VALUE overrides, through\n"
                   "the window's checks and its Wi-Fi and Fan batches, then reads the unit back and compares\n"
                   "every applied value. A key the file leaves out keeps the unit's value.\n"
                   "With --wait the unit is the next one plugged in: one that comes after the last unit was\n"
                   "pulled, or one whose serial number was not there when the wait began, whatever device\n"
                   "node the system gives it. A unit the journal shows as set up within the last 12 hours\n"
                   "with another role than the file's is refused (exit status 4) unless --again is given.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
