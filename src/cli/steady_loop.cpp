/*
 * Implements SteadyLoop, a single-threaded loop that other threads can feed. post, callAfter and
 * cancel only change the queues under the mutex and wake the waiting thread. runOne takes one
 * posted piece of work, which always comes before timers, or one due timer, and runs it outside
 * the lock. runUntil repeats this until done() holds or the deadline passes.
 */
#include "cli/steady_loop.h"

namespace kavlo::cli {

using SteadyClock = std::chrono::steady_clock;

void SteadyLoop::pause(std::chrono::milliseconds duration, Callback callback)
{
    callAfter(duration, std::move(callback));
}

Clock::Id SteadyLoop::callAfter(std::chrono::milliseconds delay, Callback callback)
{
    const std::lock_guard lock(m_mutex);
    const Id id = m_nextId++;
    const TimePoint due = SteadyClock::now() + delay;
    // Keyed by due time and id, and ids only increase, so timers with the same due time run in the
    // order they were set.
    m_timers.emplace(std::make_pair(due, id), std::move(callback));
    // Lets cancel rebuild the timer's key from its id alone; cancelling an unknown or already run
    // id does nothing.
    m_due.emplace(id, due);
    m_wake.notify_all();
    return id;
}

void SteadyLoop::cancel(Id id)
{
    const std::lock_guard lock(m_mutex);
    const auto due = m_due.find(id);
    if (due == m_due.end())
        return;
    m_timers.erase(std::make_pair(due->second, id));
    m_due.erase(due);
}

void SteadyLoop::post(Callback work)
{
    const std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(work));
    m_wake.notify_all();
}

bool SteadyLoop::runOne(TimePoint deadline)
{
    std::function<void()> work;
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_posted.empty()) {
                work = std::move(m_posted.front());
                m_posted.pop_front();
                break;
            }
            const TimePoint now = SteadyClock::now();
            if (!m_timers.empty() && m_timers.begin()->first.first <= now) {
                const auto first = m_timers.begin();
                work = std::move(first->second);
                // The id is dropped from m_due too, so a later cancel of a timer that has already
                // run finds nothing.
                m_due.erase(first->first.second);
                m_timers.erase(first);
                break;
            }
            if (now >= deadline)
                return false;
            const TimePoint wakeAt = m_timers.empty() ? deadline : std::min(deadline, m_timers.begin()->first.first);
            // The thread sleeps until the earlier of the deadline and the first timer. A post or a
            // new timer wakes it to look again.
            m_wake.wait_until(lock, wakeAt);
        }
    }
    // Run without the lock, so the work can post or set timers itself without deadlocking.
    work();
    return true;
}

bool SteadyLoop::runUntil(const std::function<bool()>& done, TimePoint deadline)
{
    for (;;) {
        if (done && done())
            return true;
        if (!runOne(deadline))
            return done && done();
    }
}

bool SteadyLoop::runFor(std::chrono::milliseconds duration, const std::function<bool()>& done)
{
    return runUntil(done, SteadyClock::now() + duration);
}

} // namespace kavlo::cli
