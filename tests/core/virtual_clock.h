#pragma once

#include "core/settings/switchable_timer.h"

#include <functional>
#include <vector>

namespace kavlo::test {

// Timers on a clock that moves only when a test says so; ticks fire in time order.
class VirtualClock {
public:
    class Timer : public SwitchableTimer {
    public:
        Timer(VirtualClock& clock, long interval) : m_clock(clock), m_interval(interval) {}
        bool isOn() const override { return m_on; }
        void switchOn() override
        {
            if (m_on)
                return;
            m_on = true;
            m_due = m_clock.now() + m_interval;
        }
        void switchOff() override { m_on = false; }
        std::function<void()> onTick;

    private:
        friend class VirtualClock;
        VirtualClock& m_clock;
        long m_interval;
        long m_due = 0;
        bool m_on = false;
    };

    long now() const { return m_now; }
    void add(Timer& timer) { m_timers.push_back(&timer); }

    // Moves the clock to `until`, firing every tick due on the way.
    void runUntil(long until)
    {
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : m_timers)
                if (t->m_on && t->m_due <= until && (!next || t->m_due < next->m_due))
                    next = t;
            if (!next)
                break;
            m_now = next->m_due;
            next->m_due += next->m_interval;
            if (next->onTick)
                next->onTick();
        }
        m_now = until;
    }

private:
    long m_now = 0;
    std::vector<Timer*> m_timers;
};

} // namespace kavlo::test
