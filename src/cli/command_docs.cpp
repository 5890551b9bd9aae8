#include "cli/command_docs.h"

#include "cli/command_table.h"
#include "cli/unit_settings.h"

#include <algorithm>
#include <functional>
#include <span>

namespace kavlo::cli {
namespace {

// One field of the JSON the commands print or read.
struct JsonField {
    std::string_view name;
    std::string_view type;
    std::string_view meaning;
};

// One kind of JSON: which commands print or read it, its form, and its fields.
struct JsonShape {
    std::string_view title;
    std::string_view about;
    std::span<const JsonField> fields;
};

constexpr JsonField kFileFields[] = {
    {"format", "integer", "1, the version of the format"},
    {"model", "string", "\"Calyx\" or \"Calyx DUO\": a file applies to units of its model only"},
    {"settings", "object", "the settings, by key (below); a key left out keeps the unit's value"},
    {"status", "object", "only in `show --json`: the status (below); `apply` ignores it"},
};
constexpr JsonField kStatusFields[] = {
    {"unit", "integer", "the unit's number in `list`"},
    {"serial_number", "string or null", "the unit's serial number"},
    {"wifi_link_state", "string or null", "\"connected\" or \"disconnected\": the Wi-Fi module's link"},
    {"master_link_state", "string or null", "\"connected\" or \"disconnected\": the link to the master"},
    {"filter_timer", "integer or null", "the filter timer, in seconds"},
};
constexpr JsonField kListFields[] = {
    {"unit", "integer", "the number that --unit takes"},
    {"model", "string", "\"Calyx\" or \"Calyx DUO\""},
    {"serial_number", "string or null", "null for a unit that may not be opened, is in use or did not answer"},
    {"path", "string", "the device node"},
    {"accessible", "boolean", "whether this user may open the unit"},
    {"in_use", "boolean", "whether another program drives the unit"},
};
constexpr JsonField kScanFields[] = {
    {"name", "string", "the network's name"},
    {"security", "string or null", "\"open\", \"wep\", \"wpa_psk\", \"wpa2_psk\" or \"wpa_wpa2_psk\""},
    {"signal_strength", "integer or null", "the signal strength in dBm"},
    {"channel", "integer or null", "the Wi-Fi channel"},
};

constexpr JsonShape kShapes[] = {
    {"Settings file",
     "`backup` writes it and `apply` reads it; `show --json` prints the same with the status beside the "
     "settings, so its output applies as it is. An object:",
     kFileFields},
    {"Status",
     "The `status` object of `show --json`, and each line of `status --json` (one object a line, a line "
     "each second with --watch). null stands for a value the unit did not report:",
     kStatusFields},
    {"list --json", "An array with an object for each unit:", kListFields},
    {"scan --json",
     "An array with an object for each network the module lists; null where its line leaves a value out:",
     kScanFields},
};

constexpr std::string_view kSecretsNote =
    "The Wi-Fi password is a secret: `backup` writes it, but `show` leaves it out unless --show-secrets "
    "is given. A file never sets \"********\" as a password, and no name or password holds a control "
    "character.";

std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Text for roff: backslashes and dashes as roff writes them, `code` in bold.
std::string roff(std::string_view text)
{
    std::string out = replaced(replaced(std::string(text), "\\", "\\e"), "-", "\\-");
    bool bold = false;
    for (std::size_t at = out.find('`'); at != std::string::npos; at = out.find('`', at)) {
        out.replace(at, 1, bold ? "\\fR" : "\\fB");
        bold = !bold;
    }
    return out;
}

std::string roffOption(const OptionSpec& option)
{
    std::string text = "\\fB" + roff(option.name) + "\\fR";
    if (!option.value.empty())
        text += " \\fI" + roff(option.value) + "\\fR";
    return text;
}

// The synopsis of one command as roff words, in the order synopsisWords gives them.
std::string roffSynopsis(const CommandSpec& definition)
{
    std::string line = ".SY kavlo\\-rx4\n.B " + roff(definition.name) + "\n";
    if (!definition.operands.empty())
        line += ".I " + roff(definition.operands) + (definition.operands.ends_with('.') ? "\\&" : "") + "\n";
    const auto takes = [&definition](std::string_view name) {
        return std::ranges::any_of(definition.options, [name](const OptionSpec& o) { return o.name == name; });
    };
    const bool unitOrSerial = takes(kUnitOption.name) && takes(kSerialOption.name);
    for (const OptionSpec& option : definition.options) {
        if (unitOrSerial && option.name == kSerialOption.name)
            continue;
        std::string word = "[" + roffOption(option);
        if (unitOrSerial && option.name == kUnitOption.name)
            word += " | " + roffOption(kSerialOption);
        // "..." ends no sentence: no wider space after it.
        word += option.repeated ? "]...\\&" : "]";
        line += word + "\n";
    }
    return line + ".YS\n";
}

// The description's lines as one paragraph of roff.
std::string roffParagraph(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line = roff(text.substr(0, end));
        if (!line.empty() && (line.front() == '.' || line.front() == '\''))
            line.insert(0, "\\&");
        out += line + "\n";
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

std::string markdownTable(std::span<const JsonField> fields)
{
    std::string out = "| key | type | meaning |\n|---|---|---|\n";
    for (const JsonField& field : fields)
        out += "| `" + std::string(field.name) + "` | " + std::string(field.type) + " | " +
               std::string(field.meaning) + " |\n";
    return out;
}

std::string shellWords(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace

std::string completionWordLists()
{
    std::vector<std::string> names;
    for (const CommandSpec* definition : commandTable())
        names.emplace_back(definition->name);
    std::string out = "    commands=\"" + shellWords(names) + "\"\n    case $1 in\n";
    for (const CommandSpec* definition : commandTable()) {
        std::vector<std::string> options{"--help", "-h"};
        std::vector<std::string> valued;
        std::vector<std::string> assignments;
        for (const OptionSpec& option : definition->options) {
            options.emplace_back(option.name);
            if (!option.shortName.empty())
                options.emplace_back(option.shortName);
            if (!option.value.empty())
                (option.completion == Completion::Assignments ? assignments : valued).emplace_back(option.name);
        }
        const std::string_view operands = definition->operandCompletion == Completion::Files         ? "files"
                                          : definition->operandCompletion == Completion::Assignments ? "assignments"
                                                                                              : "none";
        out += "        " + std::string(definition->name) + ") options=\"" + shellWords(options) + "\" valued=\"" +
               shellWords(valued) + "\" assigning=\"" + shellWords(assignments) + "\" operands=" +
               std::string(operands) + " ;;\n";
    }
    out += "    esac\n";
    return out;
}

std::string completionValues()
{
    std::vector<std::string> keys;
    std::string branches;
    for (const KeyDescription& key : keyDescriptions()) {
        keys.push_back(key.key + "=");
        if (!key.words.empty())
            branches += "        " + key.key + ") values=\"" + shellWords(key.words) + "\" ;;\n";
    }
    return "    keys=\"" + shellWords(keys) + "\"\n    case $1 in\n" + branches + "    esac\n";
}

std::string manualSynopses()
{
    std::string out;
    for (const CommandSpec* definition : commandTable())
        out += roffSynopsis(*definition);
    return out;
}

std::string manualCommands()
{
    std::string out;
    for (const CommandSpec* definition : commandTable()) {
        out += ".SS " + roff(definition->name) + "\n" + roffSynopsis(*definition) + ".PP\n" + roffParagraph(definition->description);
        for (const OptionSpec& option : definition->options) {
            out += ".TP\n";
            if (!option.shortName.empty())
                out += "\\fB" + roff(option.shortName) + "\\fR, ";
            out += roffOption(option) + "\n" + roff(option.help) + "\n";
        }
    }
    return out;
}

std::string manualKeys()
{
    std::string out;
    for (const KeyDescription& key : keyDescriptions())
        out += ".TP\n.B " + roff(key.key) + "\n" + roff(key.type) + ": " + roff(key.values) + "\n";
    return out;
}

std::string manualJson()
{
    std::string out;
    for (const JsonShape& shape : kShapes) {
        out += ".SS " + roff(shape.title) + "\n" + roff(shape.about) + "\n";
        for (const JsonField& field : shape.fields)
            out += ".TP\n.B " + roff(field.name) + "\n" + roff(field.type) + ": " + roff(field.meaning) + "\n";
    }
    return out + ".PP\n" + roff(kSecretsNote) + "\n";
}

std::string manualExitStatus()
{
    std::string out;
    for (const ExitStatusMeaning& exit : kExitStatusMeanings)
        out += ".TP\n.B " + roff(exit.status) + "\n" + roff(exit.meaning) + "\n";
    return out;
}

std::string jsonSchemaMarkdown()
{
    std::string out =
        "# The command line's JSON\n\n"
        "<!-- Made by the build from the program's own tables (kavlo-rx4-docs --schema); do not edit. -->\n\n"
        "`kavlo-rx4 list`, `status`, `scan` and `show` print JSON with `--json`; `backup` writes a settings "
        "file and `apply` reads one. The manual page (`man kavlo-rx4`) on Linux, and command-line-json.txt beside "
        "the program on Windows, have the same.\n";
    for (const JsonShape& shape : kShapes) {
        out += "\n## " + std::string(shape.title) + "\n\n" + std::string(shape.about) + "\n\n" + markdownTable(shape.fields);
        if (shape.title == kShapes[0].title) {
            out += "\n### Settings\n\nThe keys of `settings`, which `set` and `--set` take as KEY=VALUE too:\n\n"
                   "| key | type | values |\n|---|---|---|\n";
            for (const KeyDescription& key : keyDescriptions())
                out += "| `" + key.key + "` | " + key.type + " | " + key.values + " |\n";
        }
    }
    return out + "\n" + std::string(kSecretsNote) + "\n";
}

std::string fillTemplate(std::string_view text)
{
    const std::pair<std::string_view, std::function<std::string()>> fragments[] = {
        {"COMPLETION_WORD_LISTS", completionWordLists}, {"COMPLETION_VALUES", completionValues},
        {"MANUAL_SYNOPSES", manualSynopses},            {"MANUAL_COMMANDS", manualCommands},
        {"MANUAL_KEYS", manualKeys},                    {"MANUAL_JSON", manualJson},
        {"MANUAL_EXIT_STATUS", manualExitStatus},
    };
    constexpr std::string_view kMark = "kavlo-rx4-docs: ";
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        const std::size_t mark = line.find(kMark);
        const std::string_view name =
            mark == std::string_view::npos ? std::string_view() : line.substr(mark + kMark.size(), line.find_first_of(" \n", mark + kMark.size()) - mark - kMark.size());
        const auto fragment = std::ranges::find_if(fragments, [name](const auto& f) { return f.first == name; });
        out += fragment == std::end(fragments) ? std::string(line) : fragment->second();
    }
    return out;
}

} // namespace kavlo::cli
