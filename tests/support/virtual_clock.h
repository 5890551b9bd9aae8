#pragma once

#include "core/loop/clock.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavlo::test {

// A clock that moves only when a test says so. Pauses and timer ticks are one kind of event,
// due at the time they were asked for plus their delay; events fire in order of due time, and
// events due at the same moment in the order they were scheduled.
class VirtualClock : public Clock {
public:
    using Ms = std::int64_t;

    // Milliseconds since the clock was made.
    Ms now() const { return m_now; }

    void pause(std::chrono::milliseconds duration, Callback callback) override
    {
        pauses.push_back(duration);
        schedule(duration, std::move(callback));
    }
    Id callAfter(std::chrono::milliseconds delay, Callback callback) override
    {
        return schedule(delay, std::move(callback));
    }
    void cancel(Id id) override
    {
        const auto found = m_dueOf.find(id);
        if (found == m_dueOf.end())
            return;
        m_events.erase({found->second, id});
        m_dueOf.erase(found);
    }

    // Moves the clock on by ms, firing every event due on the way, those that the fired ones
    // schedule included.
    void advance(Ms ms) { runUntil(m_now + ms); }

    // Moves the clock to time t (never back), firing every event due up to and including t.
    void runUntil(Ms t)
    {
        while (!m_events.empty() && m_events.begin()->first.first <= t)
            fireFirst();
        if (t > m_now)
            m_now = t;
    }

    // Fires events until none is left or the next one is due after limit; true when none is left.
    bool runUntilIdle(Ms limit = 600'000)
    {
        while (!m_events.empty() && m_events.begin()->first.first <= limit)
            fireFirst();
        return m_events.empty();
    }

    std::size_t pendingCount() const { return m_events.size(); }

    // Every pause asked for, in order.
    std::vector<std::chrono::milliseconds> pauses;

private:
    Id schedule(std::chrono::milliseconds delay, Callback callback)
    {
        const Id id = ++m_lastId;
        const Ms due = m_now + delay.count();
        m_events.emplace(std::make_pair(due, id), std::move(callback));
        m_dueOf.emplace(id, due);
        return id;
    }

    void fireFirst()
    {
        auto first = m_events.begin();
        m_now = first->first.first;
        m_dueOf.erase(first->first.second);
        Callback callback = std::move(first->second);
        m_events.erase(first);
        callback();
    }

    Ms m_now = 0;
    Id m_lastId = 0;
    // Keyed by due time, then by id: ids grow, so ties keep the order of scheduling.
    std::map<std::pair<Ms, Id>, Callback> m_events;
    std::unordered_map<Id, Ms> m_dueOf;
};

} // namespace kavlo::test
