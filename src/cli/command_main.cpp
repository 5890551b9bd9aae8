#include "cli/command_main.h"

#include "core/app/program_text.h"
#include "core/i18n/language.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>

namespace kavlo::cli {
namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int)
{
    g_interrupted = true;
}

} // namespace

int runCommandMain(int argc, char** argv, std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController,
                   std::function<std::unique_ptr<InstanceGuard>()> makeGuard)
{
    CommandEnvironment env{std::move(makeController), std::move(makeGuard), std::cout, std::cerr, std::cin};
    // The name the user typed, without Windows' ".exe".
    env.program = argc > 0 ? std::filesystem::path(argv[0]).stem().string() : "kavlo-rx4";
    env.terminal = isTerminal(StandardStream::Output);
    env.language = languageForLocale(systemLanguageCode());
    // The first Ctrl+C ends a watch or a wait in order, so the running batch still completes.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    env.interrupted = [] { return g_interrupted.load(); };
    return runCommand(std::vector<std::string>(argv + 1, argv + argc), env);
}

} // namespace kavlo::cli
