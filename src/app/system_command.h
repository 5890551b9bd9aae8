#pragma once

// A command on the computer's own HID devices, as every entry of the program runs it.
#include "cli/command_main.h"
#include "cli/loop_hid_controller.h"
#include "platform/hidapi/hidapi_backend.h"

namespace kavlo {

inline int runSystemCommand(int argc, char* argv[])
{
    return cli::runCommandMain(argc, argv, [](cli::SteadyLoop& loop) {
        return std::make_unique<cli::LoopHidController>(loop, makeHidapiBackend());
    });
}

} // namespace kavlo
