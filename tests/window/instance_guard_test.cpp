/*
 * Tests the instance guard's locks and the language store against real files in temporary folders.
 * FileLockInstanceGuard is checked for mutual exclusion between holders, for release when a holder
 * goes away, and for seeing a service program only while its lock is held. ensurePrivateFolder
 * must create or accept only a real 0700 directory. QSettingsLanguageStore must read back its own
 * writes, return foreign values as text, and report failure where its file cannot exist.
 */
#include "core/app/instance_guard.h"
#include "gui/app/qsettings_language_store.h"
#include "support/qt_application.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo::test {
namespace {

std::filesystem::path pathOf(const QTemporaryDir& dir)
{
    return dir.path().toStdString();
}

// Holds an exclusive lock on a file as another program would, until destroyed.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(m_fd, 0);
        // Non-blocking, so a lock already held elsewhere fails at once instead of hanging the
        // test.
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the descriptor releases the flock lock.
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

mode_t modeOf(const std::filesystem::path& path)
{
    // lstat reports a symlink's own mode, not its target's. The zero-initialised info yields mode
    // 0 if lstat fails.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // 07777 keeps the permission bits together with setuid, setgid and sticky, dropping the file
    // type.
    return info.st_mode & 07777;
}

TEST(InstanceGuard, OnlyOneHolderOfTheMarkAtATime)
{
    QTemporaryDir folder;
    FileLockInstanceGuard first(pathOf(folder));
    FileLockInstanceGuard second(pathOf(folder));
    EXPECT_TRUE(first.takeInstanceMark());
    // Both guards use one folder, so the second holder is refused while the first holds the mark.
    EXPECT_FALSE(second.takeInstanceMark());
    EXPECT_TRUE(first.takeInstanceMark()) << "taking it again is no conflict with itself";
}

TEST(InstanceGuard, MarkIsFreeAgainOnceItsHolderIsGone)
{
    QTemporaryDir folder;
    {
        FileLockInstanceGuard first(pathOf(folder));
        // The first guard is destroyed at the closing brace, before the next one tries.
        ASSERT_TRUE(first.takeInstanceMark());
    }
    FileLockInstanceGuard next(pathOf(folder));
    EXPECT_TRUE(next.takeInstanceMark());
}

TEST(InstanceGuard, ServiceProgramCountsOnlyWhileItHoldsItsMark)
{
    QTemporaryDir folder;
    const auto serviceMark = pathOf(folder) / kServiceMarkName;
    FileLockInstanceGuard guard(pathOf(folder));

    // The checks pass only if liveness comes from the lock, not from the file: no file gives
    // false, a held lock gives true, and a file left unlocked gives false again.
    EXPECT_FALSE(guard.serviceProgramRunning()) << "no mark file";
    {
        HeldLock service(serviceMark);
        EXPECT_TRUE(guard.serviceProgramRunning());
    }
    EXPECT_FALSE(guard.serviceProgramRunning()) << "file left behind by a service program that ended";
    EXPECT_TRUE(std::filesystem::exists(serviceMark));
}

TEST(InstanceGuard, WithoutASafeFolderTheProgramRunsUnmarked)
{
    FileLockInstanceGuard guard(std::nullopt);
    // With no folder there is nothing to lock, so taking the mark succeeds and no service program
    // is seen.
    EXPECT_TRUE(guard.takeInstanceMark());
    EXPECT_FALSE(guard.serviceProgramRunning());
}

TEST(InstanceGuard, PrivateFolderIsMadeOrRefused)
{
    QTemporaryDir base;
    const auto root = pathOf(base);

    const auto fresh = root / "fresh";
    EXPECT_TRUE(ensurePrivateFolder(fresh));
    // A new folder must be exactly owner-only, 0700.
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_TRUE(ensurePrivateFolder(fresh)) << "an existing private folder is fine";

    // mkdir then chmod gives exactly 0755 whatever the umask is; a folder others can read is
    // refused.
    const auto open = root / "open";
    ::mkdir(open.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    EXPECT_FALSE(ensurePrivateFolder(open));

    const auto link = root / "link";
    // A link is refused even when it points at a good private folder.
    std::filesystem::create_directory_symlink(fresh, link);
    EXPECT_FALSE(ensurePrivateFolder(link));

    const auto file = root / "file";
    QFile(QString::fromStdString(file.string())).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ensurePrivateFolder(file));

    // Missing parents are not created, so a two-level path fails.
    EXPECT_FALSE(ensurePrivateFolder(root / "missing" / "deeper"));
}

TEST(LanguageStore, ReadsBackWhatItWrote)
{
    QTemporaryDir folder;
    QSettingsLanguageStore store(folder.filePath(QStringLiteral("User Program.conf")));
    // An empty store reads as nullopt, and a written number reads back as its text.
    EXPECT_EQ(store.read(), std::nullopt);
    EXPECT_TRUE(store.write(7));
    EXPECT_EQ(store.read(), std::optional<std::string>("7"));
    EXPECT_TRUE(store.write(0));
    // 0 is stored and read like any other number, not as absence.
    EXPECT_EQ(store.read(), std::optional<std::string>("0"));
}

TEST(LanguageStore, GivesAForeignValueAsItsText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("User Program.conf"));
    // Writing the key directly in INI format stands for a value some other program left there.
    QSettings(path, QSettings::IniFormat).setValue(QString::fromLatin1(kLanguageValueName), QStringLiteral("French"));
    EXPECT_EQ(QSettingsLanguageStore(path).read(), std::optional<std::string>("French"));
}

TEST(LanguageStore, WriteFailsWhereNoFileCanBeMade)
{
    QTemporaryDir folder;
    // A file where the settings folder should be: no write can succeed, not even as root.
    const QString blocker = folder.filePath(QStringLiteral("KAVLO RX 4"));
    // A file with the settings folder's name blocks creating the folder below it.
    QFile(blocker).open(QIODevice::WriteOnly);
    QSettingsLanguageStore store(blocker + QStringLiteral("/User Program.conf"));
    EXPECT_FALSE(store.write(4));
    EXPECT_EQ(store.read(), std::nullopt);
}

} // namespace
} // namespace kavlo::test
