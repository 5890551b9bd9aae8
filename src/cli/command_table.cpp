/*
 * Holds the table of command definitions and builds from it the name lookup, the synopsis words,
 * the program's usage and each command's help. kTable fixes the order, and findCommand searches it
 * by name. synopsisWords feeds both synopsis, which gives one unbroken line, and printCommandHelp,
 * which breaks the words itself at column 78. wrapped breaks help and exit-status text into lines,
 * and padded lines names up at kHelpColumn. The command definitions declared extern here are
 * defined with external linkage in their own files.
 */
#include "cli/command_table.h"

#include "core/app/command_names.h"
#include "cli/unit_settings.h"

#include <algorithm>
#include <ostream>

namespace kavlo::cli {

extern const CommandSpec kListCommand;
extern const CommandSpec kShowCommand;
extern const CommandSpec kBackupCommand;
extern const CommandSpec kApplyCommand;
extern const CommandSpec kSetCommand;
extern const CommandSpec kStatusCommand;
extern const CommandSpec kScanCommand;
extern const CommandSpec kResetFilterCommand;
extern const CommandSpec kRestoreDefaultsCommand;
extern const CommandSpec kJournalCommand;
extern const CommandSpec kReportCommand;

namespace {

// This order is the order printUsage prints and the order findCommand searches; a definition left
// out of this array can never be found by name.
constexpr const CommandSpec* kTable[] = {&kListCommand,   &kShowCommand, &kBackupCommand,
                                         &kApplyCommand,  &kSetCommand,  &kStatusCommand,
                                         &kScanCommand,   &kResetFilterCommand, &kRestoreDefaultsCommand,
                                         &kJournalCommand, &kReportCommand};

// Column where help text starts in the usage and in a command's help; names are indented by two
// blanks, so they get kHelpColumn - 2 columns.
constexpr std::size_t kHelpColumn = 22;

std::string padded(std::string text, std::size_t width)
{
    // Pads with blanks up to width, but always leaves at least two blanks after the text, so a
    // long name never touches its help: padded("abc", 20) has 20 characters, while a 25-character
    // name comes back with 27.
    text.resize(std::max(text.size() + 2, width), ' ');
    return text;
}

std::string optionNames(const OptionSpec& option)
{
    // Four blanks stand in for a missing short name, the same width as "-x, ", so the long names
    // of all options line up.
    std::string names = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    names += option.name;
    if (!option.value.empty())
        names += " " + std::string(option.value);
    return names;
}

bool describesKeys(const CommandSpec& definition)
{
    // A command gets the key list in its help when any of its options, or its operands, complete
    // as KEY=VALUE assignments.
    return std::ranges::any_of(definition.options, [](const OptionSpec& o) { return o.completion == Completion::Assignments; }) ||
           definition.operandCompletion == Completion::Assignments;
}

} // namespace

std::span<const CommandSpec* const> commandTable()
{
    return kTable;
}

const CommandSpec* findCommand(std::string_view name)
{
    for (const CommandSpec* definition : kTable)
        if (definition->name == name)
            return definition;
    return nullptr;
}

std::vector<std::string> synopsisWords(const CommandSpec& definition)
{
    const auto takes = [&definition](std::string_view name) {
        // Checks whether this command's own option list holds an option of that name.
        return std::ranges::any_of(definition.options, [name](const OptionSpec& o) { return o.name == name; });
    };
    // The two ways of choosing a unit exclude each other: one pair of brackets holds both.
    const bool unitOrSerial = takes(kUnitOption.name) && takes(kSerialOption.name);
    std::vector<std::string> words;
    // The operands come first, before the bracketed options.
    if (!definition.operands.empty())
        words.emplace_back(definition.operands);
    for (const OptionSpec& option : definition.options) {
        // --serial is skipped here because it is printed inside the --unit bracket; a command that
        // takes only one of the two gets its own plain bracket.
        if (unitOrSerial && option.name == kSerialOption.name)
            continue;
        std::string word = "[" + std::string(option.name);
        if (!option.value.empty())
            word += " " + std::string(option.value);
        if (unitOrSerial && option.name == kUnitOption.name)
            word += " | " + std::string(kSerialOption.name) + " " + std::string(kSerialOption.value);
        // A repeatable option gets "..." after its bracket, as in "[--set KEY=VALUE]...".
        word += option.repeated ? "]..." : "]";
        words.push_back(word);
    }
    return words;
}

std::string synopsis(const CommandSpec& definition)
{
    std::string line(definition.name);
    for (const std::string& word : synopsisWords(definition))
        line += " " + word;
    return line;
}

// Greedy fill. Words are split on single blanks, so a run of blanks gives empty words that are
// skipped. A word starts a new line only when the current line already holds a word and adding it
// would pass width, so a word longer than width sits alone on an overlong line. The result always
// ends in a newline; empty text gives indent blanks and a newline.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width)
{
    std::string out;
    std::string line(indent, ' ');
    bool empty = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (word.empty())
            continue;
        // With indent 22 and width 78, a line at 70 columns still takes a 7-letter word (70 + 1 +
        // 7 = 78) but not an 8-letter one.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + std::string(word);
        empty = false;
    }
    return out + line + "\n";
}

void printUsage(std::ostream& stream, const std::string& program)
{
    stream << "usage: " << program << " [COMMAND [OPTIONS]]\n"
           << "Without a command the window opens. Commands:\n";
    // Summaries are not wrapped; each starts at kHelpColumn, after two blanks and the padded name.
    for (const CommandSpec* definition : kTable)
        stream << "  " << padded(std::string(definition->name), kHelpColumn - 2) << definition->summary << '\n';
    stream << "\n" << program << " COMMAND --help describes a command.\n\nExit status:\n";
    for (const ExitStatusMeaning& exit : kExitStatusMeanings) {
        // The meaning is wrapped as if indented by 9 so its later lines line up. substr(9) then
        // cuts the first line's 9 blanks, and the 2 blanks plus the status padded to 7 fill the
        // same 9 columns.
        const std::string text = wrapped(exit.meaning, 9);
        stream << "  " << padded(std::string(exit.status), 7) << text.substr(9);
    }
}

void printCommandHelp(std::ostream& stream, const std::string& program, const CommandSpec& definition)
{
    const std::string head = "usage: " + program + " " + std::string(definition.name);
    std::string lines = head;
    std::size_t column = lines.size();
    for (const std::string& word : synopsisWords(definition)) {
        // The synopsis breaks before a word that would pass column 78. Later lines are indented to
        // the width of "usage: PROGRAM NAME", so options line up under the first one; a single
        // word is never split.
        if (column + 1 + word.size() > 78) {
            lines += "\n" + std::string(head.size(), ' ');
            column = head.size();
        }
        lines += " " + word;
        column += 1 + word.size();
    }
    stream << lines << "\n\n" << definition.description << "\nOptions:\n";
    const auto describe = [&stream](const std::string& names, std::string_view help) {
        // Names that would leave fewer than two blanks before the help column get a line of their
        // own, and their help starts on the next line at the column.
        if (names.size() + 2 > kHelpColumn)
            stream << "  " << names << '\n' << wrapped(help, kHelpColumn);
        else
            stream << "  " << padded(names, kHelpColumn - 2) << wrapped(help, kHelpColumn).substr(kHelpColumn);
    };
    for (const OptionSpec& option : definition.options)
        describe(optionNames(option), option.help);
    // --help is not among the table's options, yet it is listed for every command.
    describe("-h, --help", "prints this help");
    if (describesKeys(definition)) {
        stream << "\nKeys and their values:\n";
        for (const KeyDescription& key : keyDescriptions())
            describe(key.key, key.values);
    }
}

} // namespace kavlo::cli
