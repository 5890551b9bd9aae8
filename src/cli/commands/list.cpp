// `list`: every unit found, numbered as in the window.
#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kOptions[] = {kJsonOption, kQuietOption};

int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    const std::vector<UnitEntry> units = talk.session().units();
    const bool json = ctx.args.has(kJsonOption.name);
    // With no unit and --json, an empty array is still printed so the output stays valid JSON; the
    // command then fails with kExitNoUnit.
    if (units.empty()) {
        if (json)
            ctx.print("[]");
        throw Failure(kExitNoUnit, trimmedCaption(540, ctx.language()));
    }
    Json listed = Json::array();
    std::vector<int> silent;
    bool closed = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Units are numbered from 1 in the session's order.
        const int number = static_cast<int>(i) + 1;
        // Only accessible units are selected and asked their serial; all others get an empty one.
        const std::string serial = units[i].accessible ? talk.selectAndAskSerial(static_cast<int>(i)) : std::string();
        // Each unit is given back at once: a list never keeps another program from its unit.
        talk.session().deselect();
        const bool inUse = units[i].accessible && talk.inUse();
        // An accessible unit that gave no serial and is not in use counts as silent. It still
        // appears in the list, but the command fails once the list has been printed.
        if (units[i].accessible && serial.empty() && !inUse)
            silent.push_back(number);
        closed = closed || !units[i].accessible;
        if (json) {
            listed.push_back({{"unit", number},
                              {"model", std::string(modelName(units[i].model))},
                              {"serial_number", serial.empty() ? Json(nullptr) : Json(serial)},
                              {"path", units[i].path},
                              {"accessible", units[i].accessible},
                              {"in_use", inUse}});
        } else {
            // The columns are separated by tabs: number, model, serial, path and state. For a
            // silent unit the serial column shows "unknown"; for a unit that is not accessible or
            // is in use it shows "-".
            ctx.print(listEntry(number) + '\t' + std::string(modelName(units[i].model)) + '\t' +
                      (serial.empty() ? units[i].accessible && !inUse ? "unknown" : "-" : printable(serial)) + '\t' +
                      printable(units[i].path) + '\t' + (!units[i].accessible ? "no access" : inUse ? "in use" : "accessible"));
        }
    }
    if (json)
        ctx.print(listed.dump(2, ' ', false, Json::error_handler_t::replace));
    // The access hint goes to standard error once, however many units could not be opened.
    if (closed)
        ctx.env.err << text(kMessageNoAccess, ctx.language()) << '\n';
    // Only the first silent unit is named in the message.
    if (!silent.empty())
        throw Failure(kExitNoUnit, "unit " + std::to_string(silent.front()) + " did not answer when asked its serial number");
    return kExitOk;
}

} // namespace

extern const CommandSpec kListCommand{
    .name = "list",
    .summary = "lists every unit found",
    .description = "Lists every unit found, numbered as in the window, with its model, serial number, device\n"
                   "node and whether this user may open it (\"in use\" when another program drives it).\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
