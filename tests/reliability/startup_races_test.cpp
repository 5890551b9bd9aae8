// Start-up as users meet it: many copies at once, copies started in every way a user can start
// them, neighbours who got to the folders first, and a settings file that is not what we wrote.
#include "core/i18n/text_table.h"
#include "gui/app/qsettings_language_store.h"
#include "support/program_copies.h"
#include "support/qt_application.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <pwd.h>
#include <sys/resource.h>

namespace kavlo::test {
namespace {

QString textIn(int id, int language)
{
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(unreadable)");
}

class StartupRaces : public ProgramCopies {
protected:
    QProcess& start(CopySetup setup = {}) { return ProgramCopies::start(setup); }

    std::vector<QProcess*> startTogether(int copies, const CopySetup& setup = {})
    {
        std::vector<QProcess*> started;
        for (int i = 0; i < copies; ++i)
            started.push_back(&start(setup));
        return started;
    }

    void writeSettings(const QByteArray& bytes)
    {
        QFile::remove(settingsPath());
        QDir(settingsPath()).removeRecursively();
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A choice of Ukrainian (3) at the start of a file of size bytes; past it the file is a
    // hole, which takes no room on the disk.
    void writeSettingsOfSize(qint64 size)
    {
        writeSettings("[General]\nNumber%20of%20language=3\n");
        ASSERT_TRUE(QFile::resize(settingsPath(), size));
    }

    // Back to the folders of a user who is logged in, with no marks yet.
    void resetUserFolders()
    {
        endAll();
        std::filesystem::remove_all(runtimePlace().folder);
        std::filesystem::remove_all(homePlace().existing);
        ASSERT_TRUE(makeUserFolders(::geteuid(), ::getegid()));
    }

    // A private folder of this user that is neither of the mark places.
    std::filesystem::path elsewhere(const char* name) const
    {
        const std::filesystem::path folder = root() / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        return folder;
    }
};

TEST_F(StartupRaces, TwentyCopiesStartedAtOnceLeaveExactlyOneRunning)
{
    EXPECT_EQ(runningOf(startTogether(20)), QStringList{QStringLiteral("running 4")});
}

TEST_F(StartupRaces, CopiesStartedWithAnyEnvironmentLeaveExactlyOneRunning)
{
    // The variables that once chose the mark's folder, as a login session, su, sudo, cron or a
    // bare terminal leave them, and as a neighbour would like them.
    const std::filesystem::path runtime = runtimePlace().folder;
    const std::filesystem::path link = root() / "runtime-link";
    std::filesystem::create_directory_symlink(runtime, link);
    const std::filesystem::path openToAll = elsewhere("open");
    std::filesystem::permissions(openToAll, std::filesystem::perms::all);
    // The fixed name in the temporary folder, made first by someone else and open to all.
    const std::filesystem::path temp = elsewhere("tmp");
    const std::filesystem::path squatted = temp / ("kavlo-rx4-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(squatted);
    std::filesystem::permissions(squatted, std::filesystem::perms::all);

    const auto with = [](const char* name, std::filesystem::path value) {
        return [name, value](QProcessEnvironment& environment) {
            environment.insert(QString::fromLatin1(name), QString::fromStdString(value.string()));
        };
    };
    const std::function<void(QProcessEnvironment&)> environments[] = {
        with("XDG_RUNTIME_DIR", runtime),
        [](QProcessEnvironment& environment) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.remove(QStringLiteral("TMPDIR"));
        },
        with("XDG_RUNTIME_DIR", link),
        with("XDG_RUNTIME_DIR", elsewhere("other-runtime")),
        with("XDG_RUNTIME_DIR", openToAll),
        with("XDG_RUNTIME_DIR", root() / "missing"),
        with("HOME", elsewhere("other-home")),
        with("XDG_STATE_HOME", elsewhere("other-state")),
        [with, temp](QProcessEnvironment& environment) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            with("TMPDIR", temp)(environment);
        },
    };
    std::vector<QProcess*> copies;
    for (const auto& environment : environments) {
        CopySetup setup;
        setup.environment = environment;
        copies.push_back(&start(setup));
    }
    EXPECT_EQ(runningOf(copies), QStringList{QStringLiteral("running 4")});
}

TEST_F(StartupRaces, CopiesFromInsideAndOutsideASessionMeet)
{
    // The runtime folder is there only while the user has a session: a copy started by cron or
    // sudo before the user logs in, or after the login manager has cleared it away, does not see
    // it.
    const std::filesystem::path runtime = runtimePlace().folder;
    std::filesystem::remove(runtime);
    ASSERT_EQ(outcome(start()), QStringLiteral("running 4"));
    ASSERT_TRUE(makeUserFolders(::geteuid(), ::getegid()));
    EXPECT_EQ(runningOf({&start()}), QStringList());

    resetUserFolders();
    ASSERT_EQ(outcome(start()), QStringLiteral("running 4"));
    std::filesystem::rename(runtime, root() / "cleared");
    EXPECT_EQ(runningOf({&start()}), QStringList());
}

TEST_F(StartupRaces, AMarkFolderThatIsNotSafeIsPassedOver)
{
    enum class Where { RuntimeFolder, Home, ProgramFolder };
    enum class Spoilt { Missing, OpenToAll, ReadableByOthers, ALink, AFile };
    struct Case {
        const char* name;
        std::vector<std::pair<Where, Spoilt>> spoilt;
    };
    // One place spoilt leaves the other to hold the mark; both spoilt the same way leave none.
    const Case cases[] = {
        {"runtime folder missing", {{Where::RuntimeFolder, Spoilt::Missing}}},
        {"no home", {{Where::Home, Spoilt::Missing}}},
        {"neither", {{Where::RuntimeFolder, Spoilt::Missing}, {Where::Home, Spoilt::Missing}}},
        {"runtime folder open to all", {{Where::RuntimeFolder, Spoilt::OpenToAll}}},
        {"both open to all", {{Where::RuntimeFolder, Spoilt::OpenToAll}, {Where::ProgramFolder, Spoilt::OpenToAll}}},
        {"program folder readable by others", {{Where::ProgramFolder, Spoilt::ReadableByOthers}}},
        {"both readable by others",
         {{Where::RuntimeFolder, Spoilt::ReadableByOthers}, {Where::ProgramFolder, Spoilt::ReadableByOthers}}},
        {"runtime folder a link to a private folder", {{Where::RuntimeFolder, Spoilt::ALink}}},
        {"both links to private folders", {{Where::RuntimeFolder, Spoilt::ALink}, {Where::ProgramFolder, Spoilt::ALink}}},
        {"program folder a file", {{Where::ProgramFolder, Spoilt::AFile}}},
        {"both files", {{Where::RuntimeFolder, Spoilt::AFile}, {Where::ProgramFolder, Spoilt::AFile}}},
    };
    const auto spoil = [this](Where where, Spoilt how) {
        const std::filesystem::path folder = where == Where::RuntimeFolder ? runtimePlace().folder
                                             : where == Where::Home        ? homePlace().existing
                                                                           : homePlace().folder;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder.parent_path());
        switch (how) {
        case Spoilt::Missing:
            break;
        case Spoilt::OpenToAll:
        case Spoilt::ReadableByOthers:
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, how == Spoilt::OpenToAll ? std::filesystem::perms::all
                                                                          : std::filesystem::perms(0755));
            break;
        case Spoilt::ALink:
            std::filesystem::create_directory_symlink(elsewhere("private"), folder);
            break;
        case Spoilt::AFile:
            std::ofstream(folder).put('x');
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetUserFolders();
        for (const auto& [where, how] : c.spoilt)
            spoil(where, how);
        const QStringList running = runningOf(startTogether(3));
        if (c.spoilt.size() == 1) {
            // The other place holds the mark.
            EXPECT_EQ(running, QStringList{QStringLiteral("running 4")});
        } else {
            // Every copy says that it cannot keep others from starting, and runs.
            const QString told = textIn(kMessageNoMarkPlace, 4) + QStringLiteral("\nrunning 4");
            EXPECT_EQ(running, QStringList({told, told, told}));
        }
    }
}

TEST_F(StartupRaces, AnotherUsersCopiesAndFoldersAreNotOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting copies as another user, and making folders of theirs, needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "there is no user nobody to be the neighbour";
    const unsigned neighbourUid = nobody->pw_uid;
    const unsigned neighbourGid = nobody->pw_gid;
    ASSERT_TRUE(makeUserFolders(neighbourUid, neighbourGid));
    CopySetup asNeighbour;
    asNeighbour.runAs = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(neighbourUid),
                                    QStringLiteral("--regid=%1").arg(neighbourGid),
                                    QStringLiteral("--clear-groups")};

    // One copy per user: ours does not stop the neighbour's, nor the neighbour's a second of ours.
    ASSERT_EQ(outcome(start()), QStringLiteral("running 4"));
    EXPECT_EQ(outcome(start(asNeighbour)), QStringLiteral("running 4"));
    EXPECT_EQ(runningOf({&start(asNeighbour), &start()}), QStringList());

    // Our folders, made first by the neighbour, are passed over; when neither is ours the user
    // is told.
    const auto giveAway = [neighbourUid, neighbourGid](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), neighbourUid, neighbourGid), 0);
    };
    resetUserFolders();
    giveAway(runtimePlace().folder);
    EXPECT_EQ(runningOf(startTogether(3)), QStringList{QStringLiteral("running 4")});
    resetUserFolders();
    giveAway(homePlace().folder);
    EXPECT_EQ(runningOf(startTogether(3)), QStringList{QStringLiteral("running 4")});
    endAll();
    giveAway(runtimePlace().folder);
    const QString told = textIn(kMessageNoMarkPlace, 4) + QStringLiteral("\nrunning 4");
    EXPECT_EQ(runningOf({&start()}), QStringList{told});
}

TEST_F(StartupRaces, AFifoInPlaceOfAMarkDoesNotHoldStartUp)
{
    for (const MarkPlace& place : {runtimePlace(), homePlace()}) {
        for (const char* mark : {kServiceMarkName, kInstanceMarkName}) {
            const std::filesystem::path path = place.markFile(mark);
            SCOPED_TRACE(path);
            resetUserFolders();
            std::filesystem::create_directories(place.folder);
            std::filesystem::permissions(place.folder, std::filesystem::perms::owner_all);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            EXPECT_EQ(outcome(start()), QStringLiteral("running 4"));
        }
    }
}

TEST_F(StartupRaces, ABadSettingsFileLeavesTheSystemLanguage)
{
    struct Case {
        const char* name;
        QByteArray contents;
    };
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    const Case cases[] = {
        {"binary noise", noise},
        {"empty value", "[General]\nNumber%20of%20language=\n"},
        {"a word", "[General]\nNumber%20of%20language=eleven\n"},
        {"a list", "[General]\nNumber%20of%20language=1, 2\n"},
        {"a byte array", "[General]\nNumber%20of%20language=@ByteArray(\\x1)\n"},
        {"a broken variant", "[General]\nNumber%20of%20language=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xffQ)\n"},
        {"a rectangle", "[General]\nNumber%20of%20language=@Rect(1 2 3 4)\n"},
        {"ten", "[General]\nNumber%20of%20language=10\n"},
        {"minus one", "[General]\nNumber%20of%20language=-1\n"},
        {"2^32 + 1", "[General]\nNumber%20of%20language=4294967297\n"},
        {"a fraction", "[General]\nNumber%20of%20language=3.0\n"},
        {"no section end", "[General\nNumber%20of%20language=3\n"},
        {"another section", "[Other]\nNumber%20of%20language=3\n"},
        {"a huge line", "[General]\nNumber%20of%20language=" + QByteArray(1 << 20, '7') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.contents);
        EXPECT_EQ(outcome(start()), QStringLiteral("running 4"));
        endAll();
    }

    // What start-up cannot read at all: a folder where the file should be, and a FIFO, whose
    // opening waits for a writer that never comes.
    QFile::remove(settingsPath());
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    EXPECT_EQ(outcome(start()), QStringLiteral("running 4"));
    endAll();
    ASSERT_TRUE(QDir(settingsPath()).removeRecursively());
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    EXPECT_EQ(outcome(start()), QStringLiteral("running 4"));
    endAll();

    // And a good value still wins, so the cases above did not merely miss the file.
    writeSettings("[General]\nNumber%20of%20language=3\n");
    EXPECT_EQ(outcome(start()), QStringLiteral("running 3"));
}

TEST_F(StartupRaces, OnlyTheFirstFewKiBOfTheSettingsFileAreEverRead)
{
    // Each file begins with a good choice; only one that is read no further than its limit can
    // end up in the system's language. Past the limit nothing of it is read, so no size costs
    // start-up any time or memory.
    struct Case {
        const char* name;
        qint64 size;
        const char* expected;
    };
    const Case cases[] = {
        {"0 B", 0, "running 4"},
        {"4 KiB", 4096, "running 3"},
        {"4 KiB + 1", 4097, "running 4"},
        {"100 MB", 100'000'000, "running 4"},
        {"30 GB", 30LL << 30, "running 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettingsOfSize(c.size);
        QProcess& copy = start();
        EXPECT_EQ(outcome(copy), QString::fromLatin1(c.expected));
        EXPECT_EQ(copy.state(), QProcess::Running);
        endAll();
    }
    QFile::remove(settingsPath());
}

TEST_F(StartupRaces, ALinkedSettingsFileIsReadButNeverWrittenThrough)
{
    // The user picks Chinese (2) from the list. Only a file of the store's own takes the pick;
    // through a link it would land in the file the link points to.
    const QString notes = m_config.filePath(QStringLiteral("notes.txt"));
    const QString otherSettings = m_config.filePath(QStringLiteral("other.conf"));
    struct Case {
        const char* name;
        QString target; // empty: a file of its own
        QByteArray contents;
        QString expected;
    };
    // The pick is taken for this run all the same, and said in the language picked.
    const QString notSaved = textIn(kMessageLanguageNotSaved, 2) + QStringLiteral("\nrunning 2");
    const Case cases[] = {
        {"a link to notes", notes, "my notes\n", notSaved},
        {"a link to settings", otherSettings, "[General]\nNumber%20of%20language=3\n", notSaved},
        {"a file", QString(), "[General]\nNumber%20of%20language=3\n", QStringLiteral("running 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        const QString written = c.target.isEmpty() ? settingsPath() : c.target;
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        if (!c.target.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.target, settingsPath()));
        }

        CopySetup picking;
        picking.arguments = QStringList{QStringLiteral("--pick-language"), QStringLiteral("2")};
        EXPECT_EQ(outcome(start(picking)), c.expected);
        endAll();
        if (c.target.isEmpty()) {
            EXPECT_EQ(QSettingsLanguageStore(settingsPath()).read(), std::optional<std::string>("2"));
        } else {
            EXPECT_EQ(QFileInfo(settingsPath()).symLinkTarget(), c.target);
            EXPECT_EQ(fileText(c.target), QString::fromUtf8(c.contents));
        }
    }
}

TEST(LanguageStoreFile, SomethingOtherThanAFileIsNeitherReadNorWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("fifo.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = folder.filePath(QStringLiteral("zero.conf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        QSettingsLanguageStore store(path);
        EXPECT_EQ(store.read(), std::nullopt);
        EXPECT_FALSE(store.write(3));
    }
}

TEST(LanguageStoreFile, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("User Program.conf"));
    QSettingsLanguageStore store(path);
    ASSERT_TRUE(store.write(7));
    const QString before = fileText(path);

    // A disk that fills up after a few bytes: the limit on file sizes fails the write the same
    // way, without the signal that would end the test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    small.rlim_cur = 12;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.write(2);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(path), before);
    EXPECT_EQ(store.read(), std::optional<std::string>("7"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("User Program.conf")})
        << "no half-written file is left beside it";
}

} // namespace
} // namespace kavlo::test
