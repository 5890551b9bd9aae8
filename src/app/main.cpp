#include "gui/app/startup.h"
#include "gui/device/hidapi_controller.h"

// The version resource of a Windows build (FileVersion 1.0.0.1, ProductName "KAVLO RX 4") goes in
// a .rc file beside this one, generated from app/version.h.in like the version constants.

int main(int argc, char* argv[])
{
    kavlo::ProgramOptions options;
    options.makeController = [] { return std::make_unique<kavlo::HidapiController>(); };
    return kavlo::runProgram(argc, argv, options);
}
