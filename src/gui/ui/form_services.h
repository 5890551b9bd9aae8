#pragma once

#include <QString>

namespace kavlo {

class HidController;
class Notifier;
class Sleeper;
class LanguageStore;

// What the window is given by the program (or by a test): the HID controller, where messages go,
// how the fixed pauses are taken, where the language choice is kept, and the start values.
struct FormServices {
    HidController& controller;
    Notifier& notifier;
    Sleeper& sleeper;
    LanguageStore& languageStore;
    int languageIndex;
    QString programVersion;
};

} // namespace kavlo
