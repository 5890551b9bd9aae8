#include "core/session/batch_runner.h"

#include "core/device/frames.h"
#include "core/device/param_codes.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

// Collects what an operation writes, instead of sending it, so the runner can send it step by
// step on its clock.
class BatchSink final : public ParameterSink {
public:
    explicit BatchSink(Batch& batch) : m_batch(batch) {}
    void send(std::uint8_t code, std::string_view payload) override { m_batch.send(code, payload); }
    void pause(std::chrono::milliseconds duration) override { m_batch.pause(duration); }

private:
    Batch& m_batch;
};

WriteMark markOf(std::uint8_t code, std::string_view payload)
{
    return {code, payload.empty() ? -1 : static_cast<std::uint8_t>(payload.front())};
}

} // namespace

UnitLeft unitLeftBy(std::span<const WriteMark> taken, std::span<const WriteMark> unsure,
                    std::span<const WriteMark> unsent)
{
    // Each state a batch puts the unit in, by the write that does so and the one that undoes it.
    struct State {
        std::uint8_t code;
        int into;
        int back;
        bool UnitLeft::*flag;
    };
    static constexpr State kStates[] = {{ParamWifiModule, 0, 1, &UnitLeft::moduleOff},
                                        {ParamAtPassThrough, 1, 0, &UnitLeft::passThrough},
                                        {ParamWriteMode, 1, 0, &UnitLeft::writeMode}};
    UnitLeft left;
    for (const State& state : kStates) {
        for (const WriteMark& write : taken)
            if (write.first == state.code && (write.second == state.into || write.second == state.back))
                left.*state.flag = write.second == state.into;
        for (const WriteMark& write : unsure)
            if (write == WriteMark{state.code, state.back})
                left.*state.flag = true;
        for (const WriteMark& write : unsent) {
            if (write == WriteMark{state.code, state.into})
                break;
            if (write == WriteMark{state.code, state.back})
                left.*state.flag = true;
        }
    }
    return left;
}

void Batch::ask(std::uint8_t code)
{
    send(ParamReadRequest, byteValue(code));
}

Batch batchOf(std::uint64_t unitId, const std::function<void(ParameterSink&)>& operation, Batch::Kind kind)
{
    Batch batch;
    batch.unitId = unitId;
    batch.kind = kind;
    BatchSink sink(batch);
    operation(sink);
    return batch;
}

BatchRunner::BatchRunner(const UnitList& units, Clock& clock, BatchListener& listener)
    : m_units(units), m_clock(clock), m_listener(listener)
{
}

BatchRunner::~BatchRunner()
{
    if (m_answerTimeout != 0)
        m_clock.cancel(m_answerTimeout);
    if (m_writeTimeout != 0)
        m_clock.cancel(m_writeTimeout);
    ++m_runSerial;
}

bool BatchRunner::holds(std::uint64_t unitId) const
{
    const auto forUnit = [unitId](const Batch& batch) { return batch.unitId == unitId; };
    return (m_running && forUnit(*m_running)) || std::ranges::any_of(m_queue, forUnit);
}

bool BatchRunner::holds(Batch::Kind kind) const
{
    return (m_running && m_running->kind == kind)
           || std::ranges::any_of(m_queue, [kind](const Batch& batch) { return batch.kind == kind; });
}

void BatchRunner::dropWaiting(const std::function<bool(const Batch&)>& which)
{
    std::erase_if(m_queue, which);
}

void BatchRunner::enqueue(Batch batch)
{
    // Once the program is ending, only a search's end sequence may still start.
    if (m_finishing && batch.kind != Batch::Kind::SearchEnd)
        return;
    m_queue.push_back(std::move(batch));
    if (!m_running)
        runNext();
}

void BatchRunner::dropUnlisted()
{
    // A batch never moves to another unit.
    std::erase_if(m_queue, [this](const Batch& batch) { return !m_units.deviceOf(batch.unitId); });
}

void BatchRunner::resume()
{
    if (m_running && !m_units.deviceOf(m_running->unitId))
        endRunning();
    else
        runNext();
}

BatchRunner::Sent BatchRunner::send(std::uint8_t code, std::string_view payload)
{
    HidDevice* device = m_units.deviceOf(m_running->unitId);
    if (!device)
        return Sent::Done;
    m_unsure = {markOf(code, payload)};
    return handOver(*device, kWriteTimeout, [&](HidDevice::WriteDone done) {
        device->writeReports(buildFrames(code, payload, device->outputReportLength()), std::move(done));
    });
}

BatchRunner::Sent BatchRunner::sendRun(HidDevice& device)
{
    using StepKind = Batch::Step::Kind;
    std::vector<PacedReport> run;
    std::chrono::milliseconds pending{0};
    std::chrono::milliseconds paused{0};
    auto& steps = m_running->steps;
    m_unsure.clear();
    while (!steps.empty() && steps.front().kind != StepKind::Await) {
        const Batch::Step step = std::move(steps.front());
        steps.pop_front();
        if (step.kind == StepKind::Pause) {
            pending += step.duration;
            paused += step.duration;
            continue;
        }
        m_unsure.push_back(markOf(step.code, step.payload));
        for (auto& frame : buildFrames(step.code, step.payload, device.outputReportLength()))
            run.push_back({std::exchange(pending, {}), std::move(frame)});
    }
    if (pending.count() > 0)
        run.push_back({pending, {}});
    // A unit that takes reports at all takes each within a few milliseconds: a run that outlasts
    // its own pauses by the limit has a report held.
    return handOver(device, kWriteTimeout + paused,
                    [&](HidDevice::WriteDone done) { device.writePaced(std::move(run), std::move(done)); });
}

BatchRunner::Sent BatchRunner::handOver(HidDevice& device, std::chrono::milliseconds limit,
                                        const std::function<void(HidDevice::WriteDone)>& write)
{
    // A device that writes on this thread has run done before write returns.
    struct Outcome {
        bool returned = false;
        std::optional<bool> taken;
    };
    const auto outcome = std::make_shared<Outcome>();
    const std::uint64_t serial = m_runSerial;
    m_graceGiven = false;
    write([this, serial, outcome, alive = std::weak_ptr<const bool>(m_alive)](bool taken) {
        if (!outcome->returned) {
            outcome->taken = taken;
            return;
        }
        if (!alive.expired() && serial == m_runSerial)
            writeEnded(taken);
    });
    outcome->returned = true;
    if (outcome->taken)
        return written(device, *outcome->taken) ? Sent::Done : Sent::Refused;
    m_writeTimeout = m_clock.callAfter(limit, [this, serial] {
        m_writeTimeout = 0;
        writeHeld(serial);
    });
    return Sent::UnderWay;
}

void BatchRunner::writeHeld(std::uint64_t serial)
{
    if (serial != m_runSerial)
        return;
    if (m_finishing && !m_graceGiven) {
        m_graceGiven = true;
        m_writeTimeout = m_clock.callAfter(kFinishingWriteGrace, [this, serial] {
            m_writeTimeout = 0;
            writeHeld(serial);
        });
        return;
    }
    dropRunningUnit(BatchListener::Drop::WriteTimedOut);
}

bool BatchRunner::written(const HidDevice& device, bool taken)
{
    const std::vector<WriteMark> unsure = std::exchange(m_unsure, {});
    if (taken) {
        m_taken.insert(m_taken.end(), unsure.begin(), unsure.end());
        return true;
    }
    if (device.inUse())
        return false;
    // A unit this user may not open takes nothing, which its entry already tells.
    if (device.isOpen() && m_running)
        m_listener.writeFailed(m_running->unitId, unitLeftBy({}, unsure, {}));
    return true;
}

void BatchRunner::writeEnded(bool taken)
{
    if (m_writeTimeout != 0) {
        m_clock.cancel(m_writeTimeout);
        m_writeTimeout = 0;
    }
    const HidDevice* device = m_running ? m_units.deviceOf(m_running->unitId) : nullptr;
    if (!device)
        return;
    if (!written(*device, taken)) {
        dropRunningUnit(BatchListener::Drop::UnitInUse);
        return;
    }
    advance();
}

void BatchRunner::answered(const HidDevice& device, std::uint8_t code)
{
    // Only the answer the running batch asked for moves it on; a repeated or unasked answer
    // sends nothing.
    if (m_awaited && *m_awaited == code && m_running && m_units.deviceOf(m_running->unitId) == &device) {
        m_awaited.reset();
        m_clock.cancel(m_answerTimeout);
        m_answerTimeout = 0;
        advance();
        return;
    }
    // The reader and the writer hand their news over separately: an answer can come in before
    // the news that its request was written, while the batch does not wait for it yet.
    if (!m_awaited && m_writeTimeout != 0 && m_running && m_units.deviceOf(m_running->unitId) == &device
        && !m_running->steps.empty() && m_running->steps.front().kind == Batch::Step::Kind::Await
        && m_running->steps.front().code == code)
        m_answeredEarly = code;
}

void BatchRunner::runNext()
{
    if (m_running)
        return;
    if (m_queue.empty()) {
        m_listener.drained();
        return;
    }
    m_running = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_runSerial;
    advance();
}

void BatchRunner::advance()
{
    using StepKind = Batch::Step::Kind;
    const std::uint64_t serial = m_runSerial;
    int sentThisTurn = 0;
    while (m_running && serial == m_runSerial && !m_running->steps.empty()) {
        if (m_running->steps.front().kind != StepKind::Await) {
            HidDevice* device = m_units.deviceOf(m_running->unitId);
            if (device && device->pacesWrites()) {
                const Sent sent = sendRun(*device);
                if (sent == Sent::Refused) {
                    dropRunningUnit(BatchListener::Drop::UnitInUse);
                    return;
                }
                if (sent == Sent::UnderWay)
                    return;
                continue;
            }
        }
        Batch::Step step = std::move(m_running->steps.front());
        m_running->steps.pop_front();
        switch (step.kind) {
        case StepKind::Send: {
            const Sent sent = send(step.code, step.payload);
            if (sent == Sent::Refused) {
                dropRunningUnit(BatchListener::Drop::UnitInUse);
                return;
            }
            if (sent == Sent::UnderWay)
                return;
            // A USB write takes about a millisecond: a long run of them goes out a few at a time,
            // with the window's own events in between, and in the same order.
            if (++sentThisTurn == kSendsPerTurn && !m_running->steps.empty()
                && m_running->steps.front().kind == StepKind::Send) {
                m_clock.defer([this, serial, alive = std::weak_ptr<const bool>(m_alive)] {
                    if (!alive.expired() && serial == m_runSerial)
                        advance();
                });
                return;
            }
            break;
        }
        case StepKind::Pause:
            // A pause cannot be cancelled: one that ends after the runner is gone does nothing.
            m_clock.pause(step.duration, [this, serial, alive = std::weak_ptr<const bool>(m_alive)] {
                if (!alive.expired() && serial == m_runSerial)
                    advance();
            });
            return;
        case StepKind::Await:
            // At the end of the program only writes still matter: a read chain stops here.
            if (m_finishing) {
                endRunning();
                return;
            }
            // The answer may have overtaken the news that its request was written.
            if (std::exchange(m_answeredEarly, std::nullopt) == step.code)
                break;
            m_awaited = step.code;
            m_answerTimeout = m_clock.callAfter(kAnswerTimeout, [this, serial] {
                m_answerTimeout = 0;
                // A unit that does not answer stops the chain there, as if it had ended.
                if (serial == m_runSerial)
                    endRunning();
            });
            return;
        }
    }
    if (serial == m_runSerial)
        endRunning();
}

// Another program drives the unit, or the unit holds a report it was sent: nothing of this
// one's goes to it now, neither the rest of the batch nor what waits behind it (which would only
// wait behind the held report).
void BatchRunner::dropRunningUnit(BatchListener::Drop why)
{
    const std::uint64_t unitId = m_running->unitId;
    const UnitLeft left = unitLeftBy(m_taken, m_unsure, unsentOf(unitId));
    bool byUser = m_running->kind != Batch::Kind::Poll;
    std::erase_if(m_queue, [unitId, &byUser](const Batch& batch) {
        byUser = byUser || (batch.unitId == unitId && batch.kind != Batch::Kind::Poll);
        return batch.unitId == unitId;
    });
    m_listener.unitDropped(unitId, why, byUser, left);
    endRunning();
}

std::vector<WriteMark> BatchRunner::unsentOf(std::uint64_t unitId) const
{
    std::vector<WriteMark> unsent;
    const auto add = [&unsent](const Batch& batch) {
        for (const Batch::Step& step : batch.steps)
            if (step.kind == Batch::Step::Kind::Send)
                unsent.push_back(markOf(step.code, step.payload));
    };
    if (m_running)
        add(*m_running);
    for (const Batch& batch : m_queue)
        if (batch.unitId == unitId)
            add(batch);
    return unsent;
}

void BatchRunner::endRunning()
{
    if (m_answerTimeout != 0) {
        m_clock.cancel(m_answerTimeout);
        m_answerTimeout = 0;
    }
    if (m_writeTimeout != 0) {
        m_clock.cancel(m_writeTimeout);
        m_writeTimeout = 0;
    }
    m_awaited.reset();
    m_answeredEarly.reset();
    m_unsure.clear();
    m_taken.clear();
    const std::uint64_t unitId = m_running ? m_running->unitId : 0;
    m_running.reset();
    ++m_runSerial;
    if (unitId != 0)
        m_listener.batchEnded(unitId);
    runNext();
}

void BatchRunner::finish()
{
    m_finishing = true;
    std::erase_if(m_queue, [](const Batch& batch) { return batch.kind != Batch::Kind::SearchEnd; });
    if (m_running && m_awaited)
        endRunning();
}

} // namespace kavlo
