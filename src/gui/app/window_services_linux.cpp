#include "gui/app/window_services.h"

#include "core/app/instance_guard.h"
#include "core/app/version.h"
#include "gui/app/qsettings_language_store.h"
#include "platform/linux/termination_signals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

namespace kavlo {

std::unique_ptr<LanguageStore> makeUserLanguageStore()
{
    return std::make_unique<QSettingsLanguageStore>();
}

QString programVersionText()
{
    return QString::fromLatin1(kProgramVersion);
}

void closeOnTerminationRequest(QWidget& window)
{
    // A signal closes the window as the user would: a running batch completes first.
    const int signalPipe = catchTerminationSignals();
    if (signalPipe < 0)
        return;
    auto* signalNotifier = new QSocketNotifier(signalPipe, QSocketNotifier::Read, &window);
    QObject::connect(signalNotifier, &QSocketNotifier::activated, &window, [&window, signalPipe] {
        char drained[16];
        while (::read(signalPipe, drained, sizeof drained) > 0) {
        }
        window.close();
    });
}

void answerSecondCopies(QWidget& window, InstanceGuard& guard)
{
    const int calls = guard.answerCalls(0);
    if (calls < 0)
        return;
    auto* callNotifier = new QSocketNotifier(calls, QSocketNotifier::Read, &window);
    QObject::connect(callNotifier, &QSocketNotifier::activated, &window, [&window, calls] {
        char drained[16];
        while (::read(calls, drained, sizeof drained) > 0) {
        }
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        // On X11 the window manager is asked to activate it; one that prevents focus stealing may
        // mark it as wanting attention instead.
        window.activateWindow();
    });
}

} // namespace kavlo
