// `reset-filter`: the filter timer starts again after a filter change.
#include "cli/command.h"
#include "cli/conversation.h"
#include "core/settings/operations.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kOptions[] = {kUnitOption, kSerialOption, kQuietOption};

int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    talk.choose(ctx.args);
    ctx.stopIfAsked();
    talk.markChanging();
    talk.session().resetFilterTimer();
    talk.settle();
    // The reset has no answer of its own: the unit's next report of its timer is the proof.
    talk.poll();
    const Json timer = statusOf(talk.reported)["filter_timer"];
    const std::string unit = "unit " + std::to_string(talk.number());
    if (timer.is_null())
        throw Failure(kExitNoUnit, unit + " did not report its filter timer after the reset");
    if (!filterTimerWasReset(timer.get<std::uint32_t>())) {
        ctx.differing.push_back("filter_timer");
        throw Failure(kExitDifferent, "the reset was sent, but the filter timer of " + unit +
                                          " did not go back to zero: it counts " + timer.dump() + " s");
    }
    ctx.report("Reset the filter timer of unit " + std::to_string(talk.number()));
    return kExitOk;
}

} // namespace

extern const CommandSpec kResetFilterCommand{
    .name = "reset-filter",
    .summary = "resets the filter timer",
    .description = "Resets the filter timer after a filter change, and reads it back to see that it went back to zero.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
