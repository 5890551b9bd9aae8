#include "core/session/unit_session.h"

#include "core/device/frames.h"
#include "core/device/param_codes.h"
#include "core/settings/parameter_sink.h"

#include <algorithm>

namespace kavlo {

// Collects what an operation writes, instead of sending it, so the session can send it step by
// step on its clock.
class UnitSession::BatchSink final : public ParameterSink {
public:
    explicit BatchSink(Batch& batch) : m_batch(batch) {}
    void send(std::uint8_t code, std::string_view payload) override
    {
        m_batch.steps.push_back({Step::Kind::Send, code, std::string(payload), {}});
    }
    void pause(std::chrono::milliseconds duration) override
    {
        m_batch.steps.push_back({Step::Kind::Pause, 0, {}, duration});
    }

private:
    Batch& m_batch;
};

UnitSession::UnitSession(HidController& controller, Clock& clock)
    : m_controller(controller),
      m_clock(clock),
      m_list(controller),
      m_pollTimer(clock, kPollInterval, [this] { pollTick(); }),
      m_searchRepeatTimer(clock, kSearchRepeatInterval, [this] { searchRepeatTick(); }),
      m_searchFinishTimer(clock, kSearchFinishInterval, [this] { searchFinishTick(); })
{
    m_controller.setOnDeviceChange([this] { devicesChanged(); });
    m_controller.setOnDeviceData([this](HidDevice& device, std::uint8_t /*reportId*/,
                                        std::span<const std::uint8_t> data) { deviceData(device, data); });
}

UnitSession::~UnitSession()
{
    // The controller outlives the session; it must not call into a session that is gone.
    m_controller.setOnDeviceChange({});
    m_controller.setOnDeviceData({});
    if (m_answerTimeout != 0)
        m_clock.cancel(m_answerTimeout);
    if (m_writeTimeout != 0)
        m_clock.cancel(m_writeTimeout);
    if (m_searchGiveUp != 0)
        m_clock.cancel(m_searchGiveUp);
    ++m_runSerial;
}

void UnitSession::start()
{
    m_pollTimer.switchOn();
    m_controller.start();
}

void UnitSession::devicesChanged()
{
    const UnitList::Rebuilt rebuilt = m_list.rebuild();

    // A batch never moves to another unit: the batches of a unit that has gone end here. Those
    // not begun go first, or ending the running one would start the next of them.
    std::erase_if(m_queue, [this](const Batch& batch) { return !m_list.deviceOf(batch.unitId); });
    const bool runningUnitGone = m_running && !m_list.deviceOf(m_running->unitId);

    // Only a new pick asks for a serial number.
    if (!m_list.selectedUnit() && !m_list.units().empty() && m_picksFirstUnit)
        select(0);

    if (m_listener && rebuilt.changed)
        m_listener->unitsChanged();
    if (m_listener && rebuilt.closedUnitAppeared)
        m_listener->unitNotAccessible();
    // Ended once a unit is selected again, so that a poll merged into the batch reaches it.
    if (runningUnitGone)
        endRunningBatch();
    else if (!m_running)
        runNext();
}

void UnitSession::select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_list.units().size()))
        return;
    // A unit the user turns away from mid-search is not left in pass-through: its search ends.
    const UnitEntry* before = selectedUnit();
    const std::uint64_t beforeId = before ? before->id : 0;
    if (before && index != m_list.selectedIndex() && searchUnderWay())
        endSearchOn(beforeId);
    m_list.select(index);
    if (beforeId != 0)
        releaseIfDone(beforeId);
    // Only the selected unit's answer is taken in: a request for an earlier pick is of no use.
    std::erase_if(m_queue, [](const Batch& batch) { return batch.isSerialRequest; });
    Batch batch;
    batch.unitId = selectedUnit()->id;
    batch.isSerialRequest = true;
    batch.steps.push_back({Step::Kind::Send, ParamReadRequest, std::string(byteValue(ParamSerialNumber)), {}});
    enqueue(std::move(batch));
}

void UnitSession::deselect()
{
    const UnitEntry* before = selectedUnit();
    if (!before)
        return;
    const std::uint64_t beforeId = before->id;
    if (searchUnderWay())
        endSearchOn(beforeId);
    m_list.deselect();
    std::erase_if(m_queue, [](const Batch& batch) { return batch.isSerialRequest; });
    releaseIfDone(beforeId);
}

// A unit is held only while this program works with it: selected, or with batches still to send.
void UnitSession::releaseIfDone(std::uint64_t unitId)
{
    const auto forUnit = [unitId](const Batch& batch) { return batch.unitId == unitId; };
    if (m_list.isSelected(unitId) || (m_running && forUnit(*m_running)) || std::ranges::any_of(m_queue, forUnit))
        return;
    if (HidDevice* device = m_list.deviceOf(unitId))
        device->releaseWriting();
}

UnitSession::Sent UnitSession::send(std::uint8_t code, std::string_view payload)
{
    HidDevice* device = m_list.deviceOf(m_running->unitId);
    if (!device)
        return Sent::Done;
    // A device that writes on this thread has run done before writeReports returns.
    struct Outcome {
        bool returned = false;
        std::optional<bool> taken;
    };
    const auto outcome = std::make_shared<Outcome>();
    const std::uint64_t serial = m_runSerial;
    device->writeReports(buildFrames(code, payload, device->outputReportLength()),
                         [this, serial, outcome, alive = std::weak_ptr<const bool>(m_alive)](bool taken) {
                             if (!outcome->returned) {
                                 outcome->taken = taken;
                                 return;
                             }
                             if (!alive.expired() && serial == m_runSerial)
                                 writeEnded(taken);
                         });
    outcome->returned = true;
    if (outcome->taken)
        return written(*device, *outcome->taken) ? Sent::Done : Sent::Refused;
    m_writeTimeout = m_clock.callAfter(kWriteTimeout, [this, serial] {
        m_writeTimeout = 0;
        if (serial == m_runSerial)
            dropRunningUnit(&SessionListener::writeTimedOut);
    });
    return Sent::UnderWay;
}

bool UnitSession::written(const HidDevice& device, bool taken)
{
    if (taken)
        return true;
    if (device.inUse())
        return false;
    // A unit this user may not open takes nothing, which its entry already tells.
    if (device.isOpen() && m_listener)
        m_listener->writeFailed();
    return true;
}

void UnitSession::writeEnded(bool taken)
{
    if (m_writeTimeout != 0) {
        m_clock.cancel(m_writeTimeout);
        m_writeTimeout = 0;
    }
    const HidDevice* device = m_running ? m_list.deviceOf(m_running->unitId) : nullptr;
    if (!device)
        return;
    if (!written(*device, taken)) {
        dropRunningUnit(&SessionListener::unitInUse);
        return;
    }
    advance();
}

void UnitSession::deviceData(HidDevice& device, std::span<const std::uint8_t> data)
{
    if (&device != selectedDevice() || data.empty())
        return;
    if (data[0] == ParamAtPassThrough) {
        m_searchAnswered = true;
        if (m_searchGiveUp != 0) {
            m_clock.cancel(m_searchGiveUp);
            m_searchGiveUp = 0;
        }
        m_searchRepeatTimer.switchOff();
        m_searchFinishTimer.switchOn();
        if (m_listener)
            m_listener->networkListed(scannedNetwork(data));
        return;
    }
    const auto report = decodeReport(data);
    if (!report)
        return;
    storeInRecord(m_record, *report);
    if (m_listener)
        m_listener->formChanged(formUpdatesFor(*report, m_record));

    // Only the answer the running batch asked for moves it on; a repeated or unasked answer is
    // shown and sends nothing.
    if (m_awaited && *m_awaited == report->code && m_running && m_list.deviceOf(m_running->unitId) == &device) {
        m_awaited.reset();
        m_clock.cancel(m_answerTimeout);
        m_answerTimeout = 0;
        advance();
    }
}

UnitSession::Batch UnitSession::batchFor(const std::function<void(ParameterSink&)>& operation,
                                         std::uint64_t unitId) const
{
    Batch batch;
    batch.unitId = unitId;
    BatchSink sink(batch);
    operation(sink);
    return batch;
}

bool UnitSession::readSettings()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    // Each request waits for its answer and a short pause before the next one goes out.
    Batch batch;
    batch.unitId = unit->id;
    for (const std::uint8_t code : kReadChain) {
        batch.steps.push_back({Step::Kind::Send, ParamReadRequest, std::string(byteValue(code)), {}});
        batch.steps.push_back({Step::Kind::Await, code, {}, {}});
        batch.steps.push_back({Step::Kind::Pause, 0, {}, std::chrono::milliseconds(1)});
    }
    enqueue(std::move(batch));
    return true;
}

std::optional<SettingStop> UnitSession::applyWifi(const SettingValues& form)
{
    return apply([&](ParameterSink& sink) { return applyWifiSettings(m_record, form, sink); });
}

std::optional<SettingStop> UnitSession::applyFan(const SettingValues& form)
{
    return apply([&](ParameterSink& sink) { return applyFanSettings(m_record, form, sink); });
}

std::optional<SettingStop> UnitSession::apply(const std::function<SettingStop(ParameterSink&)>& operation)
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return std::nullopt;
    SettingStop stop;
    Batch batch = batchFor([&](ParameterSink& sink) { stop = operation(sink); }, unit->id);
    // A check that stopped the apply sent nothing, so nothing is queued.
    if (!stop)
        enqueue(std::move(batch));
    return stop;
}

bool UnitSession::startSearch()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit || m_finishing)
        return false;
    m_searchAnswered = false;
    if (m_searchGiveUp == 0)
        m_searchGiveUp = m_clock.callAfter(kSearchGiveUp, [this] { searchGiveUpTick(); });
    m_searchRepeatTimer.switchOn();
    enqueue(batchFor(sendSearchStart, unit->id));
    return true;
}

void UnitSession::searchRepeatTick()
{
    // A search goes on while no unit is selected; its requests reach the unit selected next.
    const UnitEntry* unit = selectedUnit();
    if (unit)
        enqueue(batchFor(sendSearchStart, unit->id));
}

void UnitSession::searchFinishTick()
{
    queueSearchEnd();
    m_searchFinishTimer.switchOff();
}

void UnitSession::searchGiveUpTick()
{
    m_searchGiveUp = 0;
    if (m_searchAnswered)
        return;
    m_searchRepeatTimer.switchOff();
    queueSearchEnd();
    if (m_listener)
        m_listener->searchFoundNothing();
}

bool UnitSession::searchUnderWay() const
{
    return searching() || m_searchGiveUp != 0;
}

void UnitSession::endSearchOn(std::uint64_t unitId)
{
    m_searchRepeatTimer.switchOff();
    m_searchFinishTimer.switchOff();
    if (m_searchGiveUp != 0) {
        m_clock.cancel(m_searchGiveUp);
        m_searchGiveUp = 0;
    }
    std::erase_if(m_queue, [unitId](const Batch& batch) { return batch.isSearchEnd && batch.unitId == unitId; });
    Batch batch = batchFor(sendSearchEnd, unitId);
    batch.isSearchEnd = true;
    enqueue(std::move(batch));
    if (m_listener)
        m_listener->searchEnded();
}

bool UnitSession::searching() const
{
    return m_searchRepeatTimer.isOn() || m_searchFinishTimer.isOn();
}

void UnitSession::queueSearchEnd()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return;
    Batch batch = batchFor(sendSearchEnd, unit->id);
    batch.isSearchEnd = true;
    enqueue(std::move(batch));
}

bool UnitSession::restoreDefaults()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    Batch batch = batchFor(kavlo::restoreDefaults, unit->id);
    // restoreDefaults() ends with the chain's first request; the session sends the whole chain.
    batch.steps.pop_back();
    enqueue(std::move(batch));
    return readSettings();
}

bool UnitSession::resetFilterTimer()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    enqueue(batchFor(kavlo::resetFilterTimer, unit->id));
    return true;
}

bool UnitSession::readFilterTimer()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    // A poll's answer still on its way is let in first, so that the answer waited for is the one
    // to this request.
    Batch batch;
    batch.unitId = unit->id;
    batch.steps.push_back({Step::Kind::Pause, 0, {}, kReadBackSettle});
    batch.steps.push_back({Step::Kind::Send, ParamReadRequest, std::string(byteValue(ParamFilterTimer)), {}});
    batch.steps.push_back({Step::Kind::Await, ParamFilterTimer, {}, {}});
    enqueue(std::move(batch));
    return true;
}

void UnitSession::pollTick()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit || m_finishing)
        return;
    // A unit still holding a report would hold the poll behind it too: this tick passes it by.
    if (unit->device && unit->device->writing())
        return;
    // A poll that falls inside a batch waits for it; polls that pile up meanwhile are one poll.
    if (busy()) {
        m_pollWanted = true;
        return;
    }
    const bool filterShown = m_listener && m_listener->filterTimerShown();
    Batch batch = batchFor([filterShown](ParameterSink& sink) { pollStatus(sink, filterShown); }, unit->id);
    batch.isPoll = true;
    enqueue(std::move(batch));
}

void UnitSession::enqueue(Batch batch)
{
    // Once the program is ending, only a search's end sequence may still start.
    if (m_finishing && !batch.isSearchEnd)
        return;
    m_queue.push_back(std::move(batch));
    if (!m_running)
        runNext();
}

void UnitSession::runNext()
{
    if (m_running)
        return;
    if (m_queue.empty() && m_pollWanted) {
        m_pollWanted = false;
        pollTick();
        return;
    }
    if (m_queue.empty()) {
        checkIdle();
        return;
    }
    m_running = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_runSerial;
    advance();
}

void UnitSession::advance()
{
    const std::uint64_t serial = m_runSerial;
    int sentThisTurn = 0;
    while (m_running && serial == m_runSerial && !m_running->steps.empty()) {
        Step step = std::move(m_running->steps.front());
        m_running->steps.pop_front();
        switch (step.kind) {
        case Step::Kind::Send: {
            const Sent sent = send(step.code, step.payload);
            if (sent == Sent::Refused) {
                dropRunningUnit(&SessionListener::unitInUse);
                return;
            }
            if (sent == Sent::UnderWay)
                return;
            // A USB write takes about a millisecond: a long run of them goes out a few at a time,
            // with the window's own events in between, and in the same order.
            if (++sentThisTurn == kSendsPerTurn && !m_running->steps.empty()
                && m_running->steps.front().kind == Step::Kind::Send) {
                m_clock.defer([this, serial, alive = std::weak_ptr<const bool>(m_alive)] {
                    if (!alive.expired() && serial == m_runSerial)
                        advance();
                });
                return;
            }
            break;
        }
        case Step::Kind::Pause:
            // A pause cannot be cancelled: one that ends after the session is gone does nothing.
            m_clock.pause(step.duration, [this, serial, alive = std::weak_ptr<const bool>(m_alive)] {
                if (!alive.expired() && serial == m_runSerial)
                    advance();
            });
            return;
        case Step::Kind::Await:
            // At the end of the program only writes still matter: a read chain stops here.
            if (m_finishing) {
                endRunningBatch();
                return;
            }
            m_awaited = step.code;
            m_answerTimeout = m_clock.callAfter(kAnswerTimeout, [this, serial] {
                m_answerTimeout = 0;
                // A unit that does not answer stops the chain there, as if it had ended.
                if (serial == m_runSerial)
                    endRunningBatch();
            });
            return;
        }
    }
    if (serial == m_runSerial)
        endRunningBatch();
}

// Another program drives the unit, or the unit holds a report it was sent: nothing of this
// one's goes to it now, neither the rest of the batch nor what waits behind it (which would only
// wait behind the held report), and a search on it ends without its end sequence.
void UnitSession::dropRunningUnit(void (SessionListener::*tellWhat)())
{
    const std::uint64_t unitId = m_running->unitId;
    bool tell = !m_running->isPoll;
    std::erase_if(m_queue, [unitId, &tell](const Batch& batch) {
        tell = tell || (batch.unitId == unitId && !batch.isPoll);
        return batch.unitId == unitId;
    });
    if (m_list.isSelected(unitId)) {
        m_searchRepeatTimer.switchOff();
        m_searchFinishTimer.switchOff();
        if (m_searchGiveUp != 0) {
            m_clock.cancel(m_searchGiveUp);
            m_searchGiveUp = 0;
        }
    }
    if (tell && m_listener)
        (m_listener->*tellWhat)();
    endRunningBatch();
}

void UnitSession::endRunningBatch()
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
    const std::uint64_t unitId = m_running ? m_running->unitId : 0;
    m_running.reset();
    ++m_runSerial;
    if (unitId != 0)
        releaseIfDone(unitId);
    runNext();
}

void UnitSession::finishThen(std::function<void()> done)
{
    m_done = std::move(done);
    m_finishing = true;
    m_pollTimer.switchOff();
    m_pollWanted = false;
    const bool searchRunning = searching() || m_searchGiveUp != 0;
    m_searchRepeatTimer.switchOff();
    m_searchFinishTimer.switchOff();
    if (m_searchGiveUp != 0) {
        m_clock.cancel(m_searchGiveUp);
        m_searchGiveUp = 0;
    }
    // Batches that have not begun are dropped; a pending search end is kept.
    std::erase_if(m_queue, [](const Batch& batch) { return !batch.isSearchEnd; });
    const bool endQueued = !m_queue.empty() || (m_running && m_running->isSearchEnd);
    if (searchRunning && !endQueued)
        queueSearchEnd();
    if (m_running && m_awaited)
        endRunningBatch();
    checkIdle();
}

void UnitSession::checkIdle()
{
    if (busy())
        return;
    if (m_listener)
        m_listener->idle();
    if (m_finishing && m_done) {
        auto done = std::move(m_done);
        m_done = nullptr;
        done();
    }
}

} // namespace kavlo
