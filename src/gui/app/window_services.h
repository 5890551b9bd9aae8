#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace kavlo {

class InstanceGuard;
class LanguageStore;

// What start-up takes from the system it runs on. Each system has its own file defining these
// (the build compiles one): window_services_linux.cpp, window_services_windows.cpp.

// Where the user's language choice is kept: a settings file on Linux, the registry on Windows.
std::unique_ptr<LanguageStore> makeUserLanguageStore();

// The program's version as the Information page shows it ("1.0.0").
QString programVersionText();

// Closes the window, as the user would, when the system asks the program to end.
void closeOnTerminationRequest(QWidget& window);

// Brings the window to the front, restored, each time a second copy of the program calls through
// the guard's mark.
void answerSecondCopies(QWidget& window, InstanceGuard& guard);

} // namespace kavlo
