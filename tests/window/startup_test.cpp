// Starts the program's start-up sequence as real processes, the way users start copies.
#include "core/app/instance_guard.h"
#include "core/i18n/text_table.h"
#include "support/qt_application.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace kavlo::test {
namespace {

// Generous: only a hung probe ever waits this long.
constexpr int kPatienceMs = 60000;

// Each test gets its own runtime and config folders, so the marks and stored language of one test
// never reach another. Started copies are kept so TearDown can end them.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir can fail to create its folder, and every test depends on both folders.
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_config.isValid());
    }

    void TearDown() override
    {
        // Kills any copy still running, so none outlives the test or its temporary folders, which
        // are destroyed after TearDown.
        for (auto& copy : m_copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(kPatienceMs);
            }
        }
    }

    // A copy of the program with this test's folders and the given language settings.
    QProcess& start(const QString& lang = QStringLiteral("en_US.UTF-8"))
    {
        // Each process is held by a unique_ptr, so the references handed out stay valid when the
        // vector grows.
        auto copy = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Marks and settings go into this test's folders instead of the user's.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LANG"), lang);
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to let lang choose
        // the locale.
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        copy->setProcessEnvironment(environment);
        // Standard error is kept apart so only standard output reaches outcome.
        copy->setProcessChannelMode(QProcess::SeparateChannels);
        copy->start(QStringLiteral(KAVLO_STARTUP_PROBE), {});
        EXPECT_TRUE(copy->waitForStarted(kPatienceMs));
        m_copies.push_back(std::move(copy));
        return *m_copies.back();
    }

    // Waits until the copy has either ended or shown its window; gives all it printed by then.
    static QString outcome(QProcess& copy)
    {
        QByteArray output;
        while (true) {
            // Reads until "running" appears or the copy has ended. A copy that is still running
            // but silent is given the patience time before the next check.
            output += copy.readAllStandardOutput();
            if (output.contains("running") || copy.state() == QProcess::NotRunning)
                break;
            if (!copy.waitForReadyRead(kPatienceMs) && copy.state() != QProcess::NotRunning)
                copy.waitForFinished(kPatienceMs);
        }
        // A final read picks up anything written after "running" was first seen, such as the rest
        // of "running 1".
        output += copy.readAllStandardOutput();
        // Trimming drops the newline, so "running 1\n" compares equal to "running 1".
        return QString::fromUtf8(output).trimmed();
    }

    // True once the copy has ended, by itself or after waiting for it.
    static bool ended(QProcess& copy)
    {
        if (copy.state() != QProcess::NotRunning)
            copy.waitForFinished(kPatienceMs);
        return copy.state() == QProcess::NotRunning;
    }

    static void expectEndWithZero(QProcess& copy)
    {
        ASSERT_TRUE(ended(copy));
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0);
    }

    static void expectSilentEnd(QProcess& copy)
    {
        // A silent end is empty output followed by a normal exit with code 0.
        EXPECT_EQ(outcome(copy), QString());
        expectEndWithZero(copy);
    }

    std::filesystem::path runtimeFolder() const { return m_runtime.path().toStdString(); }

    void storeLanguage(const QVariant& value)
    {
        // This file sits below XDG_CONFIG_HOME in INI format, where the copies started by start
        // look for it.
        QSettings stored(m_config.filePath(QStringLiteral("KAVLO RX 4/User Program.conf")), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Number of language"), value);
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

// Another program's hold on a mark file.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // Unlike the fixture's folders, the descriptor is not checked; a failed open shows as a
        // failed flock.
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

QString textIn(int id, int language)
{
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

TEST_F(StartupTest, ASecondCopyEndsSilentlyAndTheFirstRunsOn)
{
    QProcess& first = start();
    // With en_US and nothing stored, the window reports language index 1.
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));

    expectSilentEnd(start());
    // The second copy ended while the first is still running, so it did not displace the first.
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StartupTest, CopiesStartedTogetherLeaveExactlyOneRunning)
{
    std::vector<QProcess*> copies;
    // The four start without waiting for one another. Each must either show its window or end
    // silently with 0, and exactly one may show it.
    for (int i = 0; i < 4; ++i)
        copies.push_back(&start());
    int running = 0;
    for (QProcess* copy : copies) {
        const QString result = outcome(*copy);
        if (result == QStringLiteral("running 1")) {
            ++running;
        } else {
            EXPECT_EQ(result, QString());
            expectEndWithZero(*copy);
        }
    }
    EXPECT_EQ(running, 1);
}

TEST_F(StartupTest, ACopyThatWasKilledLeavesNoMarkBehind)
{
    QProcess& first = start();
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));
    // kill ends the process without running its shutdown, so only the system's release of its lock
    // can free the mark.
    first.kill();
    ASSERT_TRUE(ended(first));

    EXPECT_EQ(outcome(start()), QStringLiteral("running 1"));
}

TEST_F(StartupTest, ServiceProgramGetsItsMessageInTheChosenLanguage)
{
    // The service lock is held for every case. Each copy must print only caption 590, in the
    // language it picked: de_DE with nothing stored gives 4, and a stored 0 with en_US gives 0.
    HeldLock service(runtimeFolder() / kServiceMarkName);
    struct Case {
        QString lang;
        QVariant stored;
        int language;
    };
    const Case cases[] = {
        {QStringLiteral("de_DE.UTF-8"), QVariant(), 4},
        {QStringLiteral("en_US.UTF-8"), QVariant(0), 0},
    };
    for (const Case& c : cases) {
        // An invalid QVariant means the case stores nothing and uses the locale.
        if (c.stored.isValid())
            storeLanguage(c.stored);
        QProcess& copy = start(c.lang);
        EXPECT_EQ(outcome(copy), textIn(590, c.language)) << c.lang.toStdString();
        expectEndWithZero(copy);
    }
}

TEST_F(StartupTest, AnotherCopyComesBeforeTheServiceProgram)
{
    QProcess& first = start();
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));
    // The service lock is taken only after the first copy runs. The new copy still ends silently,
    // so the check for another copy comes before the check for a service program.
    HeldLock service(runtimeFolder() / kServiceMarkName);
    expectSilentEnd(start());
}

TEST_F(StartupTest, StartLanguageComesFromTheStoreThenTheSystem)
{
    struct Case {
        QString lang;
        QVariant stored;
        QString expected;
    };
    // A stored number wins, as 0 and 9 show. Otherwise the locale decides: de gives 4, fr gives 1
    // and zh_TW gives 2. The text "eleven" falls back to the locale and gives 4.
    const Case cases[] = {
        {QStringLiteral("de_DE.UTF-8"), QVariant(), QStringLiteral("running 4")},
        {QStringLiteral("fr_FR.UTF-8"), QVariant(), QStringLiteral("running 1")},
        {QStringLiteral("zh_TW.UTF-8"), QVariant(), QStringLiteral("running 2")},
        {QStringLiteral("en_US.UTF-8"), QVariant(0), QStringLiteral("running 0")},
        {QStringLiteral("de_DE.UTF-8"), QVariant(9), QStringLiteral("running 9")},
        {QStringLiteral("de_DE.UTF-8"), QVariant(QStringLiteral("eleven")), QStringLiteral("running 4")},
    };
    for (const Case& c : cases) {
        storeLanguage(c.stored);
        QProcess& copy = start(c.lang);
        EXPECT_EQ(outcome(copy), c.expected) << c.lang.toStdString() << " " << c.stored.toString().toStdString();
        // Each case's copy is ended, so the next case's copy is not turned away as a second copy.
        copy.kill();
        copy.waitForFinished(kPatienceMs);
    }
}

TEST_F(StartupTest, StartingStoresNoLanguage)
{
    QProcess& copy = start(QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(outcome(copy), QStringLiteral("running 4"));
    QSettings stored(m_config.filePath(QStringLiteral("KAVLO RX 4/User Program.conf")), QSettings::IniFormat);
    // Start-up chose 4 from the locale yet wrote no language key.
    EXPECT_FALSE(stored.contains(QStringLiteral("Number of language")));
}

} // namespace
} // namespace kavlo::test
