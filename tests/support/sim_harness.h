#pragma once

#include "core/i18n/text_table.h"
#include "sim/sim_controller.h"
#include "support/fakes.h"
#include "support/qt_application.h"
#include "gui/ui/main_window.h"

#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace kavlo::test {

// A window wired to simulated units, with a recording notifier, an instant clock and a
// language store in memory. Units are plugged with plug(); settle() runs the event loop until
// every device change and answer has been handled, without waiting on the clock.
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

    bool settle() { return controller.runUntilIdle(); }

    template <class Widget>
    Widget* find(const char* name) const
    {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }

    // The controller goes last: the window gives its devices back when it is destroyed.
    sim::SimController controller;
    RecordingNotifier notifier;
    InstantClock clock;
    FakeLanguageStore languageStore;
    std::unique_ptr<MainWindow> form;

private:
    int m_units = 0;
};

} // namespace kavlo::test
