#include "core/session/unit_session.h"

#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/settings/parameter_sink.h"
#include "core/settings/settings_json.h"

#include <algorithm>

namespace kavlo {

UnitSession::UnitSession(HidController& controller, Clock& clock)
    : m_controller(controller),
      m_list(controller),
      m_runner(m_list, clock, *this),
      m_search(m_list, m_runner, clock),
      m_pollTimer(clock, kPollInterval, [this] { pollTick(); })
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
    flushJournal();
    if (m_journal)
        m_journal->setOnNotWritten({});
}

void UnitSession::setJournal(OperationJournal* journal)
{
    m_journal = journal;
    if (m_journal)
        m_journal->setOnNotWritten([this](const std::string& reason) {
            if (m_listener)
                m_listener->journalNotWritten(reason);
        });
}

void UnitSession::operationEnded(const Verdict& verdict)
{
    if (m_journal)
        m_journal->ended(verdict, settingsOf(m_reported));
}

void UnitSession::flushJournal()
{
    if (m_journal)
        m_journal->flush();
}

void UnitSession::beginRecord(JournalOperation kind, const UnitEntry& unit, const Json& before, const Json& expected)
{
    if (!m_journal)
        return;
    const std::string serial = m_reported.contains(ParamSerialNumber) ? displayText(m_reported.bytes(ParamSerialNumber)) : std::string();
    m_journal->begin(kind, {unit.id, serial, std::string(modelName(unit.model)), unit.path}, before, expected);
}

void UnitSession::start()
{
    m_pollTimer.switchOn();
    m_controller.start();
}

void UnitSession::devicesChanged()
{
    const UnitList::Rebuilt rebuilt = m_list.rebuild();
    m_runner.dropUnlisted();

    // Only a new pick asks for a serial number.
    if (!m_list.selectedUnit() && !m_list.units().empty() && m_picksFirstUnit)
        select(0);

    if (m_listener && rebuilt.changed)
        m_listener->unitsChanged();
    if (m_listener && rebuilt.closedUnitAppeared)
        m_listener->unitNotAccessible();
    // Ended once a unit is selected again, so that a poll merged into the batch reaches it.
    m_runner.resume();
}

void UnitSession::select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_list.units().size()))
        return;
    // A unit the user turns away from mid-search is not left in pass-through: its search ends.
    const UnitEntry* before = selectedUnit();
    const std::uint64_t beforeId = before ? before->id : 0;
    if (before && index != m_list.selectedIndex() && m_search.underWay())
        m_search.endOn(beforeId);
    m_list.select(index);
    if (selectedUnit()->id != beforeId)
        m_reported = {};
    if (beforeId != 0)
        releaseIfDone(beforeId);
    // Only the selected unit's answer is taken in: a request for an earlier pick is of no use.
    m_runner.dropWaiting([](const Batch& batch) { return batch.kind == Batch::Kind::SerialRequest; });
    Batch batch;
    batch.unitId = selectedUnit()->id;
    batch.kind = Batch::Kind::SerialRequest;
    batch.ask(ParamSerialNumber);
    m_runner.enqueue(std::move(batch));
}

void UnitSession::deselect()
{
    const UnitEntry* before = selectedUnit();
    if (!before)
        return;
    const std::uint64_t beforeId = before->id;
    if (m_search.underWay())
        m_search.endOn(beforeId);
    m_list.deselect();
    m_runner.dropWaiting([](const Batch& batch) { return batch.kind == Batch::Kind::SerialRequest; });
    releaseIfDone(beforeId);
}

// A unit is held only while this program works with it: selected, or with batches still to send.
void UnitSession::releaseIfDone(std::uint64_t unitId)
{
    if (m_list.isSelected(unitId) || m_runner.holds(unitId))
        return;
    if (HidDevice* device = m_list.deviceOf(unitId))
        device->releaseWriting();
}

void UnitSession::writeFailed()
{
    if (m_listener)
        m_listener->writeFailed();
}

// A search on a unit that takes nothing now ends without its end sequence.
void UnitSession::unitDropped(std::uint64_t unitId, Drop why, bool byUser)
{
    if (m_list.isSelected(unitId))
        m_search.stop();
    if (!byUser || !m_listener)
        return;
    if (why == Drop::UnitInUse)
        m_listener->unitInUse();
    else
        m_listener->writeTimedOut();
}

void UnitSession::deviceData(HidDevice& device, std::span<const std::uint8_t> data)
{
    if (&device != selectedDevice() || data.empty())
        return;
    if (data[0] == ParamAtPassThrough) {
        m_search.listed(scannedNetwork(data));
        return;
    }
    const auto report = decodeReport(data);
    if (!report)
        return;
    storeInRecord(m_record, *report);
    const std::vector<FormUpdate> updates = formUpdatesFor(*report, m_record);
    for (const FormUpdate& update : updates)
        holdUpdate(m_reported, update);
    if (m_journal && (report->code == ParamWifiLinkState || report->code == ParamMasterLinkState))
        if (const auto state = m_reported.number(report->code))
            m_journal->linkReported(selectedUnit()->id,
                                    report->code == ParamWifiLinkState ? "wifi_link_state" : "master_link_state",
                                    *state != 0);
    if (m_listener)
        m_listener->formChanged(updates);
    m_runner.answered(device, report->code);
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
        batch.ask(code);
        batch.await(code);
        batch.pause(std::chrono::milliseconds(1));
    }
    m_runner.enqueue(std::move(batch));
    return true;
}

std::optional<SettingStop> UnitSession::applyWifi(const SettingValues& form)
{
    return apply(JournalOperation::WifiApply,
                 [&](ParameterSink& sink) { return applyWifiSettings(m_record, form, sink); });
}

std::optional<SettingStop> UnitSession::applyFan(const SettingValues& form)
{
    return apply(JournalOperation::FanApply,
                 [&](ParameterSink& sink) { return applyFanSettings(m_record, form, sink); });
}

std::optional<SettingStop> UnitSession::apply(JournalOperation kind,
                                              const std::function<SettingStop(ParameterSink&)>& operation)
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return std::nullopt;
    SettingStop stop;
    SettingsRecord expectedRecord = m_record;
    Batch batch = batchOf(unit->id, [&](ParameterSink& sink) { stop = operation(sink); });
    // A check that stopped the apply sent nothing, so nothing is queued.
    if (stop)
        return stop;
    // What the unit will hold: each report sent taken as if the unit had sent it back.
    SettingValues expected = m_reported;
    for (const Batch::Step& step : batch.steps) {
        if (step.kind != Batch::Step::Kind::Send)
            continue;
        std::vector<std::uint8_t> data{step.code, static_cast<std::uint8_t>(step.payload.size())};
        data.insert(data.end(), step.payload.begin(), step.payload.end());
        if (const auto report = decodeReport(data))
            takeReport(expectedRecord, expected, *report);
    }
    beginRecord(kind, *unit, settingsOf(m_reported), settingsOf(expected));
    m_runner.enqueue(std::move(batch));
    return stop;
}

bool UnitSession::startSearch()
{
    return m_search.start();
}

bool UnitSession::restoreDefaults()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    beginRecord(JournalOperation::RestoreDefaults, *unit, settingsOf(m_reported), Json());
    Batch batch = batchOf(unit->id, kavlo::restoreDefaults);
    // restoreDefaults() ends with the chain's first request; the session sends the whole chain.
    batch.steps.pop_back();
    m_runner.enqueue(std::move(batch));
    return readSettings();
}

bool UnitSession::resetFilterTimer()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit)
        return false;
    const auto timer = m_reported.number(ParamFilterTimer);
    beginRecord(JournalOperation::FilterReset, *unit, Json{{"filter_timer", timer ? Json(*timer) : Json(nullptr)}},
                Json{{"filter_timer", 0}});
    m_runner.enqueue(batchOf(unit->id, kavlo::resetFilterTimer));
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
    batch.pause(kReadBackSettle);
    batch.ask(ParamFilterTimer);
    batch.await(ParamFilterTimer);
    m_runner.enqueue(std::move(batch));
    return true;
}

void UnitSession::pollTick()
{
    const UnitEntry* unit = selectedUnit();
    if (!unit || m_runner.finishing())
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
    const auto poll = [filterShown](ParameterSink& sink) { pollStatus(sink, filterShown); };
    m_runner.enqueue(batchOf(unit->id, poll, Batch::Kind::Poll));
}

void UnitSession::drained()
{
    if (m_pollWanted) {
        m_pollWanted = false;
        pollTick();
        return;
    }
    checkIdle();
}

void UnitSession::finishThen(std::function<void()> done)
{
    m_done = std::move(done);
    // No poll comes any more to complete a record that waits for one.
    if (journalAwaitsLinks())
        flushJournal();
    m_pollTimer.switchOff();
    m_pollWanted = false;
    // The end sequence goes in before the runner drops what has not begun, which keeps it.
    m_search.finish();
    m_runner.finish();
    checkIdle();
}

void UnitSession::checkIdle()
{
    if (busy())
        return;
    if (m_listener)
        m_listener->idle();
    if (m_runner.finishing() && m_done) {
        auto done = std::move(m_done);
        m_done = nullptr;
        done();
    }
}

} // namespace kavlo
