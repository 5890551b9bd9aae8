// The program's start-up with a stand-in controller, for tests that start real processes and for
// looking at the window. Messages go to standard output instead of message boxes; "running" and
// the language index are printed once the window shows.
//   startup_probe [--screenshot FILE] [--page Wi_Fi|Fan|Filter|Information]
#include "gui/app/startup.h"
#include "gui/device/null_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"

#include <QTabWidget>

#include <cstring>
#include <iostream>

namespace {

class PrintingNotifier final : public kavlo::Notifier {
public:
    void deliver(const QString& text, kavlo::MessageKind) override { std::cout << text.toStdString() << std::endl; }
};

} // namespace

int main(int argc, char* argv[])
{
    kavlo::ProgramOptions options;
    QString page;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0)
            options.screenshotPath = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--page") == 0)
            page = QString::fromLocal8Bit(argv[i + 1]);
    }
    PrintingNotifier printer;
    options.notifier = &printer;
    options.makeController = [] { return std::make_unique<kavlo::NullController>(); };
    options.onRunning = [page](kavlo::MainWindow& window) {
        if (auto* pageWidget = window.findChild<QWidget*>(page); pageWidget && !page.isEmpty())
            window.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentWidget(pageWidget);
        std::cout << "running " << window.languageIndex() << std::endl;
    };
    return kavlo::runProgram(argc, argv, options);
}
