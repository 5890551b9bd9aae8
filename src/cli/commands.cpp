#include "cli/commands.h"

#include "core/app/command_names.h"
#include "cli/command_table.h"
#include "cli/wording.h"

#include <ostream>

namespace kavlo::cli {

bool isCommand(std::string_view word)
{
    return isCommandName(word);
}

int runCommand(const std::vector<std::string>& args, CommandEnvironment& env)
{
    const CommandSpec* definition = args.empty() ? nullptr : findCommand(args[0]);
    if (!definition) {
        if (!args.empty())
            env.err << env.program << ": unknown command " << printable(args[0]) << '\n';
        printUsage(env.err, env.program);
        return kExitUsage;
    }
    try {
        Arguments parsed = parseArguments(*definition, std::span(args).subspan(1));
        if (parsed.help) {
            printCommandHelp(env.out, env.program, *definition);
            return kExitOk;
        }
        CommandContext context(env, *definition, std::move(parsed));
        int status = kExitOk;
        try {
            status = definition->run(context);
        } catch (const Failure&) {
            context.finish();
            throw;
        }
        context.finish();
        // A stop that came after the last wait still ends the command with its status.
        if (const int signalNumber = context.done() ? 0 : context.stopSignal())
            throw Failure(exitForSignal(signalNumber), signalNumber == kBrokenOutputSignal && outputWasClosed() ? "" : stoppedBy(signalNumber));
        return status;
    } catch (const Failure& failure) {
        if (!failure.message().empty())
            env.err << env.program << ' ' << definition->name << ": " << failure.message() << '\n';
        if (failure.showUsage())
            env.err << "usage: " << env.program << ' ' << synopsis(*definition) << '\n';
        return failure.status();
    }
}

} // namespace kavlo::cli
