#pragma once

#include "core/i18n/text_table.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"
#include "support/fakes.h"
#include "support/qt_application.h"
#include "gui/ui/main_window.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace kavlo::test {

// Runs Qt's event loop until every device change, answer and write on the simulated bus has been
// handled by the controller's own threads, without waiting for the answers' time.
inline bool settle(sim::SimController& controller)
{
    return controller.runUntilIdle([] { QCoreApplication::processEvents(); });
}

// The system's controller on a simulated bus as the tests run it: the answers come as soon as they
// are read for, and each run of writes and pauses handed to a unit is told of (see SimHarness).
inline sim::SimController::Options testBus()
{
    sim::SimController::Options options;
    options.answersAtOnce = true;
    options.observeRuns = true;
    return options;
}

// A window wired to simulated units on Qt's event loop, with a recording notifier, an instant
// clock for the session and a language store in memory. Units are plugged with plug(); settle()
// runs the event loop until every device change and answer has been handled, without waiting on
// the clock. The pauses the session hands a unit's writer are kept in the clock's pauses, in the
// order they were handed over, as if the session had taken them itself.
struct SimHarness {
    explicit SimHarness(int languageIndex = kEnglish)
        : form(std::make_unique<MainWindow>(FormServices{controller, notifier, clock, languageStore, languageIndex,
                                                     QStringLiteral("1.0.0")}))
    {
        controller.setRunHook([this](const HidDevice& device, const std::vector<PacedReport>& run) {
            for (const PacedReport& item : run) {
                if (item.pauseBefore.count() > 0)
                    clock.pauses.push_back(item.pauseBefore);
                if (!item.report.empty() && onReportHanded)
                    onReportHanded(device, item.report);
            }
        });
        // Polls are driven by calling the session's pollTick; the clock's ticks wait for the test.
        controller.start();
    }

    sim::SimUnit& plug(sim::Model model = sim::Model::Calyx)
    {
        auto& unit = controller.plug(std::make_unique<sim::SimUnit>(model, static_cast<unsigned>(++m_units)));
        return unit;
    }

    bool settle() { return test::settle(controller); }

    template <class Widget>
    Widget* find(const char* name) const
    {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }

    // The bus's loop outlives the bus, and the bus goes last: the window gives its devices back
    // when it is destroyed.
    QtClock loop;
    sim::SimController controller{loop, testBus()};
    RecordingNotifier notifier;
    InstantClock clock;
    // Sees each report as the session hands it to a unit's writer, on the loop's thread.
    std::function<void(const HidDevice& device, const std::vector<std::uint8_t>& report)> onReportHanded;
    FakeLanguageStore languageStore;
    std::unique_ptr<MainWindow> form;

private:
    int m_units = 0;
};

} // namespace kavlo::test
