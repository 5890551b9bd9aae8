#pragma once

#include "core/device/incoming_report.h"
#include "core/loop/clock.h"
#include "core/session/batch_runner.h"
#include "core/session/session_listener.h"
#include "core/session/unit_list.h"

#include <chrono>
#include <cstdint>

namespace kavlo {

// A module lists a few dozen networks in one scan; a unit that keeps sending scan lines must not
// make the list, and the memory behind it, grow without end. Lines past this are not listed.
inline constexpr int kMaxListedNetworks = 512;

// The selected unit's Wi-Fi module searching for networks: the start sequence is repeated until
// the module lists a first network, and the end sequence follows shortly after the last one, or
// once the search gives up. Its sequences go through the batch runner like every other write.
class NetworkSearch {
public:
    static constexpr std::chrono::milliseconds kRepeatInterval{2000};
    static constexpr std::chrono::milliseconds kFinishInterval{1500};
    // A unit whose module lists no network within this time has found none.
    static constexpr std::chrono::milliseconds kGiveUp{10000};

    NetworkSearch(const UnitList& units, BatchRunner& runner, Clock& clock);
    ~NetworkSearch();
    NetworkSearch(const NetworkSearch&) = delete;
    NetworkSearch& operator=(const NetworkSearch&) = delete;

    void setListener(SessionListener* listener) { m_listener = listener; }

    // On the selected unit; false without one, or once the program is ending.
    bool start();
    // A scan line of the selected unit.
    void listed(const ScannedNetwork& network);
    // The user turned away from the unit: its search ends with the end sequence.
    void endOn(std::uint64_t unitId);
    // The unit takes nothing now: the search stops without its end sequence.
    void stop();
    // The program ends: a search under way gets its end sequence, unless one is on its way.
    void finish();

    // The timers' handlers; tests call them to tick by hand.
    void repeatTick();
    void finishTick();
    void giveUpTick();
    const SessionTimer& repeatTimer() const { return m_repeatTimer; }
    const SessionTimer& finishTimer() const { return m_finishTimer; }
    // Repeating its start or waiting to end after a reply.
    bool searching() const { return m_repeatTimer.isOn() || m_finishTimer.isOn(); }
    // ... or waiting for a first reply until it gives up.
    bool underWay() const { return searching() || m_giveUp != 0; }

private:
    void queueEndOn(std::uint64_t unitId);
    void queueEnd();

    const UnitList& m_units;
    BatchRunner& m_runner;
    Clock& m_clock;
    SessionListener* m_listener = nullptr;

    bool m_answered = false;
    Clock::Id m_giveUp = 0;
    SessionTimer m_repeatTimer;
    SessionTimer m_finishTimer;
};

} // namespace kavlo
