// `reset-filter`: the filter timer starts again after a filter change.
#include "cli/command.h"
#include "cli/conversation.h"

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
    if (statusOf(talk.reported)["filter_timer"].is_null())
        throw Failure(kExitNoUnit, "unit " + std::to_string(talk.number()) + " did not report its filter timer after the reset");
    ctx.report("Reset the filter timer of unit " + std::to_string(talk.number()));
    return kExitOk;
}

} // namespace

extern const CommandSpec kResetFilterCommand{
    .name = "reset-filter",
    .summary = "resets the filter timer",
    .description = "Resets the filter timer after a filter change, and reads the timer back.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
