// A unit that stops taking reports, on the program's own clock: the window goes on, and the
// batch to the unit is given up with a word once the write limit runs out.
#include "core/i18n/text_table.h"
#include "gui/session/qt_clock.h"
#include "support/fakes.h"
#include "support/window_controls.h"
#include "support/sim_harness.h"
#include "gui/ui/main_window.h"
#include "core/device/param_codes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace kavlo::test {
namespace {

using namespace std::chrono_literals;

TEST(StalledUnit, TheWindowTurnsOnAndTheBatchEndsAtTheWriteLimit)
{
    QtClock clock;
    sim::SimController controller(clock);
    RecordingNotifier notifier;
    FakeLanguageStore languageStore;
    MainWindow form(FormServices{controller, notifier, clock, languageStore, kEnglish, QStringLiteral("1.0.0")});
    controller.start();
    sim::SimUnit& unit = controller.plug(std::make_unique<sim::SimUnit>(sim::Model::Calyx, 1u));
    ASSERT_TRUE(settle(controller));
    ASSERT_FALSE(control<QLabel>(&form, "Label_Serial_number")->text().isEmpty());

    unit.clearReceived();
    unit.faults().stalledUntil = std::chrono::steady_clock::now() + 5s;
    QElapsedTimer since;
    since.start();
    control<QPushButton>(&form, "Button_Get_current_parameters")->click();
    EXPECT_LT(since.elapsed(), 100) << "the click hands the write over and returns";

    // The user goes through the tabs while the unit holds the report.
    auto* pages = control<QTabWidget>(&form, "PageControl");
    int switches = 0;
    qint64 longestTurn = 0;
    qint64 lastTurn = since.elapsed();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        longestTurn = std::max(longestTurn, now - lastTurn);
        lastTurn = now;
        pages->setCurrentIndex((pages->currentIndex() + 1) % pages->count());
        ++switches;
    });
    user.start(20);
    qint64 toldAt = -1;
    while (since.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (toldAt < 0 && !notifier.messages.isEmpty())
            toldAt = since.elapsed();
    }
    user.stop();

    EXPECT_GT(switches, 50);
    EXPECT_LT(longestTurn, 500) << "the window's thread never waited for the unit";
    ASSERT_EQ(notifier.messages, QStringList{form.textOf(kMessageWriteTimedOut)});
    // The limit runs on a coarse timer, which may end up to 5 % early to save the system wake-ups.
    EXPECT_GE(toldAt, UnitSession::kWriteTimeout.count() * 9 / 10);
    EXPECT_LT(toldAt, UnitSession::kWriteTimeout.count() + 500);
    EXPECT_FALSE(form.session().busy()) << "the read chain was given up";
    EXPECT_TRUE(unit.received().empty()) << "nothing reached the unit while it stalled";
}

// The unit's writer thread, not the session's clock, waits out a stall: once the click has handed
// the request over, it reaches the unit when the unit takes it, with neither the loop turning nor
// the session's clock moving meanwhile, and the chain goes on from there.
TEST(StalledUnit, TheWriterThreadWaitsOutTheStallNotTheSessionsClock)
{
    SimHarness h;
    sim::SimUnit& unit = h.plug();
    ASSERT_TRUE(h.settle());
    ASSERT_NE(h.form->session().selectedDevice(), nullptr);
    unit.clearReceived();

    h.controller.bus().stall(unit, 300ms);
    QElapsedTimer since;
    since.start();
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    EXPECT_LT(since.elapsed(), 100) << "the click hands the write over and returns";
    const auto ticks = h.clock.ticks;

    ASSERT_TRUE(h.controller.bus().waitUntil([&unit] { return !unit.received().empty(); }, 5s));
    EXPECT_GE(since.elapsed(), 250) << "the write waited for the unit";
    EXPECT_EQ(h.clock.ticks.size(), ticks.size()) << "the session's clock was not asked for anything";
    EXPECT_TRUE(h.clock.pauses.empty());
    EXPECT_TRUE(h.form->session().busy());

    ASSERT_TRUE(h.settle());
    EXPECT_FALSE(h.form->session().busy());
    EXPECT_EQ(unit.received().size(), std::size(kReadChain)) << "the whole chain, once the unit took reports again";
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

} // namespace
} // namespace kavlo::test
