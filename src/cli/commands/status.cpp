// `status`: the link states and the filter timer.
#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kWatchOption{"--watch", "", "", "a line each second until interrupted"};
constexpr OptionSpec kOptions[] = {kWatchOption, kJsonOption, kUnitOption, kSerialOption, kQuietOption};

// One line of status; false when the unit left a value out.
bool printStatus(CommandContext& ctx, Conversation& talk)
{
    Json status = statusOf(talk.reported);
    // whole stays true only if every status key has a value. With --json the printed line still
    // carries the nulls.
    bool whole = true;
    for (const auto& [key, value] : status.items())
        whole = whole && !value.is_null();
    if (ctx.args.has(kJsonOption.name)) {
        Json line = {{"unit", talk.number()}};
        line.update(status);
        // dump(-1) puts the whole object on one line, so --watch prints one JSON object per line.
        ctx.print(line.dump(-1, ' ', false, Json::error_handler_t::replace));
        return whole;
    }
    const int language = ctx.language();
    const auto link = [&](const char* key, int connected, int disconnected) {
        const Json& state = status[key];
        // A state other than "connected" shows the disconnected caption, and a missing state shows
        // "unknown".
        return state.is_null() ? std::string("unknown") : trimmedCaption(state == "connected" ? connected : disconnected, language);
    };
    const Json& filter = status["filter_timer"];
    ctx.print(link("wifi_link_state", 270, 280) + '\t' + link("master_link_state", 290, 300) + '\t' +
              trimmedCaption(110, language) + ": " +
              (filter.is_null() ? std::string("unknown") : filterTimerText(filter.get<std::uint32_t>(), language)));
    return whole;
}

// Without --watch, an incomplete status ends with kExitNoUnit after its line has been printed.
// With --watch, incomplete lines are printed as they come and the loop never returns; it ends only
// through a Failure.
int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    talk.choose(ctx.args);
    talk.poll();
    const bool whole = printStatus(ctx, talk);
    if (!ctx.args.has(kWatchOption.name)) {
        if (!whole)
            throw Failure(kExitNoUnit, "unit " + std::to_string(talk.number()) + " did not report every value");
        return kExitOk;
    }
    try {
        for (;;) {
            // pause keeps the loop running and checks for a stop, so an interrupt surfaces here as
            // a Failure with status 128+N.
            talk.pause(ctx.env.watchInterval);
            talk.poll();
            printStatus(ctx, talk);
        }
    } catch (const Failure& failure) {
        // Interrupting is how a watch ends: its status says so, without a message.
        if (failure.status() > 128)
            throw Failure(failure.status(), "");
        throw;
    }
}

} // namespace

extern const CommandSpec kStatusCommand{
    .name = "status",
    .summary = "prints the link states and the filter timer",
    .description = "Prints the Wi-Fi and master link states and the filter timer; \"unknown\" for a value the\n"
                   "unit did not report, and then the exit status is 3. With --watch a line each second\n"
                   "until interrupted (Ctrl+C), which ends it with 130.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
