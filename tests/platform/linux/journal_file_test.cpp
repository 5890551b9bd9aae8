// The journal's file on Linux: what a crash in the middle of a write leaves, the rotation, and
// who may read it.
#include "platform/journal_file.h"
#include "platform/small_file.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>

namespace kavlo {
namespace {

namespace fs = std::filesystem;

JournalRecord numbered(int number, std::size_t padding = 0)
{
    JournalRecord record;
    record.when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + std::chrono::seconds(number);
    record.serial = "S" + std::to_string(number);
    record.model = "Calyx";
    record.verdict.outcome = Outcome::Held;
    // A long network name makes a write that the kernel may cut.
    record.settings = Json{{"wifi_name", std::string(padding, 'n')}};
    return record;
}

class JournalFile : public ::testing::Test {
protected:
    JournalFile()
        : folder(fs::temp_directory_path() / ("kavlo-journal-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(folder);
    }
    ~JournalFile() override { fs::remove_all(folder); }

    fs::path folder;
    fs::path file() const { return folder / "state" / "kavlo-rx4" / "journal.jsonl"; }
};

// A writer killed at many moments: within a line, between lines, between the write and the flush.
// Every line before the cut one reads back whole, the cut one is skipped with a warning, and the
// next record written is whole again.
TEST_F(JournalFile, AKillAtAnyMomentOfAWriteLeavesEveryEarlierLineReadable)
{
    for (int moment = 1; moment <= 12; ++moment) {
        SCOPED_TRACE(moment);
        fs::remove_all(folder);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(ready[0]);
            FileJournalStore store(file());
            for (int number = 1;; ++number) {
                // Told before each write, so the parent's kill falls at another place of it each time.
                (void)!::write(ready[1], "w", 1);
                if (store.append(journalLine(numbered(number, 256 << 10))))
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        char told = 0;
        for (int seen = 0; seen < (moment + 1) / 2; ++seen)
            ASSERT_EQ(::read(ready[0], &told, 1), 1);
        // Odd moments fall as the write begins, even ones further inside it or after it.
        if (moment % 2 == 0)
            for (int turn = 0; turn < moment * 50; ++turn)
                ::sched_yield();
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ::close(ready[0]);

        std::string error;
        const JournalReading before = readJournal(file(), &error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_LE(before.warnings.size(), 1u);
        // Whole and in order; the oldest may have gone with a rotation.
        for (std::size_t i = 1; i < before.records.size(); ++i)
            EXPECT_EQ(std::stoi(before.records[i].serial.substr(1)), std::stoi(before.records[i - 1].serial.substr(1)) + 1);

        ASSERT_FALSE(appendJournalLine(file(), journalLine(numbered(1000))).has_value());
        const JournalReading after = readJournal(file(), &error);
        ASSERT_EQ(after.records.size(), before.records.size() + 1);
        EXPECT_EQ(after.records.back().serial, "S1000");
        EXPECT_EQ(after.warnings.size(), before.warnings.size());
    }
}

TEST_F(JournalFile, RotationKeepsTheNewestRecords)
{
    constexpr std::uintmax_t kBound = 4000;
    FileJournalStore store(file(), kBound);
    const std::size_t lineSize = journalLine(numbered(1)).size() + 1;
    constexpr int kRecords = 200;
    for (int number = 1; number <= kRecords; ++number)
        ASSERT_FALSE(store.append(journalLine(numbered(number))).has_value());
    std::string error;
    const JournalReading reading = readJournal(file(), &error);
    ASSERT_TRUE(error.empty()) << error;
    // At least the bound's worth of the newest, in order, ending with the last one written.
    ASSERT_GE(reading.records.size() * lineSize, kBound);
    ASSERT_LT(reading.records.size(), static_cast<std::size_t>(kRecords));
    for (std::size_t i = 0; i < reading.records.size(); ++i)
        EXPECT_EQ(reading.records[i].serial, "S" + std::to_string(kRecords - reading.records.size() + 1 + i));
    EXPECT_LE(fs::file_size(file()), kBound);
    EXPECT_LE(fs::file_size(rotatedJournalFile(file())), kBound);
}

TEST_F(JournalFile, OnlyItsUserMayReadIt)
{
    fs::create_directories(file().parent_path());
    // A journal copied in readable by everyone becomes the user's alone at the next record.
    ASSERT_TRUE(replaceFile(file(), ""));
    fs::permissions(file(), fs::perms::all);
    ASSERT_FALSE(appendJournalLine(file(), journalLine(numbered(1))).has_value());
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    fs::remove_all(folder);
    ASSERT_FALSE(appendJournalLine(file(), journalLine(numbered(1))).has_value());
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(JournalFile, ALinkOrAFifoIsNeverWrittenThrough)
{
    fs::create_directories(file().parent_path());
    fs::create_symlink(folder / "elsewhere", file());
    EXPECT_TRUE(appendJournalLine(file(), "{}").has_value());
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    fs::remove(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_TRUE(appendJournalLine(file(), "{}").has_value());
}

TEST_F(JournalFile, TheStateFolderFollowsTheEnvironment)
{
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string savedState = state ? state : "";
    ::setenv("HOME", "/home/installer", 1);
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(journalFile(), fs::path("/var/state/kavlo-rx4/journal.jsonl"));
    // A relative XDG path is not one.
    ::setenv("XDG_STATE_HOME", "state", 1);
    EXPECT_EQ(journalFile(), fs::path("/home/installer/.local/state/kavlo-rx4/journal.jsonl"));
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(journalFile(), fs::path("/home/installer/.local/state/kavlo-rx4/journal.jsonl"));
    ::setenv("HOME", savedHome.c_str(), 1);
    if (state)
        ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

} // namespace
} // namespace kavlo
