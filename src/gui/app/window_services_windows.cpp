#include "gui/app/window_services.h"

#include "core/app/instance_guard.h"
#include "platform/windows/program_version.h"
#include "platform/windows/registry_language_store.h"

#include <QWidget>

namespace kavlo {

std::unique_ptr<LanguageStore> makeUserLanguageStore()
{
    return std::make_unique<RegistryLanguageStore>();
}

QString programVersionText()
{
    return QString::fromStdString(programVersion());
}

void closeOnTerminationRequest(QWidget&)
{
    // No signals to catch: Windows asks a window's program to end with WM_CLOSE, which Qt turns
    // into the window's close event, the same as the user's own close; at the session's end Qt
    // asks the window to close the same way (though Windows then allows the program little time).
}

void answerSecondCopies(QWidget& window, InstanceGuard& guard)
{
    // The second copy restores the window and hands it the foreground itself: only a process the
    // user just started may take the foreground on Windows.
    guard.answerCalls(static_cast<std::uintptr_t>(window.winId()));
}

} // namespace kavlo
