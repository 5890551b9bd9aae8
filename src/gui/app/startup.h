#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {
class MainWindow;
}

namespace kavlo {

class EventLoop;
class HidController;
class InstanceGuard;
class Notifier;

struct ProgramOptions {
    // Makes the HID controller the window works with, on the window's event loop.
    std::function<std::unique_ptr<HidController>(EventLoop&)> makeController;
    // Makes the single-instance guard; when empty, the one of this platform for this user, with
    // the user's own mark places.
    std::function<std::unique_ptr<InstanceGuard>()> makeGuard;
    // Once the window shows and the first device-change event has been handled: save a picture
    // of the window here and end with 0 (1 when it cannot be saved).
    std::optional<QString> screenshotPath;
    // Where messages go instead of message boxes.
    Notifier* notifier = nullptr;
    // Called once the window shows and the controller runs, before the event loop.
    std::function<void(kavlo::MainWindow&)> onRunning;
};

// The whole life of the program: checks, window, event loop. Gives the exit code.
int runProgram(int argc, char** argv, const ProgramOptions& options);

} // namespace kavlo
