// The commands end to end on simulated units, in process and without Qt.
#include "cli/command_docs.h"
#include "cli/command_runner.h"
#include "cli/command_table.h"
#include "cli/wording.h"
#include "core/app/command_names.h"
#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavlo::cli {
namespace {

using namespace std::chrono_literals;
using sim::SimUnit;

class Commands : public ::testing::Test, public CommandRunner {
protected:
    SimUnit first{sim::Model::Calyx, 1};
    SimUnit second{sim::Model::Calyx, 2};
    SimUnit duo{sim::Model::CalyxDuo, 3};
    SimUnit third{sim::Model::Calyx, 4};
};

// Unit 1 is first given several non-factory settings, including a Wi-Fi name with non-ASCII
// letters and a night timer, so the backup and the apply that follows must carry every one of them
// unchanged for the two settings objects to compare equal.
TEST_F(Commands, BackupOfOneUnitAppliedToAnotherMakesTheirSettingsEqual)
{
    plugged = {&first, &second};
    // The first unit is set up differently from the factory, as an installer leaves it.
    ASSERT_EQ(run({"set", "--unit", "1", "device_mode=slave", "connection_type=with_router", "slave_number=7",
                   "wifi_name=Köln-Дом", "wifi_password=secret-pass", "humidity_threshold=55", "night_timer=07:30"})
                  .status,
              kExitOk);
    // The backup holds the unit's Wi-Fi password, so on POSIX systems the file must come out
    // readable and writable by its owner only: the mode masked with 0777 has to be exactly 0600.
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

    // Apply copies only the settings: the status part, with the serial number, stays each unit's
    // own, which is why the serial numbers must still differ while the settings match.
    const Outcome applied = run({"apply", path("unit.json"), "--unit", "2"});
    ASSERT_EQ(applied.status, kExitOk) << applied.err;
    auto one = showJson("1");
    auto two = showJson("2");
    EXPECT_NE(one["status"]["serial_number"], two["status"]["serial_number"]);
    EXPECT_EQ(one["settings"], two["settings"]);
    // The slave number reads back as 7, the value the user wrote, not the stored form that the
    // dry-run test shows to be one lower.
    EXPECT_EQ(two["settings"]["slave_number"], 7);
    EXPECT_EQ(two["settings"]["night_timer"], "07:30");
}

// Every line of `show` has the window's caption in the user's language, and a value in the words
// `set` takes: each setting's line goes back into `set` and changes nothing.
TEST_F(Commands, ShowCaptionsInTheUsersLanguageAndValuesThatSetTakes)
{
    // The plugged order gives the units their numbers, so `--unit 2` here picks the Calyx DUO.
    plugged = {&first, &duo};
    // The expected slave_ip_mode line in the English case depends on this one-byte value set on
    // the DUO before the runs.
    duo.setValue(ParamSlaveIpMode, std::string(1, '\0'));
    struct Case {
        int language;
        std::vector<std::string> lines;
    };
    // Each case lists only lines that must appear somewhere in show's output for that language
    // number; other lines may come between them in any order.
    const Case cases[] = {
        {1,
         {"2. KAVLO RX 4 [model]: Calyx DUO\n", "SLAVE IP address (DHCP / Static) [slave_ip_mode]: static\n",
          "SLAVE IP address [slave_address]: 192.168.4.2\n",
          "New Wi-Fi password [wifi_password]: (hidden; --show-secrets shows it)\n",
          "Humidity control scenario [humidity_scenario]: boost_and_exhaust\n"}},
        {4,
         {"2. KAVLO RX 4 [model]: Calyx DUO\n", "Slave-IP-Adresse (DHCP / Statisch) [slave_ip_mode]: static\n"}},
    };
    // language is a runner field that each run reads, so setting it before the run changes the
    // wording of the captions.
    for (const Case& c : cases) {
        language = c.language;
        const Outcome shown = run({"show", "--unit", "2"});
        ASSERT_EQ(shown.status, kExitOk) << shown.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(shown.out.find(line), std::string::npos) << line << "in\n" << shown.out;
    }

    // With --show-secrets the password line carries the real value, so every setting line can be
    // fed back into set unchanged.
    const Outcome shown = run({"show", "--unit", "2", "--show-secrets"});
    std::vector<std::string> again{"set", "--unit", "2", "--dry-run"};
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find(" ["), close = line.find("]: ");
        const std::string key = line.substr(open + 2, close - open - 2);
        // Only settings are fed back: the serial number, the model, the filter timer and any key
        // containing _state are left out of the set command line.
        if (key != "serial_number" && key != "model" && key.find("_state") == std::string::npos && key != "filter_timer")
            again.push_back(key + "=" + line.substr(close + 3));
    }
    // More than 20 pairs shows that the parsing above found the settings; with none, the no-change
    // check below would prove little.
    ASSERT_GT(again.size(), 20u);
    // Run as a dry run, so nothing is sent: an empty standard output means no change was listed,
    // and standard error must say that nothing would change.
    const Outcome unchanged = run(again);
    EXPECT_EQ(unchanged.status, kExitOk) << unchanged.err;
    EXPECT_EQ(unchanged.out, "") << "show printed a value other than the unit holds";
    EXPECT_NE(unchanged.err.find("Nothing would change"), std::string::npos) << unchanged.err;
}

TEST_F(Commands, BackupNeverOverwritesWithoutForce)
{
    plugged = {&first};
    { std::ofstream(path("kept.json")) << "mine"; }
    // A file that backup did not write already exists, so without --force the command ends with
    // the usage status.
    const Outcome refused = run({"backup", path("kept.json")});
    EXPECT_EQ(refused.status, kExitUsage);
    {
        // Closed before the forced backup: Windows replaces no file that is still open.
        std::ifstream kept(path("kept.json"));
        // The refused backup left the old contents exactly as they were.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    }
    // With --force the same backup replaces the file.
    EXPECT_EQ(run({"backup", path("kept.json"), "--force"}).status, kExitOk);
}

// Every exit status in the category the README gives it, with a message that names the reason;
// whatever is refused or fails before a write leaves the unit unwritten.
TEST_F(Commands, ExitStatusesFollowTheirCategories)
{
    { std::ofstream(path("bad.json")) << "{ not json"; }
    { std::ofstream(path("unknown.json")) << R"({"format":1,"model":"Calyx","settings":{"fan_speed":3}})"; }
    { std::ofstream(path("duo.json")) << R"({"format":1,"model":"Calyx DUO","settings":{}})"; }
    { std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave"}})"; }
    // One command line per case: the units plugged for it, its arguments, the exit status, a text
    // that standard error must contain, standard input, and whether any report other than a read
    // request may reach the wire.
    struct Case {
        std::vector<SimUnit*> units;
        std::vector<std::string> args;
        int status;
        std::string says;
        std::string input = {};
        // Only the successful set cases expect writes; every refused or failing case must leave
        // the unit unwritten.
        bool writes = false;
    };
    // Cases that expect success give an empty text, which find matches at position 0 in any
    // standard error.
    const std::vector<Case> cases{
        {{&first}, {"show"}, kExitOk, ""},
        {{&first}, {"set", "humidity_threshold=55"}, kExitOk, "", {}, true},
        {{&first}, {"set", "device_mode=slave", "slave_number=9"}, kExitOk, "", {}, true},
        // A wrong command line, or a file that cannot be used.
        {{&first}, {"frobnicate"}, kExitUsage, "unknown command"},
        {{&first}, {"show", "--colour"}, kExitUsage, "unknown option --colour"},
        {{&first}, {"show", "--unit"}, kExitUsage, "--unit needs N"},
        {{&first}, {"show", "--unit", "abc"}, kExitUsage, "--unit takes a unit's number"},
        // A wrong command line is said first, before the units or the values are looked at.
        {{}, {"set", "--unit=0", "colour=red"}, kExitUsage, "--unit takes a unit's number"},
        {{&first}, {"show", "--json=yes"}, kExitUsage, "--json takes no value"},
        {{&first}, {"show", "extra"}, kExitUsage, "unexpected extra"},
        {{&first}, {"backup"}, kExitUsage, "backup needs FILE"},
        {{&first}, {"set", "foo"}, kExitUsage, "expected KEY=VALUE, not foo"},
        {{&first, &second}, {"show"}, kExitUsage, "--unit N"},
        {{&first}, {"apply", path("missing.json")}, kExitUsage, "missing.json: no such file"},
        {{&first}, {"apply", path("bad.json")}, kExitUsage, "not a settings file"},
        {{&first}, {"apply", "-"}, kExitUsage, "JSON object expected", "[1, 2]"},
        {{&first}, {"apply", "-"}, kExitUsage, "format: only version 1", R"({"format":2})"},
        {{&first}, {"apply", path("slave.json"), "--timeout", "5"}, kExitUsage, "--timeout belongs to --wait"},
        {{&first}, {"apply", path("slave.json"), "--wait", "--timeout", "0"}, kExitUsage, "whole seconds"},
        // No unit, no access, a unit that went or failed.
        {{}, {"show"}, kExitNoUnit, "No devices"},
        {{&first}, {"show", "--unit", "2"}, kExitNoUnit, "no unit numbered 2"},
        {{&first}, {"show", "--serial", "nonesuch"}, kExitNoUnit, "no unit with serial number nonesuch"},
        // Refused by a check before anything was sent.
        {{&first}, {"apply", path("unknown.json")}, kExitRefused, "unknown key: fan_speed"},
        {{&first}, {"apply", path("duo.json")}, kExitRefused, "the file is for a Calyx DUO"},
        {{&first}, {"set", "colour=red"}, kExitRefused, "unknown key: colour"},
        {{&first}, {"set", "slave_number=33"}, kExitRefused, "slave_number"},
        {{&first}, {"set", "humidity_threshold=42"}, kExitRefused, "humidity_threshold"},
        {{&first}, {"set", "night_timer=24:00"}, kExitRefused, "night_timer"},
        {{&first}, {"set", "connection_type=with_router", "wifi_name="}, kExitRefused, "1 - 32 bytes"},
        {{&first}, {"restore-defaults"}, kExitRefused, "Nothing was changed", "n\n"},
    };
    // plugged, wire and answer are runner fields, so each case resets them before its run; closed
    // and stopSignal stay empty through the loop.
    for (const Case& c : cases) {
        plugged = c.units;
        wire.clear();
        answer = c.input;
        // The arguments joined with spaces name the case in any failure message.
        std::string line;
        for (const auto& word : c.args)
            line += word + ' ';
        SCOPED_TRACE(line);
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // A report counts as a write when its code byte differs from ParamReadRequest; a case with
        // only read requests just looked at the unit.
        const bool wrote = std::ranges::any_of(wire, [](const auto& report) { return report[1] != ParamReadRequest; });
        EXPECT_EQ(wrote, c.writes);
    }

    // Interrupted while it waits for a unit: the signal's status, nothing written, and no claim
    // that there is no unit.
    plugged = {&first};
    wire.clear();
    bool interrupted = false;
    // The command polls stopSignal; it returns 0 until the timer callback sets the flag, and
    // SIGINT after that.
    stopSignal = [&interrupted] { return interrupted ? SIGINT : 0; };
    // The timer runs on the command's own loop 300 ms in, while --wait is still waiting for a new
    // unit, because the only unit was plugged before the wait started.
    const Outcome waited = run({"apply", path("slave.json"), "--wait"}, [&interrupted](sim::SimController&, SteadyLoop& loop) {
        loop.callAfter(std::chrono::milliseconds(300), [&interrupted] { interrupted = true; });
    });
    // An interrupted command exits with 128 plus the signal number, as a shell reports it.
    EXPECT_EQ(waited.status, 128 + SIGINT) << waited.err;
    EXPECT_NE(waited.err.find("stopped by SIGINT"), std::string::npos) << waited.err;
    EXPECT_EQ(waited.err.find("No devices"), std::string::npos) << waited.err;
    // Only read requests went out before the stop, so nothing reached the unit's settings.
    EXPECT_TRUE(std::ranges::all_of(wire, [](const auto& report) { return report[1] == ParamReadRequest; }));
}

TEST_F(Commands, UnitWithoutAccessIsNamedWithTheFix)
{
    plugged = {&first};
    // closed makes the runner mark the plugged unit as not accessible on the simulated bus.
    closed = {&first};
    // list still succeeds and reports the unit as having no access instead of leaving it out.
    const Outcome listed = run({"list"});
    EXPECT_EQ(listed.status, kExitOk);
    EXPECT_NE(listed.out.find("no access"), std::string::npos);
    // The fix of this system: the device rule of the README on Linux, an administrator on Windows.
    const std::string fix = kThisSystem == System::Linux ? "Access to the unit" : "administrator";
    EXPECT_NE(listed.err.find(fix), std::string::npos) << listed.err;
    // show has no unit it can open, so it ends with the no-unit status and the same hint.
    const Outcome shown = run({"show"});
    EXPECT_EQ(shown.status, kExitNoUnit);
    EXPECT_NE(shown.err.find(fix), std::string::npos) << shown.err;
}

TEST_F(Commands, ReadBackDifferenceEndsWithItsOwnStatus)
{
    plugged = {&first};
    // A unit that keeps its old channel whatever it is told.
    const Outcome result = run({"set", "wifi_channel=3"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // This setUp replaces the runner's trace hook, so during this run no report is kept in wire
    // and onReport is not called.
    const Outcome ignored = run({"set", "wifi_channel=5"}, [this](sim::SimController& bus, SteadyLoop&) {
        bus.setTraceHook([this](int, std::span<const std::uint8_t> report) {
            // When a ParamWriteMode report with 0 in its fourth byte goes out, the channel is put
            // back to the one-byte value 3, so the read-back finds 3 where 5 was sent.
            if (report[1] == ParamWriteMode && report[3] == 0)
                first.setValue(ParamWifiChannel, std::string(1, '\3'));
        });
    });
    // A read-back that differs from what was applied ends with its own status, not success.
    EXPECT_EQ(ignored.status, kExitDifferent);
    EXPECT_NE(ignored.err.find("wifi_channel: applied 5, the unit has 3"), std::string::npos) << ignored.err;
}

TEST_F(Commands, UnitPulledDuringTheCommand)
{
    plugged = {&first};
    int writes = 0;
    // The replaced hook counts every report sent; on the sixth the unit is unplugged in the middle
    // of show.
    const Outcome result = run({"show"}, [&](sim::SimController& bus, SteadyLoop&) {
        bus.setTraceHook([&](int, std::span<const std::uint8_t>) {
            if (++writes == 6)
                bus.unplug(first);
        });
    });
    // A unit lost during a command ends with the no-unit status, and the message says it was
    // disconnected.
    EXPECT_EQ(result.status, kExitNoUnit);
    EXPECT_NE(result.err.find("disconnected"), std::string::npos) << result.err;
}

TEST_F(Commands, DryRunPrintsTheChangesAndWithHexTheReportsAndSendsNone)
{
    plugged = {&first};
    // The dry run lists each change as "key: old → new"; the password shows as hidden on both
    // sides, and its new value never appears.
    const Outcome changes = run({"set", "device_mode=slave", "slave_number=4", "wifi_password=new-secret", "--dry-run"});
    ASSERT_EQ(changes.status, kExitOk) << changes.err;
    EXPECT_NE(changes.out.find("device_mode: master → slave\n"), std::string::npos) << changes.out;
    EXPECT_NE(changes.out.find("slave_number: 1 → 4\n"), std::string::npos) << changes.out;
    EXPECT_NE(changes.out.find("wifi_password: (hidden) → (hidden)\n"), std::string::npos) << changes.out;
    EXPECT_EQ(changes.out.find("new-secret"), std::string::npos) << changes.out;
    // Without --hex no report bytes are printed, so the text of a frame must be absent.
    EXPECT_EQ(changes.out.find("01 0d"), std::string::npos) << "frames without --hex";

    // With --hex the same changes come out followed by the reports that would be sent, as spaced
    // hex bytes.
    const Outcome frames = run({"set", "device_mode=slave", "slave_number=4", "--dry-run", "--hex"});
    ASSERT_EQ(frames.status, kExitOk) << frames.err;
    EXPECT_NE(frames.out.find("device_mode: master → slave\n"), std::string::npos) << frames.out;
    EXPECT_NE(frames.out.find("01 0d 01 01"), std::string::npos); // write mode on
    EXPECT_NE(frames.out.find("01 08 01 03"), std::string::npos); // slave number 4 is stored as 3
    // Only read requests reached the wire, so neither dry run sent a write.
    for (const auto& report : wire)
        EXPECT_EQ(report[1], ParamReadRequest);
}

TEST_F(Commands, WaitAppliesToTheUnitPluggedInLater)
{
    plugged = {&first};
    { std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave"}})"; }
    // The file makes the unit a slave, and --set adds slave_number on top of it; the second unit
    // is plugged 300 ms into the wait on the command's own loop.
    const Outcome result = run({"apply", path("slave.json"), "--wait", "--set", "slave_number=2"},
                           [this](sim::SimController& bus, SteadyLoop& loop) {
                               loop.callAfter(std::chrono::milliseconds(300), [this, &bus] { bus.plug(second); });
                           });
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // The unit that was plugged later becomes unit 2, beside the first one.
    EXPECT_NE(result.out.find("Applied to unit 2"), std::string::npos) << result.out;
    // slave_number=2 is stored as 1, and the slave mode from the file reads back as 0, while the
    // first unit, which the wait ignores, still holds 1.
    EXPECT_EQ(second.byteValue(ParamSlaveNumber), 1);
    EXPECT_EQ(second.byteValue(ParamDeviceMode), 0);
    EXPECT_EQ(first.byteValue(ParamDeviceMode), 1); // the unit already there is left alone
}

// Builds the line that --wait writes to standard error when it finds a unit, with that unit's
// number and serial number.
std::string foundLine(int number, const SimUnit& unit)
{
    return "Found unit " + std::to_string(number) + " (S/N " + unit.value(ParamSerialNumber) + ")";
}

// The installer's day: three slaves set up one after another through one port. The kernel gives
// each the node the last one freed, and each wait says which unit it found.
TEST_F(Commands, WaitFindsEachUnitPluggedIntoTheSamePort)
{
    { std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave"}})"; }
    // The three units are set up in turn as slaves 1, 2 and 3.
    SimUnit* slaves[] = {&first, &second, &third};
    SimUnit* previous = nullptr;
    for (int n = 1; n <= 3; ++n) {
        SimUnit& next = *slaves[n - 1];
        plugged.clear();
        // After the first round the unit set up last is still plugged when the wait starts, as it
        // is on the installer's bench.
        if (previous)
            plugged.push_back(previous); // the wait starts while the last unit is still in
        std::string node;
        const Outcome result = run({"apply", path("slave.json"), "--wait", "--set", "slave_number=" + std::to_string(n)},
                                   [&](sim::SimController& bus, SteadyLoop& loop) {
                                       // At 200 ms the previous unit is pulled and at 400 ms the
                                       // next one is plugged in, so the node the previous unit
                                       // freed is there to be taken.
                                       loop.callAfter(200ms, [&bus, previous] {
                                           if (previous)
                                               bus.unplug(*previous);
                                       });
                                       loop.callAfter(400ms, [&bus, &next, &node] {
                                           bus.plug(next);
                                           // enumerate stops after the first device because the
                                           // callback returns false, and records that device's
                                           // path.
                                           bus.enumerate([&node](HidDevice& device, int) {
                                               node = device.path();
                                               return false;
                                           });
                                       });
                                   });
        ASSERT_EQ(result.status, kExitOk) << n << result.err;
        // In every round the new unit got the same node as the one before it.
        EXPECT_EQ(node, "/dev/sim-hidraw0");
        // By the time the new unit is found it is the only one plugged, so it is always found as
        // unit 1.
        EXPECT_NE(result.err.find(foundLine(1, next)), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("Applied to unit 1"), std::string::npos) << result.out;
        // Slave number n is stored as n - 1, so the third unit holds 2.
        EXPECT_EQ(next.byteValue(ParamSlaveNumber), n - 1);
        previous = &next;
    }
}

// A unit is new when it comes after the last unit was pulled; beside a unit that stays (the
// master, watched by another command) it is new by its serial number alone, whatever node it gets.
TEST_F(Commands, WaitTellsUnitsByTheirSerialNumbers)
{
    { std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave"}})"; }
    // The master is plugged in the cases marked withMaster and must never be written in any of
    // them.
    SimUnit master{sim::Model::Calyx, 9};
    // foundNumber is the unit number the found line must give; 0 means that the wait must time out
    // instead.
    struct Case {
        const char* what;
        bool withMaster;
        bool pullSecond;
        SimUnit* plugs;
        int status;
        int foundNumber;
    };
    // The third case plugs the same unit back beside the master and expects a timeout, because its
    // serial number was already there; in the fourth nothing stays plugged, so the same unit
    // counts as new.
    const Case cases[] = {
        {"the last slave pulled, the next one in its port", true, true, &third, kExitOk, 2},
        {"the next one in another port", true, false, &third, kExitOk, 3},
        {"the last slave pulled and plugged in again", true, true, &second, kExitNoUnit, 0},
        {"the only unit pulled and plugged in again", false, true, &second, kExitOk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second unit is plugged at the start of each case, with the master inserted before it
        // so that the master is unit 1.
        plugged = {&second};
        if (c.withMaster)
            plugged.insert(plugged.begin(), &master);
        // --timeout 2 bounds the wait in the case that finds no new unit, and that case's message
        // names the 2 s.
        const Outcome result = run({"apply", path("slave.json"), "--wait", "--timeout", "2"},
                                   [&](sim::SimController& bus, SteadyLoop& loop) {
                                       loop.callAfter(200ms, [&bus, &c, this] {
                                           if (c.pullSecond)
                                               bus.unplug(second);
                                       });
                                       loop.callAfter(400ms, [&bus, &c] { bus.plug(*c.plugs); });
                                   });
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.foundNumber > 0)
            EXPECT_NE(result.err.find(foundLine(c.foundNumber, *c.plugs)), std::string::npos) << result.err;
        else
            EXPECT_NE(result.err.find("no new unit was plugged in within 2 s"), std::string::npos) << result.err;
    }
    // The master's mode byte is still 1 after all the cases.
    EXPECT_EQ(master.byteValue(ParamDeviceMode), 1) << "the master is never written";
}

// Another program drives the master (another user's, or one run with sudo: here a bus of its own
// that wrote to it). A command on the master is refused with a message that says so; one on a
// slave runs beside it, and list always runs and shows which unit is in use.
TEST_F(Commands, AUnitInUseRefusesASecondProgramAndLeavesTheOthersFree)
{
    plugged = {&first, &second};
    // A second SimController on a loop of its own plays the other program: it checks out the first
    // unit and writes a 65-byte report of zeros, so it holds that unit while the commands run.
    SteadyLoop otherLoop;
    sim::SimController otherProgram(otherLoop);
    otherProgram.plug(first);
    HidDevice* master = otherProgram.checkOutByIndex(0);
    ASSERT_TRUE(master->writeFile(std::vector<std::uint8_t>(65, 0)));

    // status on the held unit ends with the no-unit status and a message that names the unit and
    // says it is in use.
    const Outcome refused = run({"status", "--unit", "1"});
    EXPECT_EQ(refused.status, kExitNoUnit);
    EXPECT_NE(refused.err.find("unit 1: The unit is in use by another program"), std::string::npos) << refused.err;
    // reset-filter on the other unit runs beside the held one and succeeds.
    const Outcome beside = run({"reset-filter", "--unit", "2"});
    EXPECT_EQ(beside.status, kExitOk) << beside.err;
    const Outcome listed = run({"list"});
    EXPECT_EQ(listed.status, kExitOk) << listed.err;
    // list succeeds and marks the held unit with a tab followed by "in use", while the free unit's
    // serial number is listed as well.
    EXPECT_NE(listed.out.find("\tin use\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(second.value(ParamSerialNumber)), std::string::npos) << listed.out;

    // Once the other program checks the device back in, status on unit 1 succeeds.
    otherProgram.checkIn(master);
    EXPECT_EQ(run({"status", "--unit", "1"}).status, kExitOk) << "given back, the unit takes the next program";
}

// Each command's --json parses, and every key it prints is in the documented description; show's
// JSON goes back into apply as it is.
TEST_F(Commands, JsonIsDocumentedAndShowsJsonAppliesBack)
{
    plugged = {&first, &second};
    // A key counts as documented when it appears in backquotes anywhere in the schema text, not
    // only in its own command's section.
    const std::string documented = jsonSchemaMarkdown();
    // Only the top-level keys of the given object are checked, so the nested status and settings
    // objects are checked by separate calls.
    const auto allDocumented = [&documented](const nlohmann::json& object, const std::string& what) {
        for (const auto& [key, value] : object.items())
            EXPECT_NE(documented.find("`" + key + "`"), std::string::npos) << what << ": " << key << " is not documented";
    };
    const Outcome listed = run({"list", "--json"});
    ASSERT_EQ(listed.status, kExitOk) << listed.err;
    const auto units = nlohmann::json::parse(listed.out);
    ASSERT_EQ(units.size(), 2u);
    allDocumented(units[0], "list");
    EXPECT_EQ(units[1]["unit"], 2);
    EXPECT_TRUE(units[1]["serial_number"].is_string());

    const Outcome status = run({"status", "--unit=1", "--json"});
    ASSERT_EQ(status.status, kExitOk) << status.err;
    const auto line = nlohmann::json::parse(status.out);
    allDocumented(line, "status");
    // In status the filter timer is a JSON integer, not text.
    EXPECT_TRUE(line["filter_timer"].is_number_integer());

    const Outcome scanned = run({"scan", "--unit", "1", "--json"});
    ASSERT_EQ(scanned.status, kExitOk) << scanned.err;
    const auto networks = nlohmann::json::parse(scanned.out);
    ASSERT_FALSE(networks.empty());
    allDocumented(networks[0], "scan");
    EXPECT_TRUE(networks[0]["channel"].is_number_integer()) << networks[0];
    // Each network's signal strength is a negative number.
    EXPECT_TRUE(networks[0]["signal_strength"].get<int>() < 0) << networks[0];

    // Unit 1 is moved away from the factory settings so that the copy to unit 2 changes something.
    ASSERT_EQ(run({"set", "--unit", "1", "device_mode=slave", "slave_number=12", "night_timer=21:15"}).status, kExitOk);
    // Unit 2 gets a password of its own, which the apply below must leave alone.
    second.setValue(ParamWifiPassword, "second-pass");
    const Outcome shown = run({"show", "--unit", "1", "--json"});
    ASSERT_EQ(shown.status, kExitOk) << shown.err;
    const auto whole = nlohmann::json::parse(shown.out);
    allDocumented(whole, "show");
    allDocumented(whole["status"], "show's status");
    allDocumented(whole["settings"], "show's settings");
    // Without --show-secrets the settings JSON has no password key, so applying it leaves the
    // other unit's password as it is.
    EXPECT_FALSE(whole["settings"].contains("wifi_password")) << "the password is shown without --show-secrets";

    // show's standard output becomes standard input for `apply -`, which reads the file from
    // there.
    answer = shown.out;
    const Outcome applied = run({"apply", "-", "--unit", "2"});
    ASSERT_EQ(applied.status, kExitOk) << applied.err;
    auto one = showJson("1")["settings"];
    auto two = showJson("2")["settings"];
    EXPECT_EQ(two["wifi_password"], "second-pass") << "each unit keeps its own password";
    // The passwords differ by design, so they are removed before the remaining settings are
    // compared.
    one.erase("wifi_password");
    two.erase("wifi_password");
    EXPECT_EQ(one, two);
}

// The options every command shares: -h after the command, -q, --unit=N, and -- before operands.
TEST_F(Commands, SharedOptions)
{
    plugged = {&first, &second};
    // -h after the command prints that command's usage on standard output with status 0, including
    // each key and the values it takes.
    const Outcome help = run({"apply", "-h"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_NE(help.out.find("usage: kavlo-rx4 apply FILE [--set KEY=VALUE]... [--dry-run] [--hex] [--wait]"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("wifi_security"), std::string::npos) << "the keys are in apply's help";
    EXPECT_NE(help.out.find("one of open, wpa_psk, wpa2_psk, wpa_wpa2_psk"), std::string::npos) << help.out;

    // With -q a successful set writes nothing to either stream.
    const Outcome quiet = run({"set", "--unit=2", "-q", "humidity_threshold=60"});
    EXPECT_EQ(quiet.status, kExitOk) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    // The same value is set again, and without -q the command still reports that it applied it.
    const Outcome loud = run({"set", "--unit=2", "humidity_threshold=60"});
    EXPECT_NE(loud.out.find("Applied to unit 2"), std::string::npos) << loud.out;

    { std::ofstream(path("-dashed.json")) << R"({"format":1,"model":"Calyx","settings":{"slave_number":4}})"; }
    const std::string dashed = path("-dashed.json");
    // The word after -- is taken as the FILE operand, not as an option.
    const Outcome afterDashes = run({"apply", "--unit", "1", "--", path("-dashed.json")});
    EXPECT_EQ(afterDashes.status, kExitOk) << afterDashes.err;
}

// The search's progress text stands on a terminal only while nothing else does, and is gone
// when the command ends; elsewhere there is none.
TEST_F(Commands, ProgressOnlyOnATerminalAndClearedAfter)
{
    plugged = {&first};
    // terminal tells the runner that standard error is a terminal, which is when the command may
    // show progress.
    terminal = true;
    const Outcome shown = run({"scan"});
    ASSERT_EQ(shown.status, kExitOk) << shown.err;
    // Standard error must hold exactly the progress text once, followed by what clearing returns
    // for it, and nothing else.
    EXPECT_EQ(shown.err, "Please wait..." + clearing("Please wait...")) << "shown once and cleared once";
    terminal = false;
    // When standard error is not a terminal nothing goes to it, and standard output is the same as
    // on a terminal, so progress never reaches standard output.
    const Outcome piped = run({"scan"});
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, shown.out);
}

// The usage and the program's entry know every command of the table, and only those.
TEST(CommandTable, TheEntryTheUsageAndTheTableNameTheSameCommands)
{
    std::vector<std::string_view> table;
    // The names are collected in table order.
    for (const CommandSpec* definition : commandTable())
        table.push_back(definition->name);
    // ranges::equal also compares order and count, so the table and kCommandNames hold the same
    // names in the same order.
    EXPECT_TRUE(std::ranges::equal(table, kCommandNames));
    std::ostringstream usage;
    printUsage(usage, "kavlo-rx4");
    // Each name must appear in the usage text after two spaces and before one, as a command entry
    // rather than a word inside other text.
    for (const std::string_view name : table)
        EXPECT_NE(usage.str().find("  " + std::string(name) + " "), std::string::npos) << name;
}

} // namespace
} // namespace kavlo::cli
