// A signal (logout, Ctrl+C, a service manager) while the demo's scripted session talks to a unit:
// whenever it comes, the unit is never left halfway through a batch.
#include "support/unfinished_batch.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kavlo::test {
namespace {

using namespace std::chrono_literals;

// The trace has one written report a line: unit number, report ID, code, length, payload (hex).
std::vector<WireFrame> readTrace(const QString& path)
{
    // A trace that cannot be opened gives an empty list. For the full run, that empty list fails
    // the check that frames were written.
    QFile file(path);
    std::vector<WireFrame> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    while (!file.atEnd()) {
        // simplified() strips the newline and squeezes runs of blanks, so a line such as "1 01 10
        // 01 05 00 00" splits into unit, report ID, code, length and then one field per payload
        // byte.
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        // A blank line, or one with fewer than four fields, is skipped.
        if (fields.size() < 4)
            continue;
        const int length = fields[3].toInt(nullptr, 16);
        // Each frame keeps the code and the first payload byte. When the length is zero or no
        // payload field is present, -1 stands in for that byte.
        frames.push_back({fields[2].toInt(nullptr, 16), length > 0 && fields.size() > 4 ? fields[4].toInt(nullptr, 16) : -1});
    }
    return frames;
}

// A default DemoRun has exited false, so a program that never started fails the caller's ASSERT on
// exited.
struct DemoRun {
    std::vector<WireFrame> frames;
    std::chrono::milliseconds took{0};
    bool exited = false;
};

// A killAfter of zero lets the scripted session run to its end. The temporary directory holds the
// trace and is the mark root, and it lives until the trace has been read.
DemoRun runDemo(std::chrono::milliseconds killAfter)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace"));
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(environment);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto started = std::chrono::steady_clock::now();
    demo.start(QStringLiteral(KAVLO_DEMO), {QStringLiteral("--units"), QStringLiteral("calyx"),
                                            QStringLiteral("--script"), QStringLiteral("--trace"), trace,
                                            QStringLiteral("--mark-root"), dir.path()});
    if (!demo.waitForStarted())
        return {};
    // The sleep is counted after waitForStarted, while took is counted from before start(), so the
    // signal lands slightly later in the session than the test's arithmetic says.
    if (killAfter.count() > 0) {
        std::this_thread::sleep_for(killAfter);
        ::kill(static_cast<pid_t>(demo.processId()), SIGTERM);
    }
    DemoRun run;
    // This waits at most 60 s and gives false if the program is still running then.
    run.exited = demo.waitForFinished(60000);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The trace is read only after the program ended, so every line the program wrote is in it.
    run.frames = readTrace(trace);
    return run;
}

TEST(Termination, ASignalAtAnyMomentLeavesTheUnitOnACompletedBatch)
{
    const DemoRun whole = runDemo(0ms);
    ASSERT_TRUE(whole.exited);
    ASSERT_FALSE(whole.frames.empty());
    ASSERT_EQ(unfinishedBatch(whole.frames), "");

    constexpr int kMoments = 40;
    int cutShort = 0;
    for (int moment = 0; moment < kMoments; ++moment) {
        // Each moment is the middle of one of 40 equal slices of the full run. With took = 4000
        // ms, moment 0 gives 4000*1/80 = 50 ms and moment 39 gives 4000*79/80 = 3950 ms. Integer
        // division truncates.
        const auto after = whole.took * (2 * moment + 1) / (2 * kMoments);
        SCOPED_TRACE(testing::Message() << "SIGTERM after " << after.count() << " ms");
        const DemoRun run = runDemo(after);
        ASSERT_TRUE(run.exited) << "the program did not end after the signal";
        EXPECT_EQ(unfinishedBatch(run.frames), "");
        // A run that wrote fewer reports than the full run was cut short by the signal.
        if (run.frames.size() < whole.frames.size())
            ++cutShort;
    }
    // The moments must fall inside the session, or the test shows nothing.
    EXPECT_GT(cutShort, kMoments / 2);
}

} // namespace
} // namespace kavlo::test
