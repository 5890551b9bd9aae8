// `restore-defaults`: the unit's factory settings.
#include "cli/command.h"
#include "cli/conversation.h"

#include <istream>

namespace kavlo::cli {
namespace {

constexpr OptionSpec kYesOption{"--yes", "-y", "", "does not ask"};
constexpr OptionSpec kOptions[] = {kYesOption, kUnitOption, kSerialOption, kQuietOption};

int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    talk.choose(ctx.args);
    if (!ctx.args.has(kYesOption.name)) {
        ctx.env.err << "Restore the factory settings of unit " << talk.number() << "? [y/N] " << std::flush;
        std::string answer;
        std::getline(ctx.env.in, answer);
        // A signal while the question waits ends the command here, with nothing sent.
        ctx.stopIfAsked();
        if (answer != "y" && answer != "Y" && answer != "yes")
            throw Failure(kExitRefused, "Nothing was changed.");
    }
    ctx.stopIfAsked();
    talk.markChanging();
    // The restore ends with the whole read chain, which must come back whole.
    talk.read([&talk] { talk.session().restoreDefaults(); });
    ctx.report("Restored the factory settings of unit " + std::to_string(talk.number()));
    return kExitOk;
}

} // namespace

extern const CommandSpec kRestoreDefaultsCommand{
    .name = "restore-defaults",
    .summary = "restores the unit's factory settings",
    .description = "Restores the unit's factory settings, after asking, and reads them back.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
