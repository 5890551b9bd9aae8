// The journal as the commands write and read it, and the report made from it, on simulated units.
#include "cli/command_runner.h"
#include "core/device/param_codes.h"
#include "core/journal/journal_reading.h"
#include "platform/journal_file.h"
#include "platform/small_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kavlo::cli {
namespace {

namespace fs = std::filesystem;
using sim::SimUnit;

class Journal : public ::testing::Test, public CommandRunner {
protected:
    // The journal sits in the state folder under the runner's own path; a test may point it
    // elsewhere before running commands, as the unwritable-folder test does.
    Journal() { journal = fs::path(path("state")) / "journal.jsonl"; }

    // Reads the whole journal and fails the test on any read error or warning, so a damaged line
    // shows up here; a test that expects a cut line calls readJournal itself.
    std::vector<JournalRecord> records()
    {
        std::string error;
        const JournalReading reading = readJournal(*journal, &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(reading.warnings.empty());
        return reading.records;
    }

    // Reads at most 1 << 24 = 16,777,216 bytes; a missing or unreadable file gives an empty text,
    // so searches in it find nothing.
    std::string fileText(const fs::path& file) { return readSmallFile(file, 1 << 24).value_or(""); }

    // Unit number 1 of the Calyx model; its serial ends in that number, as the records checked
    // below show.
    SimUnit unit{sim::Model::Calyx, 1};
};

TEST_F(Journal, EachOperationIsRecordedWithTheCommandsVerdict)
{
    // One command per case, with the record it must leave: exit status, operation, outcome, the
    // keys held differently, and one key that must appear among the changes.
    struct Case {
        const char* label;
        std::vector<std::string> args;
        // Installed on the bus before the command runs; it may change the unit mid-command or
        // raise the stop flag that stopSignal reports.
        std::function<void(SimUnit&, sim::SimController&, bool& stopAsked)> setUp; // before the command runs
        int status;
        JournalOperation operation;
        kavlo::Outcome outcome;
        std::vector<std::string> differing;
        const char* changedKey; // a key the record's changes must hold
    };
    // After a write report whose fourth byte is zero, the unit sets its channel back to byte 3, so
    // the value read back differs from the 5 that was asked for.
    const auto keepsChannel = [](SimUnit& u, sim::SimController& bus, bool&) {
        bus.setTraceHook([&u](int, std::span<const std::uint8_t> report) {
            if (report[1] == ParamWriteMode && report[3] == 0)
                u.setValue(ParamWifiChannel, std::string(1, '\3'));
        });
    };
    // Raises the flag at the first write, so the command sees SIGINT while applying and must exit
    // with 128 + SIGINT.
    const auto stopOnFirstWrite = [](SimUnit&, sim::SimController& bus, bool& stopAsked) {
        bus.setTraceHook([&stopAsked](int, std::span<const std::uint8_t> report) {
            if (report[1] == ParamWriteMode)
                stopAsked = true;
        });
    };
    const Case cases[] = {
        {"apply held", {"set", "wifi_channel=5"}, {}, kExitOk, JournalOperation::Apply, kavlo::Outcome::Held, {}, "wifi_channel"},
        {"apply held differently", {"set", "wifi_channel=5"}, keepsChannel, kExitDifferent, JournalOperation::Apply,
         kavlo::Outcome::HeldDifferently, {"wifi_channel"}, "wifi_channel"},
        {"apply not taken", {"set", "wifi_channel=5"},
         [](SimUnit& u, sim::SimController& bus, bool&) {
             // The first write is let through and every later one refused, so the apply is
             // recorded as not taken.
             bus.setTraceHook([&u](int, std::span<const std::uint8_t> report) {
                 if (report[1] == ParamWriteMode)
                     u.faults().refuseWrites = true;
             });
         },
         kExitNoUnit, JournalOperation::Apply, kavlo::Outcome::NotTaken, {}, "wifi_channel"},
        {"apply stopped by a signal", {"set", "wifi_channel=5"}, stopOnFirstWrite, 128 + SIGINT, JournalOperation::Apply,
         kavlo::Outcome::Stopped, {}, "wifi_channel"},
        {"restore held", {"restore-defaults", "--yes"}, {}, kExitOk, JournalOperation::RestoreDefaults, kavlo::Outcome::Held, {},
         "wifi_channel"},
        {"filter reset held", {"reset-filter"}, {}, kExitOk, JournalOperation::FilterReset, kavlo::Outcome::Held, {}, "filter_timer"},
        {"filter reset that kept its count", {"reset-filter"},
         [](SimUnit& u, sim::SimController&, bool&) { u.faults().keepsFilterCount = true; }, kExitDifferent,
         JournalOperation::FilterReset, kavlo::Outcome::HeldDifferently, {"filter_timer"}, "filter_timer"},
    };
    // A fresh unit and an emptied state folder per case, so each command leaves exactly one record
    // and no earlier case leaks into it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimUnit fresh{sim::Model::Calyx, 1};
        // Away from the factory's, so a restore changes it.
        fresh.setValue(ParamWifiChannel, std::string(1, '\11'));
        // A filter count away from zero gives a reset something to change; with keepsFilterCount
        // the unit keeps it and the reset is held differently.
        fresh.setFilterSeconds(5000);
        plugged = {&fresh};
        fs::remove_all(journal->parent_path());
        bool stopAsked = false;
        // The runner polls this between steps; zero means no stop was asked.
        stopSignal = [&stopAsked] { return stopAsked ? SIGINT : 0; };
        const Outcome result = run(c.args, [&](sim::SimController& bus, SteadyLoop&) {
            if (c.setUp)
                c.setUp(fresh, bus, stopAsked);
        });
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto written = records();
        // ASSERT returns from the whole test, so once one case fails here the cases after it are
        // not run.
        ASSERT_EQ(written.size(), 1u);
        const JournalRecord& record = written.front();
        EXPECT_EQ(record.operation, c.operation);
        EXPECT_EQ(record.verdict.outcome, c.outcome);
        EXPECT_EQ(record.verdict.differing, c.differing);
        EXPECT_EQ(record.verdict.exitStatus, c.status);
        EXPECT_EQ(record.face, JournalFace::Command);
        EXPECT_EQ(record.serial, "CLX-2403-000000000000001");
        EXPECT_EQ(record.model, "Calyx");
        EXPECT_FALSE(record.node.empty());
        // Each change is a JSON object with a "key" member; any one matching the case's key is
        // enough.
        EXPECT_TRUE(std::ranges::any_of(record.changes, [&c](const Json& change) { return change["key"] == c.changedKey; }))
            << record.changes.dump();
        // A command that ended well waits for a poll; the others are written as they stand.
        EXPECT_EQ(record.links.size(), c.status == kExitOk || c.status == kExitDifferent ? 2u : 0u) << record.links.dump();
    }
}

TEST_F(Journal, NothingSentNothingRecorded)
{
    // Refused values, dry runs and plain reads send no writes and must not create the journal
    // file.
    plugged = {&unit};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "wifi_channel=99"}, {"set", "--dry-run", "wifi_channel=5"}, {"show"}}) {
        const Outcome result = run(args);
        EXPECT_NE(result.status, -1);
        EXPECT_FALSE(fs::exists(*journal)) << args[1];
    }
}

TEST_F(Journal, ThePasswordIsNeverInTheJournalTheReportOrTheCsv)
{
    plugged = {&unit};
    const std::string password = "Zq8-secret-Wort";
    // A settings file in format 1 that makes the unit a slave and sets the password; applying it
    // writes the first record.
    std::ofstream(path("slave.json")) << R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave","wifi_password":")"
                                      << password << "\"}}\n";
    ASSERT_EQ(run({"apply", path("slave.json")}).status, kExitOk);
    // The second password begins with the first, so searching for the first also catches any text
    // that holds the second.
    ASSERT_EQ(run({"set", "wifi_password=" + password + "2"}).status, kExitOk);
    const Outcome html = run({"report", path("day.html")});
    const Outcome csv = run({"report", path("day.csv")});
    const Outcome listed = run({"journal"});
    const Outcome json = run({"journal", "--json"});
    for (const Outcome* outcome : {&html, &csv, &listed, &json})
        ASSERT_EQ(outcome->status, kExitOk) << outcome->err;
    const auto written = records();
    ASSERT_EQ(written.size(), 2u);
    // That it changed is kept, and the command line masks it.
    EXPECT_NE(written[1].changes.dump().find(R"({"key":"wifi_password","changed":true})"), std::string::npos);
    EXPECT_NE(written[1].commandLine.find("wifi_password=(hidden)"), std::string::npos);
    // The journal file, both report files, and the listing's output and errors, plain and JSON,
    // are all searched.
    for (const std::string& text : {fileText(*journal), fileText(path("day.html")), fileText(path("day.csv")), listed.out,
                                    json.out, listed.err})
        EXPECT_EQ(text.find(password), std::string::npos) << text;
}

// A journal written by hand: one unit a day, and a line cut by a crash in the middle.
TEST_F(Journal, PrintsTheRecordsTheFiltersAdmitAndSkipsADamagedLine)
{
    const auto now = std::chrono::system_clock::now();
    // Builds one record as the window would write it, time-stamped a number of hours before now
    // and cut to whole seconds.
    const auto line = [&](const char* serial, std::chrono::hours ago) {
        JournalRecord record;
        record.when = std::chrono::floor<std::chrono::seconds>(now - ago);
        record.serial = serial;
        record.model = "Calyx";
        record.face = JournalFace::Window;
        record.operation = JournalOperation::WifiApply;
        record.verdict.outcome = kavlo::Outcome::Held;
        record.changes = Json::array({{{"key", "slave_number"}, {"old", 1}, {"new", 2}}});
        return journalLine(record) + "\n";
    };
    fs::create_directories(journal->parent_path());
    // Records 50, 10 and 1 hours old, with a cut third line between the second and the last.
    std::ofstream(*journal) << line("OLD-1", std::chrono::hours(50)) << line("MID-2", std::chrono::hours(10))
                            << R"({"format":1,"utc":"2026-)" << "\n"
                            << line("NEW-3", std::chrono::hours(1));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> serials;
    };
    // A 12h window admits the records 10h and 1h old; 30m admits none, since the newest is an hour
    // old.
    const Case cases[] = {
        {{"journal"}, {"OLD-1", "MID-2", "NEW-3"}},
        {{"journal", "--since", "12h"}, {"MID-2", "NEW-3"}},
        {{"journal", "--serial", "MID-2"}, {"MID-2"}},
        {{"journal", "--since", "30m"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, kExitOk);
        // Every listing warns about the cut line, whatever its filters admit.
        EXPECT_NE(result.err.find("journal.jsonl, line 3: not a whole record, skipped"), std::string::npos) << result.err;
        std::vector<std::string> shown;
        // Builds the list in a fixed order, so this checks which serials appear, not the order of
        // the output.
        for (const char* serial : {"OLD-1", "MID-2", "NEW-3"})
            if (result.out.find(serial) != std::string::npos)
                shown.emplace_back(serial);
        EXPECT_EQ(shown, c.serials) << result.out;
    }
    // Quiet JSON output holds exactly the two admitted records, the newest last.
    const Outcome json = run({"journal", "--json", "--since", "12h", "-q"});
    const Json array = Json::parse(json.out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1]["unit"]["serial_number"], "NEW-3");
    // A word that is not a duration is a usage error.
    EXPECT_EQ(run({"journal", "--since", "yesterday"}).status, kExitUsage);
}

// Where the journal cannot be written the unit is still set up, and the command says so.
TEST_F(Journal, AStateFolderThatCannotBeWrittenLeavesTheApplyWorking)
{
    plugged = {&unit};
    // A regular file where the folder should be; what root cannot write either.
    std::ofstream(path("not-a-folder")) << "x";
    journal = fs::path(path("not-a-folder")) / "journal.jsonl";
    const Outcome result = run({"set", "wifi_channel=8"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find("Applied to unit 1"), std::string::npos);
    EXPECT_NE(result.err.find("the journal could not be written"), std::string::npos) << result.err;
    // Octal 10 is byte 8, the channel that was set.
    EXPECT_EQ(unit.value(ParamWifiChannel), std::string(1, '\10'));
}

TEST_F(Journal, AFullDiskLeavesTheApplyWorkingAndEarlierRecordsWhole)
{
    plugged = {&unit};
    ASSERT_EQ(run({"set", "wifi_channel=3"}).status, kExitOk);
    const std::string before = fileText(*journal);
    ASSERT_FALSE(before.empty());
    // The disk fills up within the next record: the process may write a few bytes more.
    int toParent[2];
    // The next command runs in a child process, so the file-size limit and the ignored signal stay
    // out of the test process; the child sends its exit status and errors back through the pipe.
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toParent[0]);
        // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Twenty bytes beyond the existing journal: room for part of the next record, not all of
        // it.
        const rlimit limit{static_cast<rlim_t>(before.size() + 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome result = run({"set", "wifi_channel=4"});
        const std::string said = std::to_string(result.status) + "\n" + result.err;
        (void)!::write(toParent[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(toParent[1]);
    std::string said;
    char buffer[4096];
    // Reads until end of file, which comes once the child has exited and its write end is closed.
    for (ssize_t got; (got = ::read(toParent[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(toParent[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    // Status 0 before the newline: the apply succeeded though its record was cut.
    EXPECT_EQ(said.substr(0, 2), "0\n") << said;
    EXPECT_NE(said.find("the journal could not be written"), std::string::npos) << said;
    // The cut record is the last line; the one before it is whole, and the next record is too.
    ASSERT_EQ(run({"set", "wifi_channel=5"}).status, kExitOk);
    std::string error;
    const JournalReading reading = readJournal(*journal, &error);
    ASSERT_EQ(reading.records.size(), 2u) << fileText(*journal);
    EXPECT_EQ(reading.warnings.size(), 1u);
    EXPECT_EQ(reading.records[0].settings["wifi_channel"], 3);
    EXPECT_EQ(reading.records[1].settings["wifi_channel"], 5);
}

TEST_F(Journal, TheReportListsEachUnitAsItsLastWriteLeftIt)
{
    SimUnit second{sim::Model::CalyxDuo, 2};
    plugged = {&unit, &second};
    // Unit 1 is written twice; the report must show the slave number 6 from its last write, not 2.
    ASSERT_EQ(run({"set", "--unit", "1", "device_mode=slave", "slave_number=2"}).status, kExitOk);
    ASSERT_EQ(run({"set", "--unit", "1", "slave_number=6"}).status, kExitOk);
    ASSERT_EQ(run({"set", "--unit", "2", "device_mode=master"}).status, kExitOk);
    // Language 0 gives the Russian column headings and role names checked below.
    language = 0;
    ASSERT_EQ(run({"report", path("day.csv"), "--title", "Дом"}).status, kExitOk);
    const std::string csv = fileText(path("day.csv"));
    // The CSV opens with the UTF-8 byte order mark, quotes every field and ends rows with CRLF.
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF\"Серийный номер\",\"Модель\",\"Роль\",")) << csv;
    EXPECT_NE(csv.find("\r\n\"CLX-2403-000000000000001\",\"Calyx\",\"Ведомый\",\"6\","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n\"DUO-2403-000000000000002\",\"Calyx DUO\",\"Ведущий\",\"\","), std::string::npos) << csv;
    // A header and one row per unit make three line ends, though unit 1 was written twice.
    EXPECT_EQ(std::ranges::count(csv, '\n'), 3);

    // "-" sends the HTML report to standard output; the serial filter keeps only the second unit,
    // and the title must come out escaped.
    const Outcome html = run({"report", "-", "--serial", "DUO-2403-000000000000002", "--title", "<Дом & сад>"});
    EXPECT_NE(html.out.find("<h1>&lt;Дом &amp; сад&gt;</h1>"), std::string::npos);
    EXPECT_EQ(html.out.find("CLX-2403"), std::string::npos);
    // The page must load nothing from outside: no scripts, sources, links or CSS URLs.
    for (const char* outside : {"<script", "src=", "href=", "url("})
        EXPECT_EQ(html.out.find(outside), std::string::npos) << outside;
}

} // namespace
} // namespace kavlo::cli
