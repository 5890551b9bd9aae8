// `set`: settings changed on top of the unit's current ones.
#include "cli/command.h"
#include "cli/settings_change.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kOptions[] = {kDryRunOption, kHexOption, kUnitOption, kSerialOption, kShowSecretsOption, kQuietOption};

// The change holds only the KEY=VALUE operands, parsed in the user's language. Reading, checking,
// writing and reading back are all left to applyChange.
int run(CommandContext& ctx)
{
    SettingsChange change;
    change.overrides = overridesFrom(ctx.args.operands, ctx.language());
    return applyChange(ctx, change);
}

} // namespace

// minOperands 1 makes a bare `set` with no assignment a wrong command line, and SIZE_MAX puts no
// upper bound on the number of assignments.
extern const CommandSpec kSetCommand{
    .name = "set",
    .operands = "KEY=VALUE...",
    .operandCompletion = Completion::Assignments,
    .minOperands = 1,
    .maxOperands = SIZE_MAX,
    .summary = "changes settings on top of the unit's current ones",
    .description = "Changes settings on top of the unit's current ones, as apply does.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
