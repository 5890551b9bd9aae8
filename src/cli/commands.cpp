/*
 * Runs one command line. It finds the command, parses its arguments and runs it within a
 * CommandContext, then turns any Failure into a message on standard error and an exit status. The
 * outcome is recorded and the context finished both after a normal return and when the command
 * throws a Failure. A stop signal found after the run replaces the command's own status with the
 * signal's status.
 */
#include "cli/commands.h"

#include "core/app/command_names.h"
#include "cli/command_table.h"
#include "cli/unit_settings.h"
#include "cli/wording.h"

#include <ostream>

namespace kavlo::cli {
namespace {

// The command line as the journal keeps it: a password given on it is masked.
std::string maskedCommandLine(const std::string& program, const std::vector<std::string>& args)
{
    std::string line = program;
    for (const std::string& word : args) {
        const std::size_t equals = word.find('=');
        // A word KEY=VALUE whose KEY isSecretKey accepts keeps "KEY=" with "(hidden)" in place of
        // the value; every other word goes through printable.
        const bool secret = equals != std::string::npos && isSecretKey(word.substr(0, equals));
        line += ' ' + (secret ? word.substr(0, equals + 1) + "(hidden)" : printable(word));
    }
    return line;
}

} // namespace

bool isCommand(std::string_view word)
{
    return isCommandName(word);
}

int runCommand(const std::vector<std::string>& args, CommandEnvironment& env)
{
    // With no words, or with an unknown first word, the usage goes to standard error and the
    // status is kExitUsage.
    const CommandSpec* definition = args.empty() ? nullptr : findCommand(args[0]);
    if (!definition) {
        if (!args.empty())
            env.err << env.program << ": unknown command " << printable(args[0]) << '\n';
        printUsage(env.err, env.program);
        return kExitUsage;
    }
    try {
        Arguments parsed = parseArguments(*definition, std::span(args).subspan(1));
        // --help prints to standard output and succeeds before any context exists, so nothing is
        // recorded.
        if (parsed.help) {
            printCommandHelp(env.out, env.program, *definition);
            return kExitOk;
        }
        CommandContext context(env, *definition, std::move(parsed));
        context.commandLine = maskedCommandLine(env.program, args);
        int status = kExitOk;
        try {
            status = definition->run(context);
        } catch (const Failure& failure) {
            // The outcome is recorded and the context finished before the rethrow; the outer
            // handler then prints the message and returns the status.
            context.recordOutcome(failure.status());
            context.finish();
            throw;
        }
        const int signalNumber = context.stopSignal();
        // A pending signal takes precedence over the command's own status in the recorded outcome.
        context.recordOutcome(signalNumber ? exitForSignal(signalNumber) : status);
        context.finish();
        // A stop that came after the last wait still ends the command with its status.
        if (signalNumber)
            throw Failure(exitForSignal(signalNumber), signalNumber == kBrokenOutputSignal ? "" : stoppedBy(signalNumber));
        return status;
    } catch (const Failure& failure) {
        // A Failure with an empty message, as for the broken-output signal, prints no message
        // line.
        if (!failure.message().empty())
            env.err << env.program << ' ' << definition->name << ": " << failure.message() << '\n';
        if (failure.showUsage())
            env.err << "usage: " << env.program << ' ' << synopsis(*definition) << '\n';
        return failure.status();
    }
}

} // namespace kavlo::cli
