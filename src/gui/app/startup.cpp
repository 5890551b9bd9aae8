#include "gui/app/startup.h"

#include "core/app/command_line.h"
#include "core/app/instance_guard.h"
#include "gui/app/window_services.h"
#include "core/device/hid_controller.h"
#include "core/i18n/language.h"
#include "core/i18n/language_store.h"
#include "core/i18n/text_table.h"
#include "gui/session/qt_clock.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include "gui/ui/window_style.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavlo {
namespace {

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

QtMessageHandler g_previousMessageHandler = nullptr;

// Qt ends the program with a fatal message when it cannot reach a window system, which would abort
// it (a core dump, status 134). The user learns instead what went wrong and that the commands work
// without a display.
void onStartingMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previousMessageHandler)
            g_previousMessageHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n%s", message.toLocal8Bit().constData(), noDisplayText().c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// Where Qt would look for a display that is not even named, it is not tried at all.
bool noDisplayNamed(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return false;
#else
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
#endif
}

} // namespace

int runProgram(int argc, char** argv, const ProgramOptions& options)
{
    if (noDisplayNamed(argc, argv)) {
        std::fputs(noDisplayText().c_str(), stderr);
        return 2;
    }
    g_previousMessageHandler = qInstallMessageHandler(onStartingMessage);
    selectTextEngine();
    QApplication application(argc, argv);
    qInstallMessageHandler(g_previousMessageHandler);
    QApplication::setApplicationName(QStringLiteral("KAVLO RX 4"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kavlo.rx4"));
    applyProgramLook();
    QApplication::setWindowIcon(builtInIcon(QStringLiteral("kavlo")));

    const std::unique_ptr<LanguageStore> languageStore = makeUserLanguageStore();
    const std::optional<std::string> stored = languageStore->read();
    const int languageIndex = chooseStartLanguage(
        systemLanguageCode(), stored ? std::optional<std::string_view>(*stored) : std::nullopt);

    MessageBoxNotifier messageBoxes([languageIndex] { return languageIndex; });
    Notifier& notifier = options.notifier ? *options.notifier : messageBoxes;
    const auto tell = [&notifier, languageIndex](int messageId) {
        const std::string_view message = text(messageId, languageIndex);
        notifier.showMessage(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    };

    // Another copy first: when both it and the service program run, this copy ends silently.
    const std::unique_ptr<InstanceGuard> guard = options.makeGuard ? options.makeGuard() : makeInstanceGuard();
    const InstanceGuard::Mark mark = guard->takeInstanceMark();
    if (mark == InstanceGuard::Mark::HeldByOther) {
        // The user who starts the program again wants its window: the running copy's comes up.
        guard->callRunningCopy();
        return 0;
    }
    if (guard->serviceProgramRunning()) {
        tell(590);
        return 0;
    }
    // The user can still work, but should know that a second copy would not be stopped.
    if (mark == InstanceGuard::Mark::NoSafePlace)
        tell(kMessageNoMarkPlace);

    // The loop outlives the controller on it, and the controller the window that listens to it.
    QtClock clock;
    const std::unique_ptr<HidController> controller = options.makeController(clock);
    if (!controller)
        return 2;
    MainWindow window({*controller, notifier, clock, *languageStore, languageIndex,
                       programVersionText()});
    messageBoxes.setParent(&window);
    messageBoxes.setLanguage([&window] { return window.languageIndex(); });
    centreOnScreen(window);
    window.show();

    if (options.screenshotPath) {
        const QString path = *options.screenshotPath;
        QObject::connect(&window, &MainWindow::deviceChangeHandled, &window, [&window, path] {
            // Let the rebuilt list paint first.
            QTimer::singleShot(0, &window, [&window, path] {
                QApplication::exit(window.grab().save(path, "PNG") ? 0 : 1);
            });
        }, Qt::SingleShotConnection);
    }

    closeOnTerminationRequest(window);
    answerSecondCopies(window, *guard);
    window.session().start();
    if (options.onRunning)
        options.onRunning(window);
    return QApplication::exec();
}

} // namespace kavlo
