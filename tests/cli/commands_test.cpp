// The commands end to end on simulated units, in process and without Qt.
#include "cli/command_runner.h"
#include "core/device/param_codes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavlo::cli {
namespace {

using sim::SimUnit;

class Commands : public ::testing::Test, public CommandRunner {
protected:
    SimUnit first{sim::Model::Calyx, 1};
    SimUnit second{sim::Model::Calyx, 2};
    SimUnit duo{sim::Model::CalyxDuo, 3};
};

TEST_F(Commands, BackupOfOneUnitAppliedToAnotherMakesTheirSettingsEqual)
{
    plugged = {&first, &second};
    // The first unit is set up differently from the factory, as an installer leaves it.
    ASSERT_EQ(run({"set", "--unit", "1", "device_mode=slave", "connection_type=with_router", "slave_number=7",
                   "wifi_name=Köln-Дом", "wifi_password=secret-pass", "humidity_threshold=55", "night_timer=07:30"})
                  .status,
              kExitOk);
    const Outcome backup = run({"backup", path("unit.json"), "--unit", "1"});
    ASSERT_EQ(backup.status, kExitOk) << backup.err;
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(path("unit.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // The password is in the file.
    std::ifstream file(path("unit.json"));
    const auto saved = nlohmann::json::parse(file);
    EXPECT_EQ(saved["settings"]["wifi_password"], "secret-pass");
    EXPECT_EQ(saved["model"], "Calyx");

    const Outcome applied = run({"apply", path("unit.json"), "--unit", "2"});
    ASSERT_EQ(applied.status, kExitOk) << applied.err;
    auto one = showJson("1");
    auto two = showJson("2");
    EXPECT_NE(one["serial_number"], two["serial_number"]);
    EXPECT_EQ(one["settings"], two["settings"]);
    EXPECT_EQ(two["settings"]["slave_number"], 7);
    EXPECT_EQ(two["settings"]["night_timer"], "07:30");
}

// Every line of `show` has a caption that names its value, in the user's language.
TEST_F(Commands, ShowCaptionsFitTheirValues)
{
    plugged = {&first, &duo};
    duo.setValue(ParamSlaveIpMode, std::string(1, '\0'));
    struct Case {
        int language;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1,
         {"2. KAVLO RX 4 [model]: Calyx DUO\n", "SLAVE IP address (DHCP / Static) [slave_ip_mode]: Static\n",
          "SLAVE IP address [slave_address]: 192.168.4.2\n", "New Wi-Fi password [wifi_password]: ********\n",
          "Humidity control scenario [humidity_scenario]: Boost and switch to exhaust mode\n"}},
        {4,
         {"2. KAVLO RX 4 [model]: Calyx DUO\n", "Slave-IP-Adresse (DHCP / Statisch) [slave_ip_mode]: Statisch\n"}},
    };
    for (const Case& c : cases) {
        language = c.language;
        const Outcome shown = run({"show", "--unit", "2"});
        ASSERT_EQ(shown.status, kExitOk) << shown.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(shown.out.find(line), std::string::npos) << line << "in\n" << shown.out;
    }
}

TEST_F(Commands, BackupNeverOverwritesWithoutForce)
{
    plugged = {&first};
    { std::ofstream(path("kept.json")) << "mine"; }
    const Outcome refused = run({"backup", path("kept.json")});
    EXPECT_EQ(refused.status, kExitUsage);
    std::ifstream kept(path("kept.json"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    EXPECT_EQ(run({"backup", path("kept.json"), "--force"}).status, kExitOk);
}

// Errors that must stop a command before anything reaches a unit, with their status and a
// message that names the reason.
TEST_F(Commands, RefusalsSendNothing)
{
    { std::ofstream(path("bad.json")) << "{ not json"; }
    { std::ofstream(path("unknown.json")) << R"({"format":1,"model":"Calyx","settings":{"fan_speed":3}})"; }
    { std::ofstream(path("duo.json")) << R"({"format":1,"model":"Calyx DUO","settings":{}})"; }
    struct Case {
        std::vector<SimUnit*> units;
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::vector<Case> cases{
        {{}, {"show"}, kExitNoUnit, "No devices"},
        {{&first, &second}, {"show"}, kExitUsage, "--unit N"},
        {{&first}, {"show", "--unit", "2"}, kExitNoUnit, "no unit numbered 2"},
        {{&first}, {"apply", path("missing.json")}, kExitUsage, "missing.json"},
        {{&first}, {"apply", path("bad.json")}, kExitUsage, "not a settings file"},
        {{&first}, {"apply", path("unknown.json")}, kExitRefused, "fan_speed"},
        {{&first}, {"apply", path("duo.json")}, kExitRefused, "Calyx DUO"},
        {{&first}, {"set", "colour=red"}, kExitRefused, "unknown key: colour"},
        {{&first}, {"set", "slave_number=33"}, kExitRefused, "slave_number"},
        {{&first}, {"set", "humidity_threshold=42"}, kExitRefused, "humidity_threshold"},
        {{&first}, {"set", "night_timer=24:00"}, kExitRefused, "night_timer"},
        // The window's own check, with its message.
        {{&first}, {"set", "connection_type=with_router", "wifi_name="}, kExitRefused, "1 - 32 bytes"},
        {{&first}, {"restore-defaults"}, kExitRefused, "Nothing was changed"},
        {{&first}, {"frobnicate"}, kExitUsage, "unknown command"},
        {{&first}, {"show", "--colour"}, kExitUsage, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        plugged = c.units;
        wire.clear();
        first.clearReceived();
        const Outcome result = run(c.args);
        std::string line;
        for (const auto& word : c.args)
            line += word + ' ';
        EXPECT_EQ(result.status, c.status) << line << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << line << result.err;
        for (const auto& report : wire)
            EXPECT_NE(report[1], ParamWriteMode) << line << "wrote to the unit";
    }
}

TEST_F(Commands, UnitWithoutAccessIsNamedWithTheFix)
{
    plugged = {&first};
    closed = {&first};
    const Outcome listed = run({"list"});
    EXPECT_EQ(listed.status, kExitOk);
    EXPECT_NE(listed.out.find("no access"), std::string::npos);
    EXPECT_NE(listed.err.find("Access to the unit"), std::string::npos);
    const Outcome shown = run({"show"});
    EXPECT_EQ(shown.status, kExitNoUnit);
    EXPECT_NE(shown.err.find("Access to the unit"), std::string::npos);
}

TEST_F(Commands, ReadBackDifferenceEndsWithItsOwnStatus)
{
    plugged = {&first};
    // A unit that keeps its old channel whatever it is told.
    const Outcome result = run({"set", "wifi_channel=3"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const Outcome ignored = run({"set", "wifi_channel=5"}, [this](sim::SimBus& bus, SteadyLoop&) {
        bus.setTraceHook([this](int, std::span<const std::uint8_t> report) {
            if (report[1] == ParamWriteMode && report[3] == 0)
                first.setValue(ParamWifiChannel, std::string(1, '\3'));
        });
    });
    EXPECT_EQ(ignored.status, kExitDifferent);
    EXPECT_NE(ignored.err.find("wifi_channel: applied 5, the unit has 3"), std::string::npos) << ignored.err;
}

TEST_F(Commands, UnitPulledDuringTheCommand)
{
    plugged = {&first};
    int writes = 0;
    const Outcome result = run({"show"}, [&](sim::SimBus& bus, SteadyLoop&) {
        bus.setTraceHook([&](int, std::span<const std::uint8_t>) {
            if (++writes == 6)
                bus.unplug(first);
        });
    });
    EXPECT_EQ(result.status, kExitNoUnit);
    EXPECT_NE(result.err.find("disconnected"), std::string::npos) << result.err;
}

TEST_F(Commands, DryRunPrintsTheReportsAndSendsNone)
{
    plugged = {&first};
    const Outcome result = run({"set", "device_mode=slave", "slave_number=4", "--dry-run"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find("01 0d 01 01"), std::string::npos); // write mode on
    EXPECT_NE(result.out.find("01 08 01 03"), std::string::npos); // slave number 4 is stored as 3
    for (const auto& report : wire)
        EXPECT_EQ(report[1], ParamReadRequest);
}

TEST_F(Commands, WaitAppliesToTheUnitPluggedInLater)
{
    plugged = {&first};
    { std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave"}})"; }
    const Outcome result = run({"apply", path("slave.json"), "--wait", "--set", "slave_number=2"},
                           [this](sim::SimBus& bus, SteadyLoop& loop) {
                               loop.callAfter(std::chrono::milliseconds(300), [this, &bus] { bus.plug(second); });
                           });
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find("Applied to unit 2"), std::string::npos) << result.out;
    EXPECT_EQ(second.byteValue(ParamSlaveNumber), 1);
    EXPECT_EQ(second.byteValue(ParamDeviceMode), 0);
    EXPECT_EQ(first.byteValue(ParamDeviceMode), 1); // the unit already there is left alone
}

} // namespace
} // namespace kavlo::cli
