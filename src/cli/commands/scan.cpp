// `scan`: the Wi-Fi networks the unit's module finds.
#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/wording.h"
#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"

#include <array>

namespace kavlo::cli {
namespace {

// --json changes the output from one name per line, printed as each network arrives, to a single
// JSON array printed after the search ends.
constexpr OptionSpec kOptions[] = {kJsonOption, kUnitOption, kSerialOption, kQuietOption};

// The module's security numbers in the words of wifi_security, and WEP, which it lists too.
constexpr std::array<const char*, 5> kSecurityWords{"open", "wep", "wpa_psk", "wpa2_psk", "wpa_wpa2_psk"};

// A value the module did not report becomes JSON null rather than being left out, so every --json
// entry has the same four keys.
Json optionalNumber(const std::optional<int>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    talk.choose(ctx.args);
    const bool json = ctx.args.has(kJsonOption.name);
    // The progress text stands on the terminal's line only while nothing else does.
    const bool progress = ctx.env.terminal && !ctx.quiet();
    // Tracks whether the waiting text is on the line now, so clearProgress erases it at most once
    // and never erases text that is not there.
    bool progressShown = false;
    const std::string waiting(text(560, ctx.language()));
    const auto clearProgress = [&] {
        if (progressShown)
            ctx.env.err << clearing(waiting) << std::flush;
        progressShown = false;
    };
    if (progress) {
        ctx.env.err << waiting << std::flush;
        progressShown = true;
    }
    Json found = Json::array();
    // Called for each network while search() runs. With --json the entries are only collected.
    // Otherwise each name is printed at once, after the waiting text is cleared, so the two never
    // share a line.
    talk.onNetwork = [&](const ScannedNetwork& network) {
        if (json) {
            // A missing security number, or one outside 0..4, gives null. For example, 3 maps to
            // "wpa2_psk" and 7 maps to null.
            const bool known = network.security && *network.security >= 0 &&
                               *network.security < static_cast<int>(kSecurityWords.size());
            found.push_back({{"name", displayText(network.name)},
                             {"security", known ? Json(kSecurityWords[static_cast<std::size_t>(*network.security)]) : Json(nullptr)},
                             {"signal_strength", optionalNumber(network.signalStrength)},
                             {"channel", optionalNumber(network.channel)}});
            return;
        }
        clearProgress();
        ctx.print(printable(displayText(network.name)));
    };
    talk.onNothingFound = [&] {
        clearProgress();
        ctx.note(text(kMessageNoNetworkFound, ctx.language()));
    };
    // If the search fails, the waiting text is still cleared before the failure goes on, so its
    // message starts on a clean line.
    try {
        talk.search();
    } catch (...) {
        clearProgress();
        throw;
    }
    clearProgress();
    // With --json the array is printed even when nothing was found, as []. Invalid UTF-8 in a name
    // is replaced instead of making dump throw.
    if (json)
        ctx.print(found.dump(2, ' ', false, Json::error_handler_t::replace));
    return kExitOk;
}

} // namespace

extern const CommandSpec kScanCommand{
    .name = "scan",
    .summary = "lists the Wi-Fi networks the unit finds",
    .description = "Has the unit's Wi-Fi module search for networks and lists their names, one a line; with\n"
                   "--json also the security, the signal strength (dBm) and the channel, where the module\n"
                   "reports them. The module is switched back on and out of pass-through at the end, also\n"
                   "when the command is interrupted.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
