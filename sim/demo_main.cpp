// The program with simulated units in place of the computer's HID devices, so anyone can use it
// without a unit.
#include "cli/command_main.h"
#include "core/app/instance_guard.h"
#include "core/app/program_text.h"
#include "sim/demo_command.h"
#include "gui/app/startup.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QTabWidget>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct DemoOptions {
    kavlo::sim::DemoCommand bus;
    std::optional<QString> screenshot;
    std::optional<QString> controls;
    std::optional<int> tab;
    std::optional<int> language;
    bool read = false;
    bool script = false;
    int command = 0; // where a command starts in argv; 0 for the window
};

void usage()
{
    std::fputs("usage: kavlo-rx4-demo [--units calyx,duo] [--trace FILE] [--screenshot FILE]\n"
               "                      [--controls FILE] [--tab 0-3] [--language 0-9] [--read] [--script]\n"
               "                      [--mark-root DIR] [--usb-timing] [--plug-script FILE [--plug-start UNIX-SECONDS]]\n"
               "                      [COMMAND [OPTIONS]]\n"
               "  --controls FILE  with --screenshot: every control shown, its place and caption, one a line\n",
               stderr);
    std::fputs(kavlo::sim::kDemoOptionsUsage, stderr);
}

std::optional<int> number(const char* text, int maximum)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 0 || value > maximum)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<DemoOptions> parse(int argc, char** argv, std::string& error)
{
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (kavlo::cli::isCommand(arg)) {
            options.command = i;
            return options;
        }
        if (const int took = kavlo::sim::takeDemoOption(argc, argv, i, options.bus, error); took != 0) {
            if (took < 0)
                return std::nullopt;
            i += took - 1;
        } else if (arg == "--read") {
            options.read = true;
        } else if (arg == "--script") {
            options.script = true;
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = QString::fromUtf8(argv[++i]);
        } else if (arg == "--controls" && hasValue) {
            options.controls = QString::fromUtf8(argv[++i]);
        } else if (arg == "--tab" && hasValue) {
            if (!(options.tab = number(argv[++i], 3)))
                return std::nullopt;
        } else if (arg == "--language" && hasValue) {
            if (!(options.language = number(argv[++i], 9)))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Messages of a scripted session go to the standard error instead of modal boxes.
class PrintingNotifier final : public kavlo::Notifier {
public:
    void deliver(const QString& text, kavlo::MessageKind) override
    {
        std::cerr << "message: " << text.toStdString() << '\n';
    }
    // The session does what a user who answers Yes does.
    bool answer(const QString& question) override
    {
        std::cerr << "question: " << question.toStdString() << '\n';
        return true;
    }
};

// Runs the event loop until the simulated bus and the unit session have nothing left to do: every
// answer handed over and every write told of, by the reader and writer threads themselves.
void settle(kavlo::MainWindow& window, kavlo::sim::SimController& controller)
{
    for (;;) {
        controller.runUntilIdle([] { QCoreApplication::processEvents(); });
        if (!window.session().busy())
            return;
        controller.bus().waitForActivity(std::chrono::milliseconds(2));
    }
}

void click(kavlo::MainWindow& window, const char* button)
{
    window.findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
}

// Picks an item of a list as the user does, so its handler runs.
void pick(kavlo::MainWindow& window, const char* list, int index)
{
    auto* combo = window.findChild<QComboBox*>(QString::fromLatin1(list));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Every control the user sees, by name, with its place in the window and its caption, one a line:
// how the window's layout on one system is compared with another's.
bool writeControls(const QWidget& window, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "window 0 0 " << window.width() << ' ' << window.height() << '\n';
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || !control->isVisibleTo(&window))
            continue;
        const QPoint place = control->mapTo(&window, QPoint(0, 0));
        QString caption;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            caption = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(control))
            caption = label->text();
        out << name << ' ' << place.x() << ' ' << place.y() << ' ' << control->width() << ' ' << control->height()
            << ' ' << caption.replace(QLatin1Char('\n'), QStringLiteral("\\n")) << '\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

// One of everything a user does, through the same controls as the clicks, each step carried to
// its end before the next: the session that memory checkers run.
void runSession(kavlo::MainWindow& window, kavlo::sim::SimController& controller)
{
    settle(window, controller);
    click(window, "Button_Get_current_parameters");
    settle(window, controller);
    click(window, "Button_Apply_Save_Wi_Fi");
    settle(window, controller);
    click(window, "Button_Apply_Save_Fan");
    settle(window, controller);
    click(window, "Button_Search_Wi_Fi");
    settle(window, controller);
    window.session().searchFinishTick();
    settle(window, controller);
    window.session().pollTick();
    settle(window, controller);
    click(window, "Button_Reset_filter_timer");
    click(window, "Button_Restore_default_parameters");
    settle(window, controller);
    if (window.session().units().size() > 1) {
        pick(window, "ComboBox_Choose_device", 1);
        click(window, "Button_Get_current_parameters");
        settle(window, controller);
    }
    pick(window, "ComboBox_Language", 4);
    pick(window, "ComboBox_Language", 1);
}

} // namespace

int main(int systemArgc, char* systemArgv[])
{
    kavlo::ProgramText text(systemArgc, systemArgv);
    const int argc = text.argc();
    char** argv = text.argv();
    std::string error;
    const auto demo = parse(argc, argv, error);
    if (!demo) {
        if (!error.empty())
            std::fprintf(stderr, "kavlo-rx4-demo: %s\n", error.c_str());
        usage();
        return 2;
    }

    if (demo->command > 0)
        return kavlo::sim::runDemoCommand(demo->bus, argc, argv, demo->command);

    // The controller must outlive the window: the window gives its devices back when it closes.
    kavlo::sim::SimController* controller = nullptr;
    kavlo::ProgramOptions options;
    PrintingNotifier printer;
    if (demo->script)
        options.notifier = &printer;
    if (demo->bus.markRoot)
        options.makeGuard = [&demo] { return kavlo::makeInstanceGuard(*demo->bus.markRoot); };
    options.makeController = [&](kavlo::EventLoop& loop) -> std::unique_ptr<kavlo::HidController> {
        auto sim = kavlo::sim::makeDemoController(demo->bus, loop, true, error);
        // A session the demo drives itself goes from one step to the next once the answers are
        // in, without waiting for the times the units would take to send them.
        if (sim && (demo->script || demo->read || demo->screenshot))
            sim->bus().setAnswersAtOnce(true);
        controller = sim.get();
        return sim;
    };
    options.onRunning = [&](kavlo::MainWindow& window) {
        if (demo->language)
            window.showLanguage(*demo->language);
        if (demo->tab)
            window.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(*demo->tab);
        if (!demo->screenshot && !demo->read && !demo->script)
            return;
        auto shown = std::make_shared<bool>(false);
        QObject::connect(&window, &kavlo::MainWindow::deviceChangeHandled, &window, [&window, &controller, shown, &demo] {
            if (*shown)
                return;
            *shown = true;
            // A timer, not a queued call: the session's own queued news (the writer's word that a
            // report went out) must still come while the steps below turn the loop.
            QTimer::singleShot(1, &window, [&window, &controller, &demo] {
                settle(window, *controller); // the serial number of the selected unit
                if (demo->read) {
                    click(window, "Button_Get_current_parameters");
                    settle(window, *controller);
                }
                if (demo->script) {
                    runSession(window, *controller);
                    QApplication::exit(0);
                    return;
                }
                // One status poll, so the panels and the filter timer show the unit's values.
                window.session().pollTick();
                settle(window, *controller);
                if (demo->screenshot) {
                    const bool saved = window.grab().save(*demo->screenshot, "PNG")
                                       && (!demo->controls || writeControls(window, *demo->controls));
                    QApplication::exit(saved ? 0 : 1);
                }
            });
        });
    };
    const int code = kavlo::runProgram(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "kavlo-rx4-demo: %s\n", error.c_str());
        return 2;
    }
    return code;
}
