/*
 * Runs a Wi-Fi network search on the selected unit by queueing start and end sequences as batches
 * on the runner. The repeat timer re-queues the start until a first scan line arrives. That line
 * switches to the finish timer, which queues the end sequence. A give-up time-out, shared through
 * m_giveUp and m_answered, queues the end and tells the listener when nothing was listed.
 */
#include "core/session/network_search.h"

#include "core/settings/operations.h"

namespace kavlo {

NetworkSearch::NetworkSearch(const UnitList& units, BatchRunner& runner, Clock& clock)
    : m_units(units),
      m_runner(runner),
      m_clock(clock),
      m_repeatTimer(clock, kRepeatInterval, [this] { repeatTick(); }),
      m_finishTimer(clock, kFinishInterval, [this] { finishTick(); })
{
}

NetworkSearch::~NetworkSearch()
{
    if (m_giveUp != 0)
        m_clock.cancel(m_giveUp);
}

bool NetworkSearch::start()
{
    const UnitEntry* unit = m_units.selectedUnit();
    if (!unit || m_runner.finishing())
        return false;
    m_answered = false;
    // A repeated start() keeps the give-up already armed, so kGiveUp counts from the first start
    // of a search.
    if (m_giveUp == 0)
        m_giveUp = m_clock.callAfter(kGiveUp, [this] { giveUpTick(); });
    m_repeatTimer.switchOn();
    m_runner.enqueue(batchOf(unit->id, sendSearchStart));
    return true;
}

void NetworkSearch::listed(const ScannedNetwork& network)
{
    // m_answered makes giveUpTick return without ending the search if it still runs after a line
    // came in.
    m_answered = true;
    if (m_giveUp != 0) {
        m_clock.cancel(m_giveUp);
        m_giveUp = 0;
    }
    m_repeatTimer.switchOff();
    m_finishTimer.switchOn();
    if (m_listener)
        m_listener->networkListed(network);
}

void NetworkSearch::repeatTick()
{
    // A search goes on while no unit is selected; its requests reach the unit selected next.
    if (const UnitEntry* unit = m_units.selectedUnit())
        m_runner.enqueue(batchOf(unit->id, sendSearchStart));
}

void NetworkSearch::finishTick()
{
    queueEnd();
    m_finishTimer.switchOff();
}

void NetworkSearch::giveUpTick()
{
    // Cleared first, so underWay() turns false and a later start() arms a new give-up.
    m_giveUp = 0;
    if (m_answered)
        return;
    m_repeatTimer.switchOff();
    queueEnd();
    if (m_listener)
        m_listener->searchFoundNothing();
}

void NetworkSearch::stop()
{
    m_repeatTimer.switchOff();
    m_finishTimer.switchOff();
    if (m_giveUp != 0) {
        m_clock.cancel(m_giveUp);
        m_giveUp = 0;
    }
}

void NetworkSearch::endOn(std::uint64_t unitId)
{
    stop();
    // Drops an end sequence already waiting for this unit, so only one is left queued for it.
    m_runner.dropWaiting([unitId](const Batch& batch) {
        return batch.kind == Batch::Kind::SearchEnd && batch.unitId == unitId;
    });
    queueEndOn(unitId);
    if (m_listener)
        m_listener->searchEnded();
}

void NetworkSearch::finish()
{
    // Read before stop(), which clears what underWay() reads; holds() avoids queueing a second end
    // sequence.
    const bool wasUnderWay = underWay();
    stop();
    if (wasUnderWay && !m_runner.holds(Batch::Kind::SearchEnd))
        queueEnd();
}

void NetworkSearch::queueEndOn(std::uint64_t unitId)
{
    m_runner.enqueue(batchOf(unitId, sendSearchEnd, Batch::Kind::SearchEnd));
}

void NetworkSearch::queueEnd()
{
    if (const UnitEntry* unit = m_units.selectedUnit())
        queueEndOn(unit->id);
}

} // namespace kavlo
