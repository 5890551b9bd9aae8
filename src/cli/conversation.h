#pragma once

#include "cli/commands.h"
#include "cli/steady_loop.h"
#include "cli/unit_settings.h"
#include "core/session/unit_session.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kavlo::cli {

struct Arguments;

// One command's conversation with the units: the unit session on the command's own loop. Every
// wait ends early when a stop is asked; the session then ends what it is sending (the running
// batch completes, a search sends its end sequence, a read stops) and the command ends with the
// stop's status. Nothing succeeds without proof: a write the unit did not take, or an answer that
// did not come, ends the command with kExitNoUnit.
class Conversation final : public SessionListener {
public:
    // stopSignal gives the signal that asks the command to stop, 0 while none.
    Conversation(CommandEnvironment& env, std::function<int()> stopSignal);
    ~Conversation() override;
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    UnitSession& session() { return m_session; }

    // Starts the controller and waits for the first list of units.
    void start();
    // Waits for the next unit to set up, told by what it is rather than where it is: the kernel
    // gives a unit plugged in after another was pulled the same node. A unit is new when it comes
    // after the last unit was pulled, or when its serial number was not seen since the wait
    // began. Its index, or nothing when limit (0: none) ran out.
    std::optional<int> waitForNewUnit(std::chrono::milliseconds limit);

    // Picks the unit a command works on (--unit, --serial, the only one, or index) and asks
    // its serial number.
    void choose(const Arguments& args, std::optional<int> index = std::nullopt);
    // Selects the unit at index and asks its serial number; empty when it did not answer or
    // another program drives it (inUse() tells).
    std::string selectAndAskSerial(int index);
    bool inUse() const { return m_inUse; }

    bool unitThere() const;
    void requireUnit() const;

    // Runs until every batch has been sent; the unit must stay and take every write.
    void settle();
    // The whole read chain; every request must have its answer. start, when given, starts the
    // chain in place of a plain read (a restore of the defaults ends with one).
    void read(const std::function<void()>& start = {});
    // One status poll; whatever of it did not come is missing from reported.
    void poll();
    // No batch is left halfway: the session ends its running batch (and a search) before the
    // command ends.
    void finish();

    // A network search on the unit, from its start sequence to its end sequence; onNetwork hears
    // of each network meanwhile.
    void search();
    // Lets time pass with the loop running, as between the lines of `status --watch`.
    void pause(std::chrono::milliseconds duration);

    // A write was sent that changes the unit (a stop after it says so).
    void markChanging() { m_changing = true; }

    UnitModel model() const { return m_model; }
    int number() const { return m_number; }
    int outputReportLength() const;

    // What the selected unit reported since it was selected, in the form an apply reads back
    // (holdUpdate). A read or a poll first drops what it asks for, so what did not come is missing.
    SettingValues reported;
    // Each network of a search as the module lists it, and a search that ended without one.
    std::function<void(const ScannedNetwork& network)> onNetwork;
    std::function<void()> onNothingFound;
    int networks = 0;

private:
    void unitsChanged() override { ++m_listings; }
    void formChanged(const std::vector<FormUpdate>& updates) override
    {
        for (const FormUpdate& update : updates)
            holdUpdate(reported, update);
    }
    void networkListed(const ScannedNetwork& network) override;
    void searchFoundNothing() override;
    bool filterTimerShown() const override { return true; }
    void writeFailed() override { ++m_failedWrites; }
    void unitInUse() override { m_inUse = true; }
    void writeTimedOut() override { m_timedOut = true; }
    void journalNotWritten(const std::string& reason) override;

    // Runs the loop until done holds or limit passes; true when done holds. A stop asked
    // meanwhile ends the command (see the class).
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
    [[noreturn]] void stop(int signalNumber);
    void requireWritesTaken();

    CommandEnvironment& m_env;
    std::function<int()> m_stopSignal;
    SteadyLoop m_loop;
    std::unique_ptr<HidController> m_controller;
    UnitSession m_session;
    int m_listings = 0;
    int m_failedWrites = 0;
    bool m_changing = false;
    bool m_finished = false;
    bool m_inUse = false;
    bool m_timedOut = false;
    std::uint64_t m_unitId = 0;
    UnitModel m_model = UnitModel::Calyx;
    int m_number = 0;
};

} // namespace kavlo::cli
