#pragma once

#include <QString>

namespace kavlo {

class HidController;
class Notifier;
class Clock;
class LanguageStore;
class OperationJournal;

// What the window is given by the program (or by a test): the HID controller, where messages go,
// the clock of the pauses and timers, where the language choice is kept, the start values, and
// the journal the operations are recorded in (none: they are not).
struct FormServices {
    HidController& controller;
    Notifier& notifier;
    Clock& clock;
    LanguageStore& languageStore;
    int languageIndex;
    QString programVersion;
    OperationJournal* journal = nullptr;
};

} // namespace kavlo
