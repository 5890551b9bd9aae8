#pragma once

#include "sim/sim_unit.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace kavlo::sim {

// The reports handed to a simulated unit that stalls. Each waits as a USB write waits, at most the
// write's own limit, but on a timer of the bus, so the caller's loop turns on meanwhile; a report
// still stalled after a whole wait never reaches the unit. A unit that takes reports takes those
// handed to it at once, on the caller's thread, as every other write does.
class HeldWrites {
public:
    using Done = std::function<void(bool taken)>;
    // Writes one report now, the stall being over.
    using WriteNow = std::function<bool(std::span<const std::uint8_t> report)>;
    // Runs resume() once the wait is over, unless the device has gone by then.
    using StartWait = std::function<void(std::chrono::milliseconds wait)>;

    HeldWrites(const SimUnit* unit, WriteNow writeNow, StartWait startWait)
        : m_unit(unit), m_writeNow(std::move(writeNow)), m_startWait(std::move(startWait))
    {
    }

    // Reports in order behind any held ones; done runs once the last is written or lost.
    void hand(std::vector<std::vector<std::uint8_t>> reports, Done done);
    bool holding() const { return !m_held.empty(); }
    // A check-in: what is held is dropped, and no done of it runs.
    void clear() { m_held.clear(); }
    void resume();

private:
    struct Held {
        std::vector<std::vector<std::uint8_t>> reports;
        Done done;
        std::size_t next = 0; // the report being written
        bool waited = false;  // it has waited for the unit once
        bool taken = true;
    };

    std::chrono::milliseconds stallLeft() const;

    const SimUnit* m_unit;
    WriteNow m_writeNow;
    StartWait m_startWait;
    std::deque<Held> m_held;
};

} // namespace kavlo::sim
