// Starts the probed builds of the program and of the bare window as separate processes and
// compares them.
//   bench_launch startup [--runs N] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]
//     Time from the spawn to the first painted window, and peak memory until then. The two run
//     alternately, after one unmeasured start of each that fills the file cache.
//   bench_launch idle [--runs N] [--seconds S] [--target R] [--title T] -- PROGRAM [ARGS...] -- BARE [ARGS...]
//     Processor time over S seconds of an open window; the two run side by side, so both see the
//     same machine. The ratio is judged against R, 1.5 unless given; 0 judges nothing.
// Commands are paths, not looked up in PATH. The children's standard error is discarded.
#include "bench/child_process.h"
#include "bench/stats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Values = std::map<std::string, double>;
using kavlo::bench::Child;
using kavlo::bench::Command;
using kavlo::bench::collect;
using kavlo::bench::monotonicNs;
using kavlo::bench::spawnChild;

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
    // The children inherit the order; options would be refused by the program.
    setenv("KAVLO_PROBE", "startup", 1);
    const Command& program = options.program;
    const Command& bare = options.bare;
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
    setenv("KAVLO_PROBE", ("idle=" + std::to_string(options.seconds)).c_str(), 1);
    const Command& program = options.program;
    const Command& bare = options.bare;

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
