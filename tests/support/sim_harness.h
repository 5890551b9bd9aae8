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

#include <memory>
#include <string>
#include <vector>

namespace kavlo::test {

// Runs Qt's event loop and the simulated bus on it until every device change and answer has
// been handled, without waiting for the answers' time.
inline bool settle(sim::SimController& controller)
{
    return controller.runUntilIdle([] { QCoreApplication::processEvents(); });
}

// A window wired to simulated units on Qt's event loop, with a recording notifier, an instant
// clock for the session and a language store in memory. Units are plugged with plug(); settle()
// runs the event loop until every device change and answer has been handled, without waiting on
// the clock.
struct SimHarness {
    explicit SimHarness(int languageIndex = kEnglish)
        : form(std::make_unique<MainWindow>(FormServices{controller, notifier, clock, languageStore, languageIndex,
                                                     QStringLiteral("1.0.0")}))
    {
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
    sim::SimController controller{loop};
    RecordingNotifier notifier;
    InstantClock clock;
    FakeLanguageStore languageStore;
    std::unique_ptr<MainWindow> form;

private:
    int m_units = 0;
};

} // namespace kavlo::test
