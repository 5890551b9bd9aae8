/*
 * Builds the one QApplication for widget tests in SetUp, styled with applyProgramLook, and deletes
 * it in TearDown.
 */
#include "support/qt_application.h"

#include "gui/ui/window_style.h"

#include <QApplication>

namespace kavlo::test {
namespace {

// These are kept at namespace scope because QApplication keeps argc and argv for its whole life.
int argc = 1;
char programName[] = "kavlo-tests";
char* argv[] = {programName, nullptr};
QApplication* application = nullptr;

} // namespace

void QtApplicationEnvironment::SetUp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QApplication(argc, argv);
    applyProgramLook();
}

void QtApplicationEnvironment::TearDown()
{
    delete application;
    application = nullptr;
}

} // namespace kavlo::test
