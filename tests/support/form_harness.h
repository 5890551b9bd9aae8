#pragma once

#include "core/i18n/text_table.h"
#include "support/fake_hid.h"
#include "support/fakes.h"
#include "support/qt_application.h"
#include "gui/ui/main_window.h"

#include <QString>

#include <memory>

namespace kavlo::test {

// A window with a fake controller (no devices until the test plugs some), a recording notifier,
// an instant clock and a language store in memory.
struct FormHarness {
    explicit FormHarness(int languageIndex = kEnglish, QString programVersion = QStringLiteral("1.0.0"))
        : form(std::make_unique<MainWindow>(
              FormServices{controller, notifier, clock, languageStore, languageIndex, std::move(programVersion)}))
    {
    }

    // A control of the window by its object name; fails the test when there is none of that type.
    template <class Widget>
    Widget* find(const char* name) const
    {
        auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The controller goes last: the window unhooks itself from it on destruction.
    FakeHidController controller;
    RecordingNotifier notifier;
    InstantClock clock;
    FakeLanguageStore languageStore;
    std::unique_ptr<MainWindow> form;
};

} // namespace kavlo::test
