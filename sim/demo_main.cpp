// The program with simulated units in place of the computer's HID devices, so anyone can use it
// without a unit.
#include "gui/app/startup.h"
#include "sim/sim_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct DemoOptions {
    std::string units = "calyx,duo";
    std::optional<std::string> trace;
    std::optional<QString> screenshot;
    std::optional<int> tab;
    std::optional<int> language;
    bool read = false;
    bool script = false;
};

void usage()
{
    std::fputs("usage: kavlo-rx4-demo [--units calyx,duo] [--trace FILE] [--screenshot FILE]\n"
               "                      [--tab 0-3] [--language 0-9] [--read] [--script]\n",
               stderr);
}

std::optional<int> number(const char* text, int maximum)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 0 || value > maximum)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<DemoOptions> parse(int argc, char** argv)
{
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--read") {
            options.read = true;
        } else if (arg == "--script") {
            options.script = true;
        } else if (arg == "--units" && hasValue) {
            options.units = argv[++i];
        } else if (arg == "--trace" && hasValue) {
            options.trace = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = QString::fromLocal8Bit(argv[++i]);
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
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

// One of everything a user does, through the same handlers as the clicks, each step carried to
// its end before the next: the session that memory checkers run.
void runSession(TForm1& window, kavlo::sim::SimController& controller)
{
    controller.runUntilIdle();
    window.Button_Get_current_parametersClick();
    controller.runUntilIdle();
    window.Button_Apply_Save_Wi_FiClick();
    controller.runUntilIdle();
    window.Button_Apply_Save_FanClick();
    controller.runUntilIdle();
    window.Button_Search_Wi_FiClick();
    controller.runUntilIdle();
    window.Timer2Timer();
    controller.runUntilIdle();
    window.Timer3Timer();
    controller.runUntilIdle();
    window.Button_Reset_filter_timerClick();
    window.Button_Restore_default_parametersClick();
    controller.runUntilIdle();
    if (window.ui->ComboBox_Choose_device->count() > 1) {
        window.ui->ComboBox_Choose_device->setCurrentIndex(1);
        window.ComboBox_Choose_deviceClick();
        window.Button_Get_current_parametersClick();
        controller.runUntilIdle();
    }
    window.ui->ComboBox_Language->setCurrentIndex(4);
    window.ComboBox_LanguageChange();
    window.ui->ComboBox_Language->setCurrentIndex(1);
    window.ComboBox_LanguageChange();
}

} // namespace

int main(int argc, char* argv[])
{
    const auto demo = parse(argc, argv);
    if (!demo) {
        usage();
        return 2;
    }

    // The controller must outlive the window: the window gives its devices back when it closes.
    kavlo::sim::SimController* controller = nullptr;
    kavlo::ProgramOptions options;
    PrintingNotifier printer;
    if (demo->script)
        options.notifier = &printer;
    std::string error;
    options.makeController = [&]() -> std::unique_ptr<kavlo::HidController> {
        auto sim = std::make_unique<kavlo::sim::SimController>();
        auto units = kavlo::sim::makeUnits(demo->units, error);
        if (!error.empty())
            return nullptr;
        for (auto& unit : units)
            sim->plug(std::move(unit));
        if (demo->trace && !sim->traceToFile(*demo->trace, error))
            return nullptr;
        sim->startClock();
        controller = sim.get();
        return sim;
    };
    options.onRunning = [&](TForm1& window) {
        if (demo->language) {
            window.LanguageIndex = *demo->language;
            window.ui->ComboBox_Language->setCurrentIndex(*demo->language);
            window.ApplyLanguage();
        }
        if (demo->tab)
            window.ui->PageControl->setCurrentIndex(*demo->tab);
        if (!demo->screenshot && !demo->read && !demo->script)
            return;
        auto shown = std::make_shared<bool>(false);
        QObject::connect(&window, &TForm1::deviceChangeHandled, &window, [&window, &controller, shown, &demo] {
            if (*shown)
                return;
            *shown = true;
            QTimer::singleShot(0, &window, [&window, &controller, &demo] {
                controller->runUntilIdle(); // the serial number of the selected unit
                if (demo->read) {
                    window.Button_Get_current_parametersClick();
                    controller->runUntilIdle();
                }
                if (demo->script) {
                    runSession(window, *controller);
                    QApplication::exit(0);
                    return;
                }
                // One status poll, so the panels and the filter timer show the unit's values.
                window.Timer3Timer();
                controller->runUntilIdle();
                if (demo->screenshot)
                    QApplication::exit(window.grab().save(*demo->screenshot, "PNG") ? 0 : 1);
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
