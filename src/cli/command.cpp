/*
 * Turns the words after a command's name into Arguments checked against its CommandSpec, and runs
 * the command through a CommandContext that holds its output and, once asked for, its conversation
 * with the units. parseArguments checks --unit and the operand count before it returns. talk()
 * takes the instance guard, opens the journal when one is configured and starts the conversation,
 * all on the first call only. A stop signal and a closed output share one path: stopSignal reports
 * either, and stopIfAsked turns it into a Failure.
 */
#include "cli/command.h"

#include "cli/conversation.h"
#include "cli/wording.h"
#include "core/i18n/text_table.h"
#include "platform/journal_file.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <ostream>

namespace kavlo::cli {
namespace {

// An option without a short name is found by its long name alone; the pointer returned points into
// the definition's option table.
const OptionSpec* findOption(const CommandSpec& definition, std::string_view word)
{
    const auto found = std::ranges::find_if(definition.options, [word](const OptionSpec& option) {
        return word == option.name || (!option.shortName.empty() && word == option.shortName);
    });
    return found == definition.options.end() ? nullptr : &*found;
}

} // namespace

std::string signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP";
#endif
    case kBrokenOutputSignal: return "SIGPIPE";
    // Any other number is named by its value, such as "signal 10".
    default: return "signal " + std::to_string(signalNumber);
    }
}

std::optional<std::string> Arguments::value(std::string_view option) const
{
    const auto found = values.find(option);
    if (found == values.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> Arguments::all(std::string_view option) const
{
    const auto found = values.find(option);
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::string stoppedBy(int signalNumber)
{
    return signalNumber == kBrokenOutputSignal ? std::string("the output was closed")
                                               : "stopped by " + signalName(signalNumber);
}

Arguments parseArguments(const CommandSpec& definition, std::span<const std::string> words)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" and any word without a leading dash are operands; after "--" every word is,
        // even "-q".
        if (optionsEnded || word == "-" || !word.starts_with('-')) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "-h" || word == "--help") {
            parsed.help = true;
            continue;
        }
        // Only long options split at '=': "--unit=2" gives the name "--unit" and the value "2",
        // while "-q=x" is looked up whole and fails as unknown.
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const OptionSpec* option = findOption(definition, name);
        if (!option)
            throw usageError("unknown option " + printable(name));
        // Values and flags are keyed by the long name, so "-q" and "--quiet" fill the same entry.
        const std::string longName(option->name);
        if (option->value.empty()) {
            if (equals != std::string::npos)
                throw usageError(longName + " takes no value");
            parsed.flags.insert(longName);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken as the value even when it starts with a dash: "--unit --json"
            // gives --unit the value "--json".
            value = words[++i];
        } else {
            throw usageError(longName + " needs " + std::string(option->value));
        }
        auto& given = parsed.values[longName];
        if (!given.empty() && !option->repeated)
            throw usageError(longName + " is given twice");
        given.push_back(std::move(value));
    }
    // Help is asked for whatever else the line holds, so a wrong line still gets it.
    if (parsed.help)
        return parsed;
    // Called for its check alone: a malformed --unit becomes a usage error here, before any unit
    // is opened.
    unitNumber(parsed);
    if (parsed.operands.size() < definition.minOperands || parsed.operands.size() > definition.maxOperands) {
        // With too many operands the first extra one is named: with maxOperands 1 and the operands
        // "a b", the error reads "unexpected b".
        if (parsed.operands.size() > definition.maxOperands)
            throw usageError("unexpected " + printable(parsed.operands[definition.maxOperands]));
        throw usageError(std::string(definition.name) + " needs " + std::string(definition.operands));
    }
    return parsed;
}

std::optional<int> unitNumber(const Arguments& args)
{
    const auto word = args.value(kUnitOption.name);
    if (!word)
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(word->data(), word->data() + word->size(), number);
    // The whole word must be read and give at least 1: "2" gives 2, while "2x", "0", "-1" and a
    // number too large for int all throw.
    if (error != std::errc() || end != word->data() + word->size() || number < 1)
        throw usageError("--unit takes a unit's number from `list` (1, 2, ...), not " + printable(*word));
    return number;
}

CommandContext::CommandContext(CommandEnvironment& environment, const CommandSpec& command, Arguments arguments)
    : env(environment), definition(command), args(std::move(arguments))
{
}

CommandContext::~CommandContext() = default;

Conversation& CommandContext::talk()
{
    // Later calls return the same conversation and do not check for a stop again.
    if (m_talk)
        return *m_talk;
    stopIfAsked();
    // Two programs never drive one unit at once: each unit is locked by the one that writes to
    // it, so commands, the window and other users' programs run side by side on other units. The
    // service program drives units without that lock.
    m_guard = env.makeGuard ? env.makeGuard() : makeInstanceGuard();
    // A running service program fails the command with the no-unit status, before any conversation
    // starts.
    if (m_guard->serviceProgramRunning())
        throw Failure(kExitNoUnit, std::string(text(590, language())));
    // The conversation asks this for stops, so a signal or a closed output while it runs reaches
    // it.
    m_talk = std::make_unique<Conversation>(env, [this] { return stopSignal(); });
    if (env.journal) {
        m_journalStore = std::make_unique<FileJournalStore>(*env.journal);
        m_journal = std::make_unique<OperationJournal>(*m_journalStore, JournalFace::Command, commandLine, journalNow);
        m_journal->setSettingsFile(settingsFileDigest);
        m_talk->session().setJournal(m_journal.get());
    }
    m_talk->start();
    return *m_talk;
}

void CommandContext::recordOutcome(int status)
{
    // Nothing is recorded unless a conversation started with an open journal.
    if (!m_talk || !m_journal || !m_journal->open())
        return;
    Verdict verdict;
    verdict.exitStatus = status;
    if (status == kExitOk) {
        verdict.outcome = Outcome::Held;
    } else if (status == kExitDifferent) {
        verdict.outcome = Outcome::HeldDifferently;
        verdict.differing = differing;
    } else if (status == kExitNoUnit) {
        verdict.outcome = Outcome::NotTaken;
    } else if (status > 128) {
        verdict.outcome = Outcome::Stopped;
        verdict.signal = signalName(status - 128);
    }
    m_talk->session().operationEnded(verdict);
    if (status == kExitOk || status == kExitDifferent) {
        // The link states come with the next poll; a unit that does not answer it leaves them out.
        try {
            m_talk->poll();
        } catch (const Failure&) {
        }
    }
    m_talk->session().flushJournal();
}

void CommandContext::finish()
{
    if (m_talk)
        m_talk->finish();
}

void CommandContext::print(std::string_view line)
{
    if (m_outputBroken)
        return;
    env.out << line << '\n' << std::flush;
    // A failed write marks the output broken, so later lines are dropped and stopSignal reports
    // kBrokenOutputSignal.
    m_outputBroken = !env.out;
}

void CommandContext::report(std::string_view line)
{
    if (!quiet())
        print(line);
}

void CommandContext::note(std::string_view line)
{
    if (!quiet())
        env.err << line << '\n' << std::flush;
}

int CommandContext::stopSignal() const
{
    // A signal that was asked for is reported ahead of a closed output.
    if (const int signalNumber = env.stopSignal ? env.stopSignal() : 0)
        return signalNumber;
    return m_outputBroken ? kBrokenOutputSignal : 0;
}

void CommandContext::stopIfAsked() const
{
    if (const int signalNumber = stopSignal())
        throw Failure(exitForSignal(signalNumber), stoppedBy(signalNumber) + "; nothing was written to the unit");
}

} // namespace kavlo::cli
