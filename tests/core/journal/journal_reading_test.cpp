/*
 * Tests the journal of unit setups, with all times measured from the fixed kNow so results do not
 * depend on the clock. A record written as one line must read back with its fields and never hold
 * a Wi-Fi password. A since value is parsed into a point in time. Earlier records of a unit are
 * searched by role or settings file within a window, and damaged lines of a journal text are
 * skipped with a warning naming their line.
 */
#include "core/journal/journal_reading.h"

#include <gtest/gtest.h>

namespace kavlo {
namespace {

using namespace std::chrono;

// Noon, so offsets of a few hours and the one-hour zone offset stay within the same day.
const system_clock::time_point kNow = sys_days(year(2026) / 12 / 14) + hours(12);

// Every record carries a wifi_password that the journal must drop; role becomes device_mode, the
// value the role search compares.
JournalRecord setUp(const char* serial, const char* role, hours ago, Outcome outcome = Outcome::Held,
                    const char* file = "")
{
    JournalRecord record;
    record.when = kNow - ago;
    record.serial = serial;
    record.settingsFile = file;
    record.verdict.outcome = outcome;
    record.settings = Json{{"device_mode", role}, {"wifi_password", "never-kept"}};
    return record;
}

TEST(JournalRecord, ALineReadsBackAsItWasWrittenAndNeverHoldsThePassword)
{
    JournalRecord record = setUp("Серия-序列-1", "slave", hours(1), Outcome::HeldDifferently, "0123456789abcdef");
    record.face = JournalFace::Command;
    record.commandLine = "kavlo-rx4 apply slave.json";
    record.operation = JournalOperation::Apply;
    record.verdict.differing = {"wifi_channel"};
    record.verdict.exitStatus = 5;
    record.changes = changesBetween(Json{{"wifi_channel", 3}, {"wifi_password", "old-secret"}},
                                    Json{{"wifi_channel", 5}, {"wifi_password", "new-secret"}});
    // The line must be a single line, and none of the three passwords may appear in it. In
    // changes, wifi_channel keeps its old and new values, while the password keeps only "changed":
    // true. Settings come back without wifi_password.
    const std::string line = journalLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const char* secret : {"never-kept", "old-secret", "new-secret"})
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
    const auto back = parseJournalLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->when, record.when);
    EXPECT_EQ(back->serial, record.serial);
    EXPECT_EQ(back->settingsFile, record.settingsFile);
    EXPECT_EQ(back->verdict, record.verdict);
    EXPECT_EQ(back->changes, Json::parse(R"([{"key":"wifi_channel","old":3,"new":5},{"key":"wifi_password","changed":true}])"));
    EXPECT_EQ(back->settings, Json({{"device_mode", "slave"}}));
}

TEST(JournalReading, SinceTakesADurationOrALocalDay)
{
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> since;
    };
    // The user's clock is taken as one hour ahead of UTC.
    const seconds plusOne = hours(1);
    // A duration is a positive number followed directly by one unit letter: s, m, h or d. A bare
    // number, a unit alone, a sign, a blank or a word gives nullopt. A day means local midnight,
    // so with the one-hour offset it lands one hour before UTC midnight. A day that does not exist
    // is refused.
    const Case cases[] = {
        {"8h", kNow - hours(8)},
        {"30m", kNow - minutes(30)},
        {"2d", kNow - days(2)},
        {"90s", kNow - seconds(90)},
        // Midnight on the user's clock, an hour ahead of UTC.
        {"2026-12-14", sys_days(year(2026) / 12 / 14) - hours(1)},
        {"2026-02-30", std::nullopt},
        {"8", std::nullopt},
        {"h", std::nullopt},
        {"-8h", std::nullopt},
        {"8 h", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSince(c.text, kNow, plusOne), c.since) << c.text;
}

TEST(JournalReading, AUnitSetUpWithAnotherRoleWithinTheWindowIsFound)
{
    struct Case {
        const char* label;
        std::vector<JournalRecord> records;
        const char* role;
        bool found;
    };
    // Only the unit's last usable record within the window counts, so a newer record in the asked
    // role hides an older one in another role. A NotTaken record is passed over: in the last case
    // the slave setup stays last, and nothing is found.
    const Case cases[] = {
        {"the master plugged back in for a slave", {setUp("A", "master", hours(2))}, "slave", true},
        {"set up again in the same role", {setUp("A", "slave", hours(2))}, "slave", false},
        {"longer ago than the window", {setUp("A", "master", hours(13))}, "slave", false},
        {"another unit", {setUp("B", "master", hours(2))}, "slave", false},
        {"the last record counts", {setUp("A", "master", hours(3)), setUp("A", "slave", hours(2))}, "slave", false},
        {"a write the unit refused set up nothing",
         {setUp("A", "slave", hours(3)), setUp("A", "master", hours(2), Outcome::NotTaken)}, "slave", false},
    };
    for (const Case& c : cases) {
        const JournalRecord* other = setUpWithOtherRole(c.records, "A", c.role, kNow, hours(12));
        EXPECT_EQ(other != nullptr, c.found) << c.label;
    }
    // setUpWithFile matches on both the serial and the settings file name.
    const std::vector<JournalRecord> withFile{setUp("A", "slave", hours(1), Outcome::Held, "f1")};
    EXPECT_TRUE(setUpWithFile(withFile, "A", "f1", kNow, hours(12)));
    EXPECT_FALSE(setUpWithFile(withFile, "A", "f2", kNow, hours(12)));
}

TEST(JournalReading, ADamagedLineIsSkippedAndNamed)
{
    const std::string whole = journalLine(setUp("A", "slave", hours(1)));
    const std::string text = whole + "\n" + whole.substr(0, 40) + "\n\n" + R"({"format":2})" + "\n" + "[]\n" + whole + "\r\n";
    JournalReading reading;
    readJournalText(text, "journal.jsonl", reading);
    EXPECT_EQ(reading.records.size(), 2u);
    EXPECT_EQ(reading.warnings, (std::vector<std::string>{"journal.jsonl, line 2: not a whole record, skipped",
                                                          "journal.jsonl, line 4: not a whole record, skipped",
                                                          "journal.jsonl, line 5: not a whole record, skipped"}));
}

} // namespace
} // namespace kavlo
