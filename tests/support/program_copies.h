#pragma once

// Copies of the program's start-up (the start-up probe, KAVLO_STARTUP_PROBE) as real processes,
// the way users start them, each with folders of the test's own: the marks below a root that
// stands for "/", the settings in a configuration folder.
#include "platform/linux/instance_guard_posix.h"
#include "support/held_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Test failures show the texts the copies printed.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kavlo::test {

// Generous: only a hung copy ever waits this long.
inline constexpr int kPatienceMs = 120000;

// How one copy is started.
struct CopySetup {
    QString lang = QStringLiteral("de_DE.UTF-8");
    QStringList arguments; // more for the probe
    std::function<void(QProcessEnvironment&)> environment; // changes to the environment
    QStringList runAs;     // a command that runs the probe as another user (setpriv ...)
};

class ProgramCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_config.isValid());
        // Copies of other users must get through to their own folders below it.
        ASSERT_EQ(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
        ASSERT_TRUE(makeUserFolders(::geteuid(), ::getegid()));
        ASSERT_TRUE(QDir(m_config.path()).mkpath(QStringLiteral("KAVLO RX 4")));
    }

    void TearDown() override { endAll(); }

    void endAll()
    {
        for (auto& copy : m_copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(kPatienceMs);
            }
        }
    }

    std::filesystem::path root() const { return m_root.path().toStdString(); }
    // The user's runtime folder and the program's folder in the home, below the root.
    MarkPlace runtimePlace(unsigned uid = ::geteuid()) const { return markPlaces(uid, root()).at(0); }
    MarkPlace homePlace(unsigned uid = ::geteuid()) const { return markPlaces(uid, root()).at(1); }

    // The folders of a user who is logged in: the runtime folder and the home, the user's own.
    bool makeUserFolders(unsigned uid, unsigned gid) const
    {
        for (const auto& folder : {runtimePlace(uid).folder, homePlace(uid).existing}) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error || ::chown(folder.c_str(), uid, gid) != 0 || ::chmod(folder.c_str(), 0700) != 0)
                return false;
        }
        return true;
    }

    QString settingsPath() const { return m_config.filePath(QStringLiteral("KAVLO RX 4/User Program.conf")); }

    QProcess& start(const CopySetup& setup)
    {
        auto copy = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LANG"), setup.lang);
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        // The user's own list of languages would come before LANG.
        environment.remove(QStringLiteral("LANGUAGE"));
        if (setup.environment)
            setup.environment(environment);
        copy->setProcessEnvironment(environment);
        copy->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments = setup.runAs;
        arguments << QStringLiteral(KAVLO_STARTUP_PROBE) << QStringLiteral("--mark-root") << m_root.path()
                  << setup.arguments;
        const QString program = arguments.takeFirst();
        copy->start(program, arguments);
        EXPECT_TRUE(copy->waitForStarted(kPatienceMs));
        m_copies.push_back(std::move(copy));
        return *m_copies.back();
    }

    // True when the probe's output has the line it prints once the window shows, "running N".
    static bool showsWindow(const QByteArray& output)
    {
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("running "))
                return true;
        return false;
    }

    // Waits until the copy has either ended or shown its window; gives all it printed by then.
    static QString outcome(QProcess& copy)
    {
        QByteArray output;
        while (true) {
            output += copy.readAllStandardOutput();
            if ((showsWindow(output) && output.endsWith('\n')) || copy.state() == QProcess::NotRunning)
                break;
            if (!copy.waitForReadyRead(kPatienceMs) && copy.state() != QProcess::NotRunning)
                copy.waitForFinished(kPatienceMs);
        }
        output += copy.readAllStandardOutput();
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

    // The outcomes of the copies that showed their window; the others must have ended
    // silently with exit code 0.
    static QStringList runningOf(const std::vector<QProcess*>& copies)
    {
        QStringList running;
        for (QProcess* copy : copies) {
            const QString result = outcome(*copy);
            if (showsWindow(result.toUtf8())) {
                running << result;
                continue;
            }
            EXPECT_EQ(result, QString());
            expectEndWithZero(*copy);
        }
        return running;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_config;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

} // namespace kavlo::test
