#pragma once

// Runs command lines in process against simulated units, without Qt, and keeps what the units
// were sent. Each runner has its own runtime folder, so the single-instance mark is its own.
#include "cli/commands.h"
#include "sim/sim_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kavlo::cli {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Standard output that takes a number of bytes and then fails, as a pipe whose reader has gone.
class ClosingOutput final : public std::streambuf {
public:
    explicit ClosingOutput(std::size_t limit) : m_limit(limit) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()) || taken.size() >= m_limit)
            return traits_type::eof();
        taken.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const auto room = static_cast<std::streamsize>(m_limit - std::min(m_limit, taken.size()));
        const std::streamsize kept = std::min(room, count);
        taken.append(text, static_cast<std::size_t>(kept));
        return kept;
    }

private:
    std::size_t m_limit;
};

class CommandRunner {
public:
    CommandRunner()
        : m_root(std::filesystem::temp_directory_path() /
                 ("kavlo-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        namespace fs = std::filesystem;
        fs::remove_all(m_root);
#ifdef _WIN32
        fs::create_directories(m_root);
#else
        fs::create_directories(m_root / "run/user" / std::to_string(::getuid()));
        fs::permissions(m_root / "run/user" / std::to_string(::getuid()), fs::perms::owner_all);
#endif
    }
    ~CommandRunner() { std::filesystem::remove_all(m_root); }
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // Runs one command line against the plugged units; setUp sees the bus before it starts.
    Outcome run(const std::vector<std::string>& args,
                const std::function<void(sim::SimController&, SteadyLoop&)>& setUp = {})
    {
        std::ostringstream captured;
        std::optional<ClosingOutput> closing;
        if (outputLimit)
            closing.emplace(*outputLimit);
        std::ostream out(closing ? static_cast<std::streambuf*>(&*closing) : captured.rdbuf());
        std::ostringstream err;
        std::istringstream in(answer);
        CommandEnvironment env{
            [&](SteadyLoop& loop) -> std::unique_ptr<HidController> {
                auto bus = std::make_unique<sim::SimController>(loop);
                for (sim::SimUnit* unit : plugged)
                    bus->plug(*unit);
                for (sim::SimUnit* unit : closed)
                    bus->setAccessible(*unit, false);
                bus->setTraceHook([this](int, std::span<const std::uint8_t> report) {
                    wire.emplace_back(report.begin(), report.end());
                    if (onReport)
                        onReport(report);
                });
                if (setUp)
                    setUp(*bus, loop);
                return bus;
            },
            [this] { return makeInstanceGuard(m_root); }, out, err, in};
        env.program = "kavlo-rx4";
        env.language = language;
        env.terminal = terminal;
        env.readLimit = std::chrono::seconds(10);
        env.waitLimit = std::chrono::seconds(5);
        if (stopSignal)
            env.stopSignal = stopSignal;
        env.journal = journal;
        Outcome result;
        result.status = runCommand(args, env);
        result.out = closing ? closing->taken : captured.str();
        result.err = err.str();
        return result;
    }

    std::string path(const std::string& name) const { return (m_root / name).string(); }

    nlohmann::json showJson(const std::string& unit)
    {
        const Outcome shown = run({"show", "--unit", unit, "--json", "--show-secrets"});
        EXPECT_EQ(shown.status, kExitOk) << shown.err;
        return nlohmann::json::parse(shown.out);
    }

    std::vector<sim::SimUnit*> plugged;
    std::vector<sim::SimUnit*> closed;
    std::vector<std::vector<std::uint8_t>> wire;
    std::string answer; // standard input
    int language = 1;   // English
    bool terminal = false; // standard error is a terminal
    // The command's stop: a signal number once the test asks for one.
    std::function<int()> stopSignal;
    // Sees each report as a unit receives it, after it is kept in wire.
    std::function<void(std::span<const std::uint8_t> report)> onReport;
    // Standard output closes after this many bytes.
    std::optional<std::size_t> outputLimit;
    // The user's journal; none: nothing is journalled.
    std::optional<std::filesystem::path> journal;

private:
    std::filesystem::path m_root;
};

} // namespace kavlo::cli
