#pragma once

#include "cli/commands.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::cli {

class CommandContext;
class Conversation;

// What the shell offers where a command takes a word: for the completion and the manual.
enum class Completion : std::uint8_t { Nothing, Files, Assignments };

// One option of a command, as its usage, its help, the completion and the manual show it.
struct OptionSpec {
    std::string_view name;      // "--unit"
    std::string_view shortName; // "-q", or empty
    std::string_view value;     // the value's name ("N"); empty for an option without one
    std::string_view help;
    Completion completion = Completion::Nothing;
    bool repeated = false;
};

// One command: its words, its options and what runs it. The table of them (command_table.h) is
// the only list of commands; the usage, each command's help, the completion's word lists and the
// manual's synopses are all made from it.
struct CommandSpec {
    std::string_view name{};
    std::string_view operands{}; // the words after the options in the usage: "FILE", "KEY=VALUE..."
    Completion operandCompletion = Completion::Nothing;
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0; // SIZE_MAX: any number
    std::string_view summary{};     // one line for the list of commands
    std::string_view description{}; // the help's text, lines of at most 78 columns
    std::span<const OptionSpec> options{};
    int (*run)(CommandContext&) = nullptr;
};

// The options several commands share; each command lists the ones it takes.
inline constexpr OptionSpec kUnitOption{"--unit", "", "N", "the unit numbered N in `list` (needed when several are plugged in)"};
inline constexpr OptionSpec kSerialOption{"--serial", "", "S", "the unit with serial number S"};
#ifdef _WIN32
// Windows has no manual page: both downloads carry the JSON's description beside the program.
inline constexpr OptionSpec kJsonOption{"--json", "", "", "prints JSON (see command-line-json.txt beside the program)"};
#else
inline constexpr OptionSpec kJsonOption{"--json", "", "", "prints JSON (see JSON in the manual)"};
#endif
inline constexpr OptionSpec kQuietOption{"--quiet", "-q", "", "prints nothing but the result and errors"};
inline constexpr OptionSpec kDryRunOption{"--dry-run", "", "", "prints what would change, `key: old → new`, and sends nothing"};
inline constexpr OptionSpec kHexOption{"--hex", "", "", "with --dry-run: the reports it would send, in hex, as well"};
inline constexpr OptionSpec kShowSecretsOption{"--show-secrets", "", "", "shows the Wi-Fi password (left out otherwise)"};

// A command line after its command word.
struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::vector<std::string>, std::less<>> values; // by the option's long name
    std::set<std::string, std::less<>> flags;                            // by the long name
    bool help = false;

    bool has(std::string_view flag) const { return flags.contains(flag); }
    // The option's value; the last one when it was given more than once.
    std::optional<std::string> value(std::string_view option) const;
    // Every value of a repeated option, in order.
    std::vector<std::string> all(std::string_view option) const;
};

// Reads the words after the command's name against its options: `--name VALUE`, `--name=VALUE`,
// the short names, `--` before operands that start with a dash, `-` as an operand (standard
// input or output). -h or --help anywhere asks for the help. A word that fits none is a usage
// error (kExitUsage) that names it.
Arguments parseArguments(const CommandSpec& definition, std::span<const std::string> words);

// The number given with --unit, 1 for the first unit of `list`; a word that is no such number is
// a usage error, found while the arguments are read, before any unit or value is looked at.
std::optional<int> unitNumber(const Arguments& args);

// One run of a command: its environment, its arguments, its output and, once it needs one, its
// conversation with the units.
class CommandContext {
public:
    CommandContext(CommandEnvironment& env, const CommandSpec& definition, Arguments args);
    ~CommandContext();
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    CommandEnvironment& env;
    const CommandSpec& definition;
    const Arguments args;

    int language() const { return env.language; }
    bool quiet() const { return args.has(kQuietOption.name); }

    // The units: the first call takes the single-instance mark and lists them.
    Conversation& talk();
    // Ends the running batch and the search, once, before the command ends.
    void finish();

    // A line of the result on standard output. A closed output stops the command from then on.
    void print(std::string_view line);
    // What a command did, on standard output; -q leaves it out.
    void report(std::string_view line);
    // A note for the person at the terminal on standard error; -q leaves it out.
    void note(std::string_view line);

    // The signal that asks the command to stop, or kBrokenOutputSignal once the output is
    // closed; 0 while none.
    int stopSignal() const;
    // Before a command sends anything: a stop that was asked ends it here, with nothing sent.
    void stopIfAsked() const;

private:
    std::unique_ptr<InstanceGuard> m_guard;
    std::unique_ptr<Conversation> m_talk;
    bool m_outputBroken = false;
};

} // namespace kavlo::cli
