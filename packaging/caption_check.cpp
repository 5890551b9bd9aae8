// Checks on the system it runs on that every caption of the window fits its control in all ten
// languages, with the fonts that system has. scripts/package runs it in a freshly installed
// system, where only the package's dependencies brought fonts in. Built beside the program and
// never installed.
//   kavlo-rx4-caption-check    (QT_QPA_PLATFORM=offscreen where there is no display)
#include "core/app/version.h"
#include "core/i18n/language_store.h"
#include "core/i18n/text_table.h"
#include "gui/app/window_services.h"
#include "gui/device/null_controller.h"
#include "gui/session/qt_clock.h"
#include "gui/ui/caption_fit.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include "gui/ui/window_style.h"

#include <QApplication>

#include <iostream>
#include <memory>

namespace {

class PrintingNotifier final : public kavlo::Notifier {
    void deliver(const QString& text, kavlo::MessageKind) override { std::cout << "message: " << text.toStdString() << '\n'; }
};

} // namespace

int main(int argc, char* argv[])
{
    kavlo::selectTextEngine();
    QApplication application(argc, argv);
    kavlo::applyProgramLook();
    const QString family = kavlo::windowFontFamily();
    std::cout << "font: " << family.toStdString() << '\n';

    kavlo::NullController controller;
    PrintingNotifier notifier;
    kavlo::QtClock clock;
    const std::unique_ptr<kavlo::LanguageStore> languageStore = kavlo::makeUserLanguageStore();
    int misfits = 0;
    for (int language = 0; language < kavlo::kLanguageCount; ++language) {
        kavlo::MainWindow form(
            {controller, notifier, clock, *languageStore, language, QString::fromLatin1(kavlo::kProgramVersion)});
        for (const kavlo::CaptionMisfit& misfit : kavlo::captionMisfits(form)) {
            std::cout << kavlo::kLanguageItems[static_cast<std::size_t>(language)] << ' '
                      << misfit.control.toStdString() << " \"" << misfit.caption.toStdString() << "\" needs "
                      << misfit.needed << " px, has " << misfit.given << '\n';
            ++misfits;
        }
    }
    // The layout is measured for Wine's Tahoma; another font may fit today's captions by chance.
    const bool tahoma = family == kavlo::kWindowFontFamily;
    if (!tahoma)
        std::cout << "the window is not drawn in Wine's Tahoma, the font its layout is measured for\n";
    if (misfits)
        std::cout << misfits << " captions do not fit\n";
    else
        std::cout << "every caption fits in all ten languages\n";
    return tahoma && misfits == 0 ? 0 : 1;
}
