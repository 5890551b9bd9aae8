// Starts the probed builds of the program and of the bare window as separate processes and
// compares them.
//   bench_launch startup [--runs N] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]
//     Time from the spawn to the first painted window, and peak memory until then. The two run
//     alternately, after one unmeasured start of each that fills the file cache.
//   bench_launch idle [--runs N] [--seconds S] [--target R] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]
//     Processor time over S seconds of an open window; the two run side by side, so both see the
//     same machine. The ratio is judged against R, 1.5 unless given; 0 judges nothing.
// Commands are paths, not looked up in PATH. The children's standard error is discarded.
#include "bench/stats.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Values = std::map<std::string, double>;
using Command = std::vector<std::string>;

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::int64_t spawnNs = 0;
    std::string text;
    bool open = true;
};

std::optional<Child> spawnChild(const Command& command)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Child child;
    child.spawnNs = monotonicNs();
    const int error = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        std::fprintf(stderr, "bench_launch: cannot start %s: %s\n", argv[0], std::strerror(error));
        return std::nullopt;
    }
    child.out = fds[0];
    return child;
}

// Reads every child's output until all have closed it or the time is up, then reaps them; a
// child still running at the deadline is killed.
void collect(std::vector<Child*> children, int timeoutSeconds)
{
    const std::int64_t deadline = monotonicNs() + std::int64_t{timeoutSeconds} * 1000000000;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Child*> owners;
        for (Child* child : children) {
            if (child->open) {
                fds.push_back({child->out, POLLIN, 0});
                owners.push_back(child);
            }
        }
        if (fds.empty())
            break;
        const std::int64_t left = deadline - monotonicNs();
        if (left <= 0)
            break;
        if (poll(fds.data(), fds.size(), static_cast<int>(left / 1000000) + 1) < 0)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[512];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                owners[i]->text.append(buffer, static_cast<std::size_t>(n));
            } else {
                owners[i]->open = false;
            }
        }
    }
    for (Child* child : children) {
        if (child->open)
            kill(child->pid, SIGKILL);
        close(child->out);
        int status = 0;
        waitpid(child->pid, &status, 0);
    }
}

Values parse(const std::string& text)
{
    Values values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of(" \n", pos);
        const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (const std::size_t eq = token.find('='); eq != std::string::npos)
            values[token.substr(0, eq)] = std::strtod(token.c_str() + eq + 1, nullptr);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return values;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Options {
    std::string mode;
    int runs = 10;
    int seconds = 30;
    double target = 1.5;
    std::string title;
    Command program;
    Command bare;
};

std::optional<Options> parseArgs(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    Options options;
    options.mode = argv[1];
    if (options.mode != "startup" && options.mode != "idle")
        return std::nullopt;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            options.seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--target") == 0 && hasValue)
            options.target = std::max(0.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--title") == 0 && hasValue)
            options.title = argv[++i];
        else
            return std::nullopt;
    }
    Command* target = nullptr;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            target = target ? &options.bare : &options.program;
        else if (target)
            target->push_back(argv[i]);
    }
    if (options.program.empty() || options.bare.empty())
        return std::nullopt;
    return options;
}

// One probed run; nothing when the child printed no figures.
std::optional<Values> startOnce(const Command& command)
{
    auto child = spawnChild(command);
    if (!child)
        return std::nullopt;
    collect({&*child}, 60);
    Values values = parse(child->text);
    if (!values.count("paint_ns")) {
        std::fprintf(stderr, "bench_launch: %s printed no start-up figures\n", command[0].c_str());
        return std::nullopt;
    }
    values["startup_ms"] = (values["paint_ns"] - static_cast<double>(child->spawnNs)) / 1e6;
    return values;
}

int runStartup(const Options& options)
{
    Command program = options.program;
    Command bare = options.bare;
    program.push_back("--probe-startup");
    bare.push_back("--probe-startup");
    if (!startOnce(program) || !startOnce(bare))
        return 1;

    std::vector<double> programMs, bareMs, programKb, bareKb;
    for (int run = 0; run < options.runs; ++run) {
        // One pair per round, started back to back, so both see much the same machine.
        // Alternate which goes first, so neither always finds the caches left by the other.
        for (int k = 0; k < 2; ++k) {
            const bool isProgram = (run + k) % 2 == 0;
            const auto values = startOnce(isProgram ? program : bare);
            if (!values)
                return 1;
            (isProgram ? programMs : bareMs).push_back(values->at("startup_ms"));
            (isProgram ? programKb : bareKb).push_back(values->at("hwm_kb") / 1024.0);
        }
    }
    using namespace kavlo::bench;
    const std::string name = baseName(options.program[0]);
    const std::string bareName = baseName(options.bare[0]);
    const Summary pMs = summarise(programMs), bMs = summarise(bareMs);
    const Summary pKb = summarise(programKb), bKb = summarise(bareKb);
    std::printf("\n");
    printHeader(options.title + " (" + std::to_string(options.runs) + " runs)");
    printRow(name + ": to first paint", pMs, "ms");
    printRow(bareName + ": to first paint", bMs, "ms");
    printRatio("ratio", programMs, bareMs, 1.15);
    printRow(name + ": peak memory", pKb, "MiB");
    printRow(bareName + ": peak memory", bKb, "MiB");
    printRatio("ratio", programKb, bareKb, 1.2);
    return 0;
}

int runIdle(const Options& options)
{
    const std::string probe = "--probe-idle=" + std::to_string(options.seconds);
    Command program = options.program;
    Command bare = options.bare;
    program.push_back(probe);
    bare.push_back(probe);

    std::vector<double> programMs, bareMs;
    for (int run = 0; run < options.runs; ++run) {
        auto a = spawnChild(program);
        auto b = spawnChild(bare);
        if (!a || !b)
            return 1;
        collect({&*a, &*b}, options.seconds + 60);
        const Values pa = parse(a->text), pb = parse(b->text);
        if (!pa.count("cpu_ns") || !pb.count("cpu_ns")) {
            std::fprintf(stderr, "bench_launch: a probed program printed no idle figures\n");
            return 1;
        }
        programMs.push_back(pa.at("cpu_ns") / 1e6);
        bareMs.push_back(pb.at("cpu_ns") / 1e6);
    }
    using namespace kavlo::bench;
    const Summary p = summarise(programMs), b = summarise(bareMs);
    std::printf("\n");
    printHeader(options.title + " (" + std::to_string(options.runs) + " runs of " +
                std::to_string(options.seconds) + " s)");
    printRow(baseName(options.program[0]) + ": processor time", p, "ms");
    printRow(baseName(options.bare[0]) + ": processor time", b, "ms");
    printRatio("ratio", programMs, bareMs, options.target);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const auto options = parseArgs(argc, argv);
    if (!options) {
        std::fputs("usage: bench_launch startup|idle [--runs N] [--seconds S] [--target R] [--title T] "
                   "-- PROGRAM [ARGS...] -- BARE [ARGS...]\n",
                   stderr);
        return 2;
    }
    return options->mode == "startup" ? runStartup(*options) : runIdle(*options);
}
