// `show`: the unit's whole configuration and its status.
#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/settings_file.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"


namespace kavlo::cli {
namespace {

constexpr OptionSpec kOptions[] = {kUnitOption, kSerialOption, kJsonOption, kShowSecretsOption, kQuietOption};

// The status values the unit did not report.
std::vector<std::string> unanswered(const Json& status)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : status.items())
        if (value.is_null())
            keys.push_back(key);
    return keys;
}

// A full read followed by a poll leaves both settings and status in reported. Status values that
// did not come are only turned into a failure after everything has been printed.
int run(CommandContext& ctx)
{
    Conversation& talk = ctx.talk();
    talk.choose(ctx.args);
    talk.read();
    talk.poll();
    Json settings = settingsOf(talk.reported);
    const Json status = statusOf(talk.reported);
    const bool secrets = ctx.args.has(kShowSecretsOption.name);
    const int language = ctx.language();
    // Secret keys are erased from this copy only. The text listing below walks the full settings
    // again, so each hidden key still gets a line saying it is hidden.
    if (!secrets)
        for (auto it = settings.begin(); it != settings.end();)
            it = isSecretKey(it.key()) ? settings.erase(it) : std::next(it);

    // The status object starts with the unit's number and then takes every status key, with null
    // for a value the unit did not report.
    if (ctx.args.has(kJsonOption.name)) {
        Json whole = settingsFileJson(talk.model(), settings);
        Json unitStatus = Json::object();
        unitStatus["unit"] = talk.number();
        unitStatus.update(status);
        whole["status"] = unitStatus;
        ctx.print(whole.dump(2, ' ', false, Json::error_handler_t::replace));
    } else {
        const auto line = [&ctx](const std::string& caption, std::string_view key, const std::string& value) {
            ctx.print(caption + " [" + std::string(key) + "]: " + value);
        };
        const Json serial = status["serial_number"];
        line(trimmedCaption(420, language), "serial_number", settingWord(serial));
        line(listEntry(talk.number()), "model", std::string(modelName(talk.model())));
        // A unit that reports no device_mode counts as master. Together with the connection type,
        // this picks the caption shown for the password line.
        const bool master = settings.value("device_mode", "master") == "master";
        const bool withoutRouter = settings.value("connection_type", "") == "without_router";
        // The window has no caption of the slave's IP mode of its own: its list sits beside the
        // slave address under that caption, so the line names the address and the list's choices.
        const std::string ipModeCaption = trimmedCaption(230, language) + " (" + trimmedCaption(250, language) +
                                          " / " + trimmedCaption(260, language) + ")";
        const Json every = settingsOf(talk.reported);
        for (const auto& [key, value] : every.items()) {
            // The caption comes from one of three sources: slave_ip_mode gets the combined
            // caption, a secret key gets the password caption for this role and connection, and
            // any other key gets its own setting's caption.
            const std::string caption = key == "slave_ip_mode" ? ipModeCaption
                                        : isSecretKey(key)
                                            ? trimmedCaption(passwordCaptionId(master, withoutRouter), language)
                                            : trimmedCaption(findSetting(key)->captionId, language);
            line(caption, key, settings.contains(key) ? settingWord(value) : "(hidden; --show-secrets shows it)");
        }
        // Any state other than "connected" shows the disconnected caption, not only
        // "disconnected", and a null state shows "unknown".
        const auto link = [&](const char* key, int caption, int connected, int disconnected) {
            const Json& state = status[key];
            line(trimmedCaption(caption, language), key,
                 state.is_null() ? "unknown" : trimmedCaption(state == "connected" ? connected : disconnected, language));
        };
        link("wifi_link_state", 90, 270, 280);
        link("master_link_state", 30, 290, 300);
        const Json& filter = status["filter_timer"];
        line(trimmedCaption(110, language), "filter_timer",
             filter.is_null() ? "unknown" : filterTimerText(filter.get<std::uint32_t>(), language));
    }
    // Only the first unreported status key is named, and the command ends with kExitNoUnit even
    // though its output is already complete.
    if (const auto missing = unanswered(status); !missing.empty())
        throw Failure(kExitNoUnit, "unit " + std::to_string(talk.number()) + " did not report " + missing.front());
    return kExitOk;
}

} // namespace

extern const CommandSpec kShowCommand{
    .name = "show",
    .summary = "prints the unit's whole configuration and its status",
    .description = "Reads the unit's whole configuration and its status and prints them: a line for each\n"
                   "setting, its caption in the window, its key and its value as `set` takes it. The\n"
                   "Wi-Fi password is left out unless --show-secrets is given. With --json the same as a\n"
                   "settings file with the status beside it, which `apply -` takes back.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
