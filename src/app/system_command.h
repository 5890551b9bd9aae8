#pragma once

// A command on the computer's own HID devices, as every entry of the program runs it.
#include "cli/command_main.h"
#include "core/device/system_hid_controller.h"
#include "platform/hidapi/hidapi_backend.h"

namespace kavlo {

// A command lives for seconds, so it listens to no device events: it compares the list with an
// enumeration a few times a second on Linux, and once a second on Windows, where an enumeration
// opens every HID device of the machine to read its names.
inline SystemHidController::Options commandHidOptions()
{
    SystemHidController::Options options;
#ifdef _WIN32
    options.pollInterval = std::chrono::milliseconds(1000);
#else
    options.pollInterval = std::chrono::milliseconds(250);
#endif
    return options;
}

inline int runSystemCommand(int argc, char* argv[])
{
    return cli::runCommandMain(argc, argv, [](cli::SteadyLoop& loop) {
        return std::make_unique<SystemHidController>(loop, makeHidapiBackend(), nullptr, commandHidOptions());
    });
}

} // namespace kavlo
