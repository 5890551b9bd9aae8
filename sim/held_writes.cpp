/*
 * Sends reports to a simulated unit, or holds them while the unit stalls. hand writes a batch
 * straight through when nothing is queued and the stall is over; otherwise it queues the batch.
 * resume then writes the front batch one report at a time, waiting through m_startWait at most
 * once per report, with stallLeft reading the unit's stalledUntil again at each step.
 */
#include "sim/held_writes.h"

#include <algorithm>

namespace kavlo::sim {

std::chrono::milliseconds HeldWrites::stallLeft() const
{
    if (!m_unit)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(m_unit->faults().stalledUntil - std::chrono::steady_clock::now());
}

void HeldWrites::hand(std::vector<std::vector<std::uint8_t>> reports, Done done)
{
    if (m_held.empty() && stallLeft() <= std::chrono::milliseconds(0)) {
        bool taken = true;
        for (const auto& report : reports)
            taken = m_writeNow(report) && taken;
        done(taken);
        return;
    }
    m_held.push_back({std::move(reports), std::move(done)});
    if (m_held.size() == 1)
        resume();
}

void HeldWrites::resume()
{
    if (m_held.empty())
        return;
    Held& held = m_held.front();
    while (held.next < held.reports.size()) {
        const auto left = stallLeft();
        // A report that was already waited for once and is still stalled is not written: taken
        // turns false and the next report goes on.
        if (left > std::chrono::milliseconds(0) && !held.waited) {
            held.waited = true;
            m_startWait(std::min(left, kUsbWriteTimeout));
            return;
        }
        held.taken = (left <= std::chrono::milliseconds(0) && m_writeNow(held.reports[held.next])) && held.taken;
        ++held.next;
        held.waited = false;
    }
    // done is moved out before pop_front destroys its entry, because done may call hand again.
    auto done = std::move(held.done);
    const bool taken = held.taken;
    m_held.pop_front();
    // done may hand over more reports, or give the device back; those held behind this one
    // start from a wait of their own.
    if (!m_held.empty())
        m_startWait(std::chrono::milliseconds(0));
    done(taken);
}

} // namespace kavlo::sim
