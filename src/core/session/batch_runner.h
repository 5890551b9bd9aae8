#pragma once

#include "core/loop/clock.h"
#include "core/session/unit_list.h"
#include "core/settings/parameter_sink.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavlo {

// Writes for one unit, sent one after another with their fixed pauses, and the answers waited for
// on the way.
struct Batch {
    struct Step {
        enum class Kind : std::uint8_t { Send, Pause, Await } kind;
        std::uint8_t code = 0;
        std::string payload;
        std::chrono::milliseconds duration{0};
    };
    // What the batch is for, where that changes how it is run or dropped.
    enum class Kind : std::uint8_t {
        Operation,     // asked for by the user
        Poll,          // the status poll, which is dropped without a word
        SearchEnd,     // a search's end sequence, which still goes out while the program ends
        SerialRequest, // who the selected unit is, of use only for the last pick
    };

    std::uint64_t unitId = 0; // a batch belongs to the unit it was made for
    Kind kind = Kind::Operation;
    std::deque<Step> steps;

    void send(std::uint8_t code, std::string_view payload)
    {
        steps.push_back({Step::Kind::Send, code, std::string(payload), {}});
    }
    void pause(std::chrono::milliseconds duration) { steps.push_back({Step::Kind::Pause, 0, {}, duration}); }
    // A read request for code.
    void ask(std::uint8_t code);
    // The batch goes on once the selected unit answers code, or stops after kAnswerTimeout.
    void await(std::uint8_t code) { steps.push_back({Step::Kind::Await, code, {}, {}}); }
};

// The batch that an operation writes, collected instead of sent.
Batch batchOf(std::uint64_t unitId, const std::function<void(ParameterSink&)>& operation,
              Batch::Kind kind = Batch::Kind::Operation);

// What writes that may not have reached a unit leave it in: a batch that switches the Wi-Fi
// module off, into pass-through or into write mode puts it back at its end, and a unit that took
// the one but not the other keeps it.
struct UnitLeft {
    bool moduleOff = false;
    bool passThrough = false;
    bool writeMode = false;

    bool any() const { return moduleOff || passThrough || writeMode; }
    UnitLeft& operator|=(const UnitLeft& other)
    {
        moduleOff = moduleOff || other.moduleOff;
        passThrough = passThrough || other.passThrough;
        writeMode = writeMode || other.writeMode;
        return *this;
    }
    bool operator==(const UnitLeft&) const = default;
};

// One write as far as what it leaves the unit in: its code and first byte (-1: none).
using WriteMark = std::pair<std::uint8_t, int>;
// What the unit may be left in when the writes of taken reached it, those of unsure may or may
// not have, and those of unsent never will, in order: a state the taken writes leave the unit in,
// and each write unsure or unsent that puts the unit back, unless an unsent write before it would
// have taken the unit out of that state in the first place.
UnitLeft unitLeftBy(std::span<const WriteMark> taken, std::span<const WriteMark> unsure,
                    std::span<const WriteMark> unsent);

// What the runner tells its owner. Every call comes from the clock's thread.
class BatchListener {
public:
    enum class Drop : std::uint8_t { UnitInUse, WriteTimedOut };

    virtual ~BatchListener() = default;
    // The unit refused a report written to it (the batch goes on); left: what the refused
    // writes may leave it in.
    virtual void writeFailed(std::uint64_t /*unitId*/, const UnitLeft& /*left*/) {}
    // Nothing more goes to the unit for now: the running batch and those behind it were dropped.
    // byUser: one of them was not a poll, so the user asked for something that is not done.
    // left: what the writes that may not have reached the unit leave it in.
    virtual void unitDropped(std::uint64_t /*unitId*/, Drop /*why*/, bool /*byUser*/, const UnitLeft& /*left*/) {}
    // A batch for the unit has ended; others for it may still wait (BatchRunner::holds).
    virtual void batchEnded(std::uint64_t /*unitId*/) {}
    // Nothing runs and nothing waits.
    virtual void drained() {}
};

// Runs batches one after another on the clock, each on the unit it was made for, as long as that
// unit is listed. A write is handed to the unit's writer and the batch goes on once it is
// written; a read request waits for its answer.
class BatchRunner {
public:
    // How long the read chain waits for the answer to its request before it stops there.
    static constexpr std::chrono::milliseconds kAnswerTimeout{1000};
    // How long a unit may hold one written report before the batch to it is given up. A USB
    // write ends by itself after 5 s; the user is told well before that.
    static constexpr std::chrono::milliseconds kWriteTimeout{2000};
    // Once the program is ending, a held report is given the rest of a USB write's own 5 s: the
    // batch under way is what puts the unit back, and nothing else waits for the runner.
    static constexpr std::chrono::milliseconds kFinishingWriteGrace{3000};
    // Writes sent in one go before the runner lets the event loop turn.
    static constexpr int kSendsPerTurn = 4;

    BatchRunner(const UnitList& units, Clock& clock, BatchListener& listener);
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Starts the batch at once when nothing runs, else after the batches before it. Once the
    // program is ending, only a search's end sequence is taken.
    void enqueue(Batch batch);
    // A batch is being sent or waits its turn.
    bool busy() const { return m_running.has_value() || !m_queue.empty(); }
    // The read request whose answer the running batch waits for.
    std::optional<std::uint8_t> awaitedAnswer() const { return m_awaited; }
    // A batch for the unit, or of the kind, runs or waits.
    bool holds(std::uint64_t unitId) const;
    bool holds(Batch::Kind kind) const;
    // Drops the batches not begun that which picks.
    void dropWaiting(const std::function<bool(const Batch&)>& which);

    // An answer that came in from the device: the running batch goes on when it is the one it
    // waits for.
    void answered(const HidDevice& device, std::uint8_t code);

    // After the list of units changed. The batches not begun of units that have gone are dropped
    // first, or ending the running one would start the next of them ...
    void dropUnlisted();
    // ... then the running batch ends if its unit has gone, or the next one starts.
    void resume();

    // The program ends: batches not begun are dropped but a search's end sequence, a read chain
    // stops at its next answer, and writes under way complete.
    void finish();
    bool finishing() const { return m_finishing; }

private:
    enum class Sent : std::uint8_t { Done, UnderWay, Refused };
    // Hands one parameter to the running batch's unit. UnderWay: the unit's writer has it, and
    // the batch goes on once it is written (or is given up at kWriteTimeout).
    Sent send(std::uint8_t code, std::string_view payload);
    // Hands the device, whose writer keeps pauses, the running batch's writes and pauses up to
    // its next wait for an answer, in one go.
    Sent sendRun(HidDevice& device);
    // Runs write with what tells the runner how it went; a write still under way after limit
    // gives the batch up.
    Sent handOver(HidDevice& device, std::chrono::milliseconds limit,
                  const std::function<void(HidDevice::WriteDone)>& write);
    // What a write that has ended means for the batch: a report the unit refused is told to the
    // listener; false when another program drives the unit, so nothing of it was sent.
    bool written(const HidDevice& device, bool taken);
    void writeEnded(bool taken);
    // The running batch's unit has held a report for its whole limit.
    void writeHeld(std::uint64_t serial);
    // The writes of the running batch and of those waiting behind it for its unit, not yet
    // handed to the unit.
    std::vector<WriteMark> unsentOf(std::uint64_t unitId) const;
    void runNext();
    void advance();
    void endRunning();
    // Nothing more of this program's goes to the running batch's unit for now.
    void dropRunningUnit(BatchListener::Drop why);

    const UnitList& m_units;
    Clock& m_clock;
    BatchListener& m_listener;

    std::deque<Batch> m_queue;
    std::optional<Batch> m_running;
    std::uint64_t m_runSerial = 0; // tells a pause or a time-out of an ended batch from the running one
    std::optional<std::uint8_t> m_awaited;
    // The answer the next step waits for, come in while its request was still being written.
    std::optional<std::uint8_t> m_answeredEarly;
    Clock::Id m_answerTimeout = 0;
    Clock::Id m_writeTimeout = 0;
    // The writes handed to the unit's writer and not yet known written, and whether the report
    // held now was given the finishing grace.
    std::vector<WriteMark> m_unsure;
    std::vector<WriteMark> m_taken; // of the running batch
    bool m_graceGiven = false;
    bool m_finishing = false;
    // Lives as long as the runner; the clock may run a pause after the runner has gone.
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace kavlo
