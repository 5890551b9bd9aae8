// Start-up as users meet it: many copies at once, and a settings file that is not what we wrote.
#include "gui/app/qsettings_language_store.h"
#include "support/qt_application.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace kavlo::test {
namespace {

// Generous: only a hung copy ever waits this long.
constexpr int kPatienceMs = 120000;

class StartupRaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(QDir(m_config.path()).mkpath(QStringLiteral("KAVLO RX 4")));
    }

    void TearDown() override
    {
        for (auto& copy : m_copies) {
            copy->kill();
            copy->waitForFinished(kPatienceMs);
        }
    }

    QString settingsPath() const { return m_config.filePath(QStringLiteral("KAVLO RX 4/User Program.conf")); }

    void writeSettings(const QByteArray& bytes)
    {
        QFile::remove(settingsPath());
        QDir(settingsPath()).removeRecursively();
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QProcess& start(const QString& lang = QStringLiteral("de_DE.UTF-8"))
    {
        return start(lang, m_runtime.path());
    }

    QProcess& start(const QString& lang, const QString& runtimeFolder)
    {
        auto copy = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        // Where the marks go without a usable runtime folder: this test's own, not the machine's.
        environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LANG"), lang);
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        copy->setProcessEnvironment(environment);
        copy->start(QStringLiteral(KAVLO_STARTUP_PROBE), {});
        m_copies.push_back(std::move(copy));
        return *m_copies.back();
    }

    // What the copy printed by the time it ended or showed its window.
    static QString outcome(QProcess& copy)
    {
        QByteArray output;
        while (!output.contains("running") && copy.state() != QProcess::NotRunning) {
            copy.waitForReadyRead(kPatienceMs);
            output += copy.readAllStandardOutput();
        }
        output += copy.readAllStandardOutput();
        return QString::fromUtf8(output).trimmed();
    }

    // Starts copies together; gives how many of them run.
    int runningOf(int copies, const QString& runtimeFolder)
    {
        std::vector<QProcess*> started;
        for (int i = 0; i < copies; ++i)
            started.push_back(&start(QStringLiteral("de_DE.UTF-8"), runtimeFolder));
        int running = 0;
        for (QProcess* copy : started) {
            const QString result = outcome(*copy);
            if (result == QStringLiteral("running 4")) {
                ++running;
                continue;
            }
            EXPECT_EQ(result, QString());
            EXPECT_TRUE(copy->state() == QProcess::NotRunning || copy->waitForFinished(kPatienceMs));
            EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(copy->exitCode(), 0);
        }
        return running;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QTemporaryDir m_temp;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

TEST_F(StartupRaces, TwentyCopiesStartedAtOnceLeaveExactlyOneRunning)
{
    EXPECT_EQ(runningOf(20, m_runtime.path()), 1);
}

TEST_F(StartupRaces, ARuntimeFolderThatCannotHoldTheMarkStillLeavesOneRunning)
{
    const QString openToAll = m_temp.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(openToAll));
    ASSERT_TRUE(QFile::setPermissions(openToAll, QFileDevice::Permissions(0x7777)));
    // Qt makes a missing runtime folder itself, but not one whose parent is missing too.
    const QString folders[] = {m_temp.filePath(QStringLiteral("missing/run")), openToAll};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(runningOf(5, folder), 1);
        for (auto& copy : m_copies) {
            copy->kill();
            copy->waitForFinished(kPatienceMs);
        }
    }
}

TEST_F(StartupRaces, AFifoInPlaceOfAMarkDoesNotHoldStartUp)
{
    for (const char* mark : {"Service_program_Lindqvar_Aurin", "User_program_Lindqvar_Aurin"}) {
        SCOPED_TRACE(mark);
        const QString path = m_runtime.filePath(QString::fromLatin1(mark));
        QFile::remove(path); // the mark file an earlier copy left
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QProcess& copy = start();
        EXPECT_EQ(outcome(copy), QStringLiteral("running 4"));
        copy.kill();
        copy.waitForFinished(kPatienceMs);
        QFile::remove(path);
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
        {"a huge line", "[General]\nNumber%20of%20language=" + QByteArray(1 << 20, '7') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.contents);
        QProcess& copy = start();
        EXPECT_EQ(outcome(copy), QStringLiteral("running 4"));
        copy.kill();
        copy.waitForFinished(kPatienceMs);
    }

    // What start-up cannot read at all: a folder where the file should be, and a FIFO, whose
    // opening waits for a writer that never comes.
    QFile::remove(settingsPath());
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    QProcess& copy = start();
    EXPECT_EQ(outcome(copy), QStringLiteral("running 4"));
    copy.kill();
    copy.waitForFinished(kPatienceMs);
    ASSERT_TRUE(QDir(settingsPath()).removeRecursively());
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    QProcess& waiting = start();
    EXPECT_EQ(outcome(waiting), QStringLiteral("running 4"));
    waiting.kill();
    waiting.waitForFinished(kPatienceMs);

    // And a good value still wins, so the cases above did not merely miss the file.
    writeSettings("[General]\nNumber%20of%20language=3\n");
    EXPECT_EQ(outcome(start()), QStringLiteral("running 3"));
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

} // namespace
} // namespace kavlo::test
