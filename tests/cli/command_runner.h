#pragma once

// Runs command lines in process against simulated units, without Qt, and keeps what the units
// were sent. Each runner has its own runtime folder, so the single-instance mark is its own.
#include "cli/commands.h"
#include "sim/sim_bus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kavlo::cli {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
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
                const std::function<void(sim::SimBus&, SteadyLoop&)>& setUp = {})
    {
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in(answer);
        CommandEnvironment env{
            [&](SteadyLoop& loop) -> std::unique_ptr<HidController> {
                auto bus = std::make_unique<sim::SimBus>(loop);
                for (sim::SimUnit* unit : plugged)
                    bus->plug(*unit);
                for (sim::SimUnit* unit : closed)
                    bus->setAccessible(*unit, false);
                bus->setTraceHook([this](int, std::span<const std::uint8_t> report) {
                    wire.emplace_back(report.begin(), report.end());
                });
                if (setUp)
                    setUp(*bus, loop);
                return bus;
            },
            [this] { return makeInstanceGuard(m_root); }, out, err, in};
        env.program = "kavlo-rx4";
        env.language = language;
        env.readLimit = std::chrono::seconds(10);
        env.waitLimit = std::chrono::seconds(5);
        Outcome result;
        result.status = runCommand(args, env);
        result.out = out.str();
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
    std::string answer;
    int language = 1; // English

private:
    std::filesystem::path m_root;
};

} // namespace kavlo::cli
