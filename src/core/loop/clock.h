#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavlo {

// Time as the unit session sees it. The program's clock runs callbacks from its event loop, so a
// pause between two writes never holds up the window; tests move a clock of their own.
class Clock {
public:
    using Callback = std::function<void()>;
    using Id = std::uint64_t;

    virtual ~Clock() = default;
    // A fixed pause between two writes of a batch: callback runs once the pause is over.
    virtual void pause(std::chrono::milliseconds duration, Callback callback) = 0;
    // A timer tick: callback runs once after delay unless cancelled first. Never returns 0.
    virtual Id callAfter(std::chrono::milliseconds delay, Callback callback) = 0;
    virtual void cancel(Id id) = 0;
    // Runs callback once the events waiting now have been handled, with no pause on the wire.
    // Clocks without an event loop of their own run it at once.
    virtual void defer(Callback callback) { callback(); }
};

// A repeating timer on a Clock. Switching on a timer that is already on keeps its running
// interval, so a stream of events that each switch it on never postpones its tick.
class SessionTimer {
public:
    SessionTimer(Clock& clock, std::chrono::milliseconds interval, Clock::Callback onTick)
        : m_clock(clock), m_interval(interval), m_onTick(std::move(onTick))
    {
    }
    ~SessionTimer() { switchOff(); }
    SessionTimer(const SessionTimer&) = delete;
    SessionTimer& operator=(const SessionTimer&) = delete;

    bool isOn() const { return m_pending != 0; }
    std::chrono::milliseconds interval() const { return m_interval; }
    void switchOn()
    {
        if (!isOn())
            arm();
    }
    void switchOff()
    {
        if (m_pending != 0)
            m_clock.cancel(m_pending);
        m_pending = 0;
    }

private:
    void arm()
    {
        m_pending = m_clock.callAfter(m_interval, [this] {
            // The next interval starts now; the handler may switch the timer off.
            arm();
            m_onTick();
        });
    }

    Clock& m_clock;
    std::chrono::milliseconds m_interval;
    Clock::Callback m_onTick;
    Clock::Id m_pending = 0;
};

} // namespace kavlo
