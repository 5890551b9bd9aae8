#pragma once

#include "core/loop/event_loop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace kavlo::cli {

// The command line's event loop: timers on the steady clock, and work posted from reader threads,
// run one at a time on the thread that runs the loop. A pause between two writes is a timer whose
// wait the loop sleeps through, so reports that come meanwhile are still taken in.
class SteadyLoop final : public EventLoop {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void pause(std::chrono::milliseconds duration, Callback callback) override;
    Id callAfter(std::chrono::milliseconds delay, Callback callback) override;
    void cancel(Id id) override;

    void post(Callback work) override;
    // Runs posted work and due timers until done() holds or the deadline passes; true when done()
    // holds. done() is asked after every piece of work.
    bool runUntil(const std::function<bool()>& done, TimePoint deadline);
    bool runFor(std::chrono::milliseconds duration, const std::function<bool()>& done = {});

private:
    // Runs one posted piece of work or one due timer; false when nothing was ready by the deadline.
    bool runOne(TimePoint deadline);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    // By due time, then by the order they were set, so equal times keep their order.
    std::multimap<std::pair<TimePoint, Id>, Callback> m_timers;
    std::map<Id, TimePoint> m_due;
    Id m_nextId = 1;
};

} // namespace kavlo::cli
