#pragma once

#include "core/device/hid_controller.h"
#include "core/device/incoming_report.h"
#include "core/device/unit_model.h"
#include "core/journal/operation_journal.h"
#include "core/loop/clock.h"
#include "core/session/batch_runner.h"
#include "core/session/network_search.h"
#include "core/session/session_listener.h"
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

// The program's conversation with its units, and the one face of it that the window and the
// commands see: the list of units and the selected one (UnitList), the record of the selected
// unit's parameters, the status poll, the batches of writes with their fixed pauses, sent one
// after another on the session's clock (BatchRunner), and the network search (NetworkSearch).
class UnitSession : private BatchListener {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout = BatchRunner::kAnswerTimeout;
    static constexpr std::chrono::milliseconds kWriteTimeout = BatchRunner::kWriteTimeout;
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    // Before a read back: time for answers to earlier requests to come in.
    static constexpr std::chrono::milliseconds kReadBackSettle{200};
    static constexpr std::chrono::milliseconds kSearchRepeatInterval = NetworkSearch::kRepeatInterval;
    static constexpr std::chrono::milliseconds kSearchFinishInterval = NetworkSearch::kFinishInterval;
    static constexpr std::chrono::milliseconds kSearchGiveUp = NetworkSearch::kGiveUp;

    UnitSession(HidController& controller, Clock& clock);
    ~UnitSession() override;
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    void setListener(SessionListener* listener)
    {
        m_listener = listener;
        m_search.setListener(listener);
    }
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
    // What the selected unit reported since it was selected, as its controls would hold it
    // (holdUpdate).
    const SettingValues& reported() const { return m_reported; }

    // The journal the operations below are recorded in; none: they are not recorded. Each face
    // gives the verdict it reached with operationEnded(); the record is written with the link
    // states of the first status poll after it, or at flushJournal().
    void setJournal(OperationJournal* journal);
    void operationEnded(const Verdict& verdict);
    void flushJournal();
    bool journalAwaitsLinks() const { return m_journal && m_journal->awaitsLinks(); }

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
    void searchRepeatTick() { m_search.repeatTick(); }
    void searchFinishTick() { m_search.finishTick(); }
    void searchGiveUpTick() { m_search.giveUpTick(); }
    const SessionTimer& pollTimer() const { return m_pollTimer; }
    const SessionTimer& searchRepeatTimer() const { return m_search.repeatTimer(); }
    const SessionTimer& searchFinishTimer() const { return m_search.finishTimer(); }
    bool searching() const { return m_search.searching(); }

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

    std::optional<SettingStop> apply(JournalOperation kind, const std::function<SettingStop(ParameterSink&)>& operation);
    void beginRecord(JournalOperation kind, const UnitEntry& unit, const Json& before, const Json& expected);
    void releaseIfDone(std::uint64_t unitId);
    void checkIdle();

    HidController& m_controller;
    SessionListener* m_listener = nullptr;

    UnitList m_list;
    bool m_picksFirstUnit = true;
    SettingsRecord m_record;
    SettingValues m_reported;
    OperationJournal* m_journal = nullptr;

    // Each part uses only those above it: the runner reads the list, the search hands its
    // sequences to the runner.
    BatchRunner m_runner;
    NetworkSearch m_search;
    bool m_pollWanted = false;
    std::function<void()> m_done;
    SessionTimer m_pollTimer;
};

} // namespace kavlo
