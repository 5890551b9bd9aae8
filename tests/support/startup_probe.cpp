// The program's start-up with a stand-in controller, for tests that start real processes and for
// looking at the window. Messages go to standard output instead of message boxes; "running" and
// the language index are printed once the window shows.
//   startup_probe [--screenshot FILE] [--page Wi_Fi|Fan|Filter|Information] [--mark-root DIR]
//                 [--pick-language INDEX] [--minimise]
// --mark-root: the marks go below DIR as they would below "/" (DIR/run/user/<uid>, DIR/<home>/...)
// --pick-language: the user picks this entry of the language list once the window shows.
// --minimise: the window is minimised once it shows; "restored" is printed when it comes back.
#include "core/app/instance_guard.h"
#include "gui/app/startup.h"
#include "gui/device/null_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"

#include <QComboBox>
#include <QEvent>
#include <QTabWidget>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

class PrintingNotifier final : public kavlo::Notifier {
public:
    void deliver(const QString& text, kavlo::MessageKind) override { std::cout << text.toStdString() << std::endl; }
};

// Says when the window comes back from the task bar.
class RestoreWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange
            && !(static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized))
            std::cout << "restored" << std::endl;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    kavlo::ProgramOptions options;
    QString page;
    int pickedLanguage = -1;
    bool minimise = false;
    for (int i = 1; i < argc; ++i)
        minimise = minimise || std::strcmp(argv[i], "--minimise") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            options.screenshotPath = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--page") == 0) {
            page = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--pick-language") == 0) {
            pickedLanguage = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--mark-root") == 0) {
            const std::filesystem::path root = argv[i + 1];
            options.makeGuard = [root] { return kavlo::makeInstanceGuard(root); };
        }
    }
    PrintingNotifier printer;
    options.notifier = &printer;
    options.makeController = [](kavlo::EventLoop&) { return std::make_unique<kavlo::NullController>(); };
    options.onRunning = [page, pickedLanguage, minimise](kavlo::MainWindow& window) {
        if (auto* pageWidget = window.findChild<QWidget*>(page); pageWidget && !page.isEmpty())
            window.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentWidget(pageWidget);
        if (pickedLanguage >= 0) {
            auto* list = window.findChild<QComboBox*>(QStringLiteral("ComboBox_Language"));
            list->setCurrentIndex(pickedLanguage);
            emit list->activated(pickedLanguage);
        }
        if (minimise) {
            window.showMinimized();
            window.installEventFilter(new RestoreWatch(&window));
        }
        std::cout << "running " << window.languageIndex() << std::endl;
    };
    return kavlo::runProgram(argc, argv, options);
}
