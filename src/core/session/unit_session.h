#pragma once

#include "core/device/hid_controller.h"
#include "core/device/incoming_report.h"
#include "core/device/unit_model.h"
#include "core/loop/clock.h"
#include "core/session/batch_runner.h"
#include "core/session/unit_list.h"
#include "core/settings/form_mapping.h"
#include "core/settings/operations.h"
#include "core/settings/settings_record.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavlo {

// A module lists a few dozen networks in one scan; a unit that keeps sending scan lines must not
// make the list, and the memory behind it, grow without end. Lines past this are not listed.
inline constexpr int kMaxListedNetworks = 512;

// What the session tells whoever shows it (the window, the command line). Every call comes from
// the session's own thread, one at a time.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    // The list of units was built anew; the selection may have moved with it.
    virtual void unitsChanged() {}
    // Controls to paint after a report of the selected unit.
    virtual void formChanged(const std::vector<FormUpdate>& /*updates*/) {}
    // One network name of a search, as the module listed it.
    virtual void networkFound(const std::string& /*name*/) {}
    // The same network with what else its line tells; by default only its name is taken.
    virtual void networkListed(const ScannedNetwork& network) { networkFound(network.name); }
    // A search ended without a single reply.
    virtual void searchFoundNothing() {}
    // A search was ended before its time: the user turned to another unit.
    virtual void searchEnded() {}
    // A unit is listed that this user may not open; told once while such a unit stays listed.
    virtual void unitNotAccessible() {}
    // Whether the filter timer is on display, so the poll asks for it too.
    virtual bool filterTimerShown() const { return false; }
    // Every batch has been sent and nothing waits: what finishThen() waits for.
    virtual void idle() {}
    // The selected unit refused a report written to it (the batch goes on).
    virtual void writeFailed() {}
    // Another program drives the unit, so what was asked of it was not sent (a poll is not told).
    virtual void unitInUse() {}
    // The unit held a report past UnitSession::kWriteTimeout: what was left to send to it was
    // dropped (a poll is not told).
    virtual void writeTimedOut() {}
};

// The program's conversation with its units: the list of units and the selected one, the record
// of the selected unit's parameters, the request the program waits for, and the batches of
// writes with their fixed pauses, sent one batch after another on the session's clock.
class UnitSession : private BatchListener {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout = BatchRunner::kAnswerTimeout;
    static constexpr std::chrono::milliseconds kWriteTimeout = BatchRunner::kWriteTimeout;
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    // Before a read back: time for answers to earlier requests to come in.
    static constexpr std::chrono::milliseconds kReadBackSettle{200};
    static constexpr std::chrono::milliseconds kSearchRepeatInterval{2000};
    static constexpr std::chrono::milliseconds kSearchFinishInterval{1500};
    // A unit whose module lists no network within this time has found none.
    static constexpr std::chrono::milliseconds kSearchGiveUp{10000};

    UnitSession(HidController& controller, Clock& clock);
    ~UnitSession() override;
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    void setListener(SessionListener* listener) { m_listener = listener; }
    // Starts the once-a-second status poll, then the controller.
    void start();
    void startPolling() { m_pollTimer.switchOn(); }

    // Units.
    const std::vector<UnitEntry>& units() const { return m_list.units(); }
    int selectedIndex() const { return m_list.selectedIndex(); }
    HidDevice* selectedDevice() const { return m_list.selectedDevice(); }
    const UnitEntry* selectedUnit() const { return m_list.selectedUnit(); }
    // The user's pick: the unit is selected and asked for its serial number, through the queue
    // like every other request.
    void select(int index);
    // No unit is selected; the one that was is given back to other programs once its batches
    // are sent.
    void deselect();
    // Whether a new list selects its first unit when none is selected (the window's way); the
    // command line picks the unit itself, so other units stay free for other programs.
    void setPicksFirstUnit(bool picks) { m_picksFirstUnit = picks; }

    const SettingsRecord& record() const { return m_record; }

    // Operations on the selected unit. Without one they do nothing and return false (the caller
    // tells the user); the applies give what stopped them before anything was sent.
    bool readSettings();
    // A form the apply refuses leaves the session as it was.
    std::optional<SettingStop> applyWifi(const SettingValues& form);
    std::optional<SettingStop> applyFan(const SettingValues& form);
    bool startSearch();
    bool restoreDefaults();
    bool resetFilterTimer();
    // Asks for the filter timer and waits for the answer (the read back after a reset).
    bool readFilterTimer();

    // The timers' handlers; tests call them to tick by hand.
    void pollTick();
    void searchRepeatTick();
    void searchFinishTick();
    void searchGiveUpTick();
    const SessionTimer& pollTimer() const { return m_pollTimer; }
    const SessionTimer& searchRepeatTimer() const { return m_searchRepeatTimer; }
    const SessionTimer& searchFinishTimer() const { return m_searchFinishTimer; }
    bool searching() const;

    // A batch is being sent or waits its turn.
    bool busy() const { return m_runner.busy(); }
    // The read request whose answer the running batch waits for.
    std::optional<std::uint8_t> awaitedAnswer() const { return m_runner.awaitedAnswer(); }

    // Before the program ends: no new poll or search, a running search ends with its end
    // sequence, the running batch completes, and batches that have not begun are dropped.
    // done runs once nothing is left to send (at once when nothing is).
    void finishThen(std::function<void()> done);

    // The controller's events; public for tests that drive a controller of their own.
    void devicesChanged();
    void deviceData(HidDevice& device, std::span<const std::uint8_t> data);

private:
    // What the runner tells: the unit's own words go to the listener, and a unit that is done
    // with is given back.
    void writeFailed() override;
    void unitDropped(std::uint64_t unitId, Drop why, bool byUser) override;
    void batchEnded(std::uint64_t unitId) override { releaseIfDone(unitId); }
    void drained() override;

    std::optional<SettingStop> apply(const std::function<SettingStop(ParameterSink&)>& operation);
    void releaseIfDone(std::uint64_t unitId);
    void queueSearchEnd();
    bool searchUnderWay() const;
    void endSearchOn(std::uint64_t unitId);
    void checkIdle();

    HidController& m_controller;
    Clock& m_clock;
    SessionListener* m_listener = nullptr;

    UnitList m_list;
    bool m_picksFirstUnit = true;
    SettingsRecord m_record;

    BatchRunner m_runner;
    bool m_pollWanted = false;

    bool m_searchAnswered = false;
    Clock::Id m_searchGiveUp = 0;

    std::function<void()> m_done;

    SessionTimer m_pollTimer;
    SessionTimer m_searchRepeatTimer;
    SessionTimer m_searchFinishTimer;
};

} // namespace kavlo
