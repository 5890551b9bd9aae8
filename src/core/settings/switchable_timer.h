#pragma once

namespace kavlo {

// A repeating timer of the window as the operations see it. Switching on a timer that is already
// on keeps its running interval; switching it off stops it at once.
class SwitchableTimer {
public:
    virtual ~SwitchableTimer() = default;
    virtual bool isOn() const = 0;
    virtual void switchOn() = 0;
    virtual void switchOff() = 0;
};

} // namespace kavlo
