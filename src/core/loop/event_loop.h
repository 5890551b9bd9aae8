#pragma once

#include "core/loop/clock.h"

namespace kavlo {

// The loop a program's units live on: the clock of its pauses and ticks, and the one way for a
// reader or writer thread to hand its work to the loop's thread. The window runs it on Qt's event
// loop, the commands on their own.
class EventLoop : public Clock {
public:
    // Any thread: runs work on the loop's thread soon, in the order posted.
    virtual void post(Callback work) = 0;
};

} // namespace kavlo
