// Starts the program's start-up sequence as real processes, the way users start copies.
#include "core/app/instance_guard.h"
#include "core/i18n/text_table.h"
#include "support/program_copies.h"
#include "support/qt_application.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

// outcome reads what a copy prints. A copy that stays prints "running N", where N is the language
// it started in, as the language test's rows show. A copy that ends prints a message or nothing.
class StartupTest : public ProgramCopies {
protected:
    // A copy of the program with this test's folders and the given language settings.
    QProcess& start(const QString& lang = QStringLiteral("en_US.UTF-8"))
    {
        CopySetup setup;
        setup.lang = lang;
        return ProgramCopies::start(setup);
    }

    // Both checks are needed: empty output alone would also pass for a copy that crashed before
    // printing.
    static void expectSilentEnd(QProcess& copy)
    {
        EXPECT_EQ(outcome(copy), QString());
        expectEndWithZero(copy);
    }

    void storeLanguage(const QVariant& value)
    {
        // QSettings writes to disk at the latest when stored is destroyed at the end of this call,
        // so the value is in the file before the next copy starts and reads it.
        QSettings stored(settingsPath(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Number of language"), value);
    }
};

// The size is passed explicitly because the string_view need not end in a null character.
QString textIn(int id, int language)
{
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

TEST_F(StartupTest, ASecondCopyEndsSilentlyAndTheFirstRunsOn)
{
    QProcess& first = start();
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));

    expectSilentEnd(start());
    EXPECT_EQ(first.state(), QProcess::Running);
}

// The user who starts the program again wants its window: the running copy's comes back from the
// task bar, called through its mark, and the second copy still ends silently.
TEST_F(StartupTest, ASecondStartRestoresTheMinimisedWindow)
{
    CopySetup minimised;
    minimised.lang = QStringLiteral("en_US.UTF-8");
    minimised.arguments = {QStringLiteral("--minimise")};
    QProcess& first = ProgramCopies::start(minimised);
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));

    expectSilentEnd(start());
    QByteArray said;
    // Output may arrive in several chunks, so it is gathered until it holds the word or a wait of
    // kPatienceMs passes with nothing new.
    while (!said.contains("restored") && first.waitForReadyRead(kPatienceMs))
        said += first.readAllStandardOutput();
    EXPECT_EQ(said.trimmed(), QByteArray("restored"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StartupTest, CopiesStartedTogetherLeaveExactlyOneRunning)
{
    std::vector<QProcess*> copies;
    // All four copies are launched before any outcome is read, so their start-ups overlap and race
    // for the one place.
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
    first.kill();
    // The killed copy gets no chance to clean up, so a fresh copy that still starts shows the mark
    // does not outlast the process holding it.
    ASSERT_TRUE(ended(first));

    EXPECT_EQ(outcome(start()), QStringLiteral("running 1"));
}

TEST_F(StartupTest, ServiceProgramGetsItsMessageInTheChosenLanguage)
{
    HeldLock service(runtimePlace().markFile(kServiceMarkName));
    struct Case {
        QString lang;
        QVariant stored;
        int language;
    };
    // The German row stores nothing and expects the message in language 4, the one a German system
    // gives. The English row stores 0 and expects language 0.
    const Case cases[] = {
        {QStringLiteral("de_DE.UTF-8"), QVariant(), 4},
        {QStringLiteral("en_US.UTF-8"), QVariant(0), 0},
    };
    for (const Case& c : cases) {
        if (c.stored.isValid())
            storeLanguage(c.stored);
        QProcess& copy = start(c.lang);
        EXPECT_EQ(outcome(copy), textIn(590, c.language)) << c.lang.toStdString();
        expectEndWithZero(copy);
    }
}

TEST_F(StartupTest, ServiceProgramIsSeenInTheHomeFolderToo)
{
    const MarkPlace home = homePlace();
    std::filesystem::create_directories(home.folder);
    std::filesystem::permissions(home.folder, std::filesystem::perms::owner_all);
    HeldLock service(home.markFile(kServiceMarkName));
    QProcess& copy = start();
    EXPECT_EQ(outcome(copy), textIn(590, kEnglish));
    expectEndWithZero(copy);
}

TEST_F(StartupTest, WithoutASafePlaceForTheMarkTheUserIsToldAndTheProgramRuns)
{
    // No session (no runtime folder), and the program's folder in the home open to everyone.
    std::filesystem::remove(runtimePlace().folder);
    std::filesystem::create_directories(homePlace().folder);
    // perms::all opens the folder to every user, so it is not accepted as a place for the mark,
    // and the runtime folder is gone too.
    std::filesystem::permissions(homePlace().folder, std::filesystem::perms::all);
    // Run twice: without a place for the mark neither copy sees the other, so both warn and then
    // run.
    for (int copy = 0; copy < 2; ++copy)
        EXPECT_EQ(outcome(start()), textIn(kMessageNoMarkPlace, kEnglish) + QStringLiteral("\nrunning 1"));
}

TEST_F(StartupTest, AnotherCopyComesBeforeTheServiceProgram)
{
    QProcess& first = start();
    ASSERT_EQ(outcome(first), QStringLiteral("running 1"));
    HeldLock service(runtimePlace().markFile(kServiceMarkName));
    expectSilentEnd(start());
}

TEST_F(StartupTest, StartLanguageComesFromTheStoreThenTheSystem)
{
    struct Case {
        QString lang;
        QVariant stored;
        QString expected;
    };
    // A valid stored number wins, as 0 and 9 show. With nothing stored, or with a non-number such
    // as "eleven", the system locale decides: German gives 4, French 1, Traditional Chinese 2.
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
        // Each copy is killed before the next row, so the next start is not turned away as a
        // second copy.
        copy.kill();
        copy.waitForFinished(kPatienceMs);
    }
}

TEST_F(StartupTest, StartingStoresNoLanguage)
{
    QProcess& copy = start(QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(outcome(copy), QStringLiteral("running 4"));
    QSettings stored(settingsPath(), QSettings::IniFormat);
    // Starting only reads the language: after a copy has chosen one from the system, the key is
    // still absent.
    EXPECT_FALSE(stored.contains(QStringLiteral("Number of language")));
}

} // namespace
} // namespace kavlo::test
