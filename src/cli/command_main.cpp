#include "cli/command_main.h"

#include "core/app/program_text.h"
#include "core/i18n/language.h"
#include "platform/journal_file.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>

namespace kavlo::cli {
namespace {

// The first signal that asked the command to stop.
std::atomic<int> g_stopSignal{0};

extern "C" void onStopSignal(int signalNumber)
{
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signalNumber);
}

// Ctrl+C, a closed terminal or a service manager ask the command to stop; it stops in its own
// time, so a unit is never left halfway through a batch. A closed output is seen at the next
// write instead of ending the program at once.
void catchStopSignals()
{
#ifdef _WIN32
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#else
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of standard input that waits (a question, `apply -`) ends at once.
    action.sa_flags = 0;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start stays ignored, as `nohup` and a shell's background jobs ask.
        struct sigaction before {};
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// A command that stopped for a signal ends by that signal, once the unit is safe: a shell then
// sees the status it expects, and a loop in a script stops as it does for any other program.
void endBySignal(int signalNumber)
{
#ifndef _WIN32
    std::cout.flush();
    std::cerr.flush();
    std::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signalNumber);
#else
    (void)signalNumber;
#endif
}

} // namespace

int runCommandMain(int argc, char** argv, std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController,
                   std::function<std::unique_ptr<InstanceGuard>()> makeGuard)
{
    CommandEnvironment env{std::move(makeController), std::move(makeGuard), std::cout, std::cerr, std::cin};
    // The name the user typed, without Windows' ".exe".
    env.program = argc > 0 ? std::filesystem::path(argv[0]).stem().string() : "kavlo-rx4";
    env.terminal = isTerminal(StandardStream::Error);
    env.language = languageForLocale(systemLanguageCode());
    env.journal = journalFile();
    catchStopSignals();
    env.stopSignal = [] { return g_stopSignal.load(); };
    const int status = runCommand(std::vector<std::string>(argv + 1, argv + argc), env);
    for (const int signalNumber : {g_stopSignal.load(), kBrokenOutputSignal})
        if (signalNumber != 0 && status == exitForSignal(signalNumber))
            endBySignal(signalNumber);
    return status;
}

} // namespace kavlo::cli
