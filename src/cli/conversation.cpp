#include "cli/conversation.h"

#include "cli/command.h"
#include "cli/wording.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"

#include <algorithm>
#include <set>

namespace kavlo::cli {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A signal cannot wake the loop, so a wait looks at the stop this often.
constexpr auto kStopCheck = 50ms;
// A write fails when the unit is pulled out too; the list of units shows that within this time.
constexpr auto kUnplugSeen = 400ms;

} // namespace

Conversation::Conversation(CommandEnvironment& env, std::function<int()> stopSignal)
    : m_env(env), m_stopSignal(std::move(stopSignal)), m_controller(env.makeController(m_loop)),
      m_session(*m_controller, m_loop)
{
    m_session.setListener(this);
    // Only the unit a command works on is taken from other programs.
    m_session.setPicksFirstUnit(false);
}

Conversation::~Conversation()
{
    m_session.setListener(nullptr);
}

void Conversation::networkListed(const ScannedNetwork& network)
{
    ++networks;
    if (onNetwork)
        onNetwork(network);
}

// The unit was set up all the same: the journal is the installer's record, not the unit's.
void Conversation::journalNotWritten(const std::string& reason)
{
    m_env.err << m_env.program << ": the journal could not be written (" << reason << "); the unit was not affected\n";
}

void Conversation::searchFoundNothing()
{
    if (onNothingFound)
        onNothingFound();
}

bool Conversation::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = limit.count() > 0 ? SteadyClock::now() + limit : SteadyClock::time_point::max();
    const auto stopAsked = [this] { return m_stopSignal ? m_stopSignal() : 0; };
    for (;;) {
        if (const int signalNumber = stopAsked())
            stop(signalNumber);
        if (m_failedWrites > 0) {
            // A unit that takes no writes ends the command: what it is sending is ended first. A
            // unit that went takes none either, and that is what the user is told then.
            finish();
            if (m_unitId != 0) {
                m_loop.runFor(kUnplugSeen, [this] { return !unitThere(); });
                requireUnit();
            }
            requireWritesTaken();
        }
        if (done())
            return true;
        const auto now = SteadyClock::now();
        if (now >= deadline)
            return false;
        m_loop.runUntil([&] { return done() || stopAsked() != 0 || m_failedWrites > 0; },
                        std::min(deadline, now + kStopCheck));
    }
}

void Conversation::stop(int signalNumber)
{
    finish();
    throw Failure(exitForSignal(signalNumber),
                  stoppedBy(signalNumber) +
                      (m_changing ? "; the batch under way was sent whole first" : "; nothing was written to the unit"));
}

void Conversation::start()
{
    m_controller->start();
    waitFor([this] { return m_listings > 0; }, 5s);
}


std::optional<int> Conversation::waitForNewUnit(std::chrono::milliseconds limit)
{
    const auto deadline = limit.count() > 0 ? SteadyClock::now() + limit : SteadyClock::time_point::max();
    std::set<std::uint64_t> there;
    for (const UnitEntry& unit : m_session.units())
        there.insert(unit.id);
    std::set<std::uint64_t> judged;
    std::set<std::string> seen;
    bool emptied = false;
    for (;;) {
        const int listing = m_listings;
        emptied = emptied || m_session.units().empty();
        bool changed = false;
        for (std::size_t i = 0; i < m_session.units().size(); ++i) {
            const UnitEntry unit = m_session.units()[i];
            if (judged.contains(unit.id))
                continue;
            const bool arrived = !there.contains(unit.id);
            if (arrived && emptied)
                return static_cast<int>(i);
            // Asking runs the loop: if the list changes meanwhile, every unit is looked at anew. A
            // unit is given back at once, so another program's unit is never held by a wait.
            const std::string serial = unit.accessible ? selectAndAskSerial(static_cast<int>(i)) : std::string();
            m_session.deselect();
            if ((changed = listing != m_listings))
                break;
            judged.insert(unit.id);
            if (arrived && !serial.empty() && !seen.contains(serial))
                return static_cast<int>(i);
            seen.insert(serial);
        }
        if (changed)
            continue;
        const auto now = SteadyClock::now();
        if (now >= deadline)
            return std::nullopt;
        // Never 0 ms, which waitFor takes for no limit at all.
        const auto step = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline - now, SteadyClock::duration(200ms)));
        waitFor([&] { return listing != m_listings; }, std::max(step, std::chrono::milliseconds(1)));
    }
}

void Conversation::choose(const Arguments& args, std::optional<int> index)
{
    const auto& units = m_session.units();
    if (const auto n = unitNumber(args); n && !index) {
        if (units.empty())
            throw Failure(kExitNoUnit, trimmedCaption(540, m_env.language));
        if (*n > static_cast<int>(units.size()))
            throw Failure(kExitNoUnit, "no unit numbered " + std::to_string(*n) + " (see `list`)");
        index = *n - 1;
    }
    if (units.empty())
        throw Failure(kExitNoUnit, trimmedCaption(540, m_env.language));
    if (const auto wanted = args.value(kSerialOption.name); wanted && !index) {
        for (std::size_t i = 0; i < units.size() && !index; ++i) {
            if (units[i].accessible && selectAndAskSerial(static_cast<int>(i)) == *wanted)
                index = static_cast<int>(i);
            m_session.deselect();
        }
        if (!index)
            throw Failure(kExitNoUnit, "no unit with serial number " + printable(*wanted) + " (see `list`)");
    }
    if (!index) {
        if (units.size() > 1)
            throw usageError(std::to_string(units.size()) +
                             " units are plugged in: choose one with --unit N or --serial S (see `list`)");
        index = 0;
    }
    const UnitEntry& unit = units[static_cast<std::size_t>(*index)];
    if (!unit.accessible)
        throw Failure(kExitNoUnit, std::string(text(kMessageNoAccess, m_env.language)));
    m_unitId = unit.id;
    m_model = unit.model;
    m_number = *index + 1;
    selectAndAskSerial(*index);
    requireUnit();
    requireWritesTaken();
}

std::string Conversation::selectAndAskSerial(int index)
{
    reported = SettingValues{};
    m_inUse = false;
    m_session.select(index);
    waitFor([this] { return reported.contains(ParamSerialNumber) || m_inUse; }, UnitSession::kAnswerTimeout);
    return displayText(reported.bytes(ParamSerialNumber));
}

bool Conversation::unitThere() const
{
    const UnitEntry* unit = m_session.selectedUnit();
    return unit && unit->id == m_unitId;
}

void Conversation::requireUnit() const
{
    if (!unitThere())
        throw Failure(kExitNoUnit, "the unit was disconnected");
    if (m_inUse)
        throw Failure(kExitNoUnit,
                      "unit " + std::to_string(m_number) + ": " + std::string(text(kMessageUnitInUse, m_env.language)));
    if (m_timedOut)
        throw Failure(kExitNoUnit, "unit " + std::to_string(m_number) + ": " +
                                       std::string(text(kMessageWriteTimedOut, m_env.language)));
}

void Conversation::requireWritesTaken()
{
    if (m_failedWrites > 0)
        throw Failure(kExitNoUnit, "the unit did not take " + std::to_string(m_failedWrites) +
                                       (m_failedWrites == 1 ? " report" : " reports") + " written to it");
}

void Conversation::settle()
{
    const bool settled = waitFor([this] { return !m_session.busy() || !unitThere(); }, m_env.readLimit);
    requireUnit();
    requireWritesTaken();
    if (!settled)
        throw Failure(kExitNoUnit, "unit " + std::to_string(m_number) + " did not answer in time");
}

void Conversation::read(const std::function<void()>& start)
{
    reported.erase(ParamGatewayAddress);
    if (start)
        start();
    else
        m_session.readSettings();
    settle();
    // The chain's last answer; a unit that stops answering stops the chain before it.
    if (!reported.contains(ParamGatewayAddress))
        throw Failure(kExitNoUnit, "unit " + std::to_string(m_number) + " did not answer every request of the read");
}

void Conversation::poll()
{
    for (const std::uint8_t code : {ParamFilterTimer, ParamWifiLinkState, ParamMasterLinkState})
        reported.erase(code);
    m_session.pollTick();
    settle();
    waitFor([this] { return reported.contains(ParamFilterTimer) || !unitThere(); },
            UnitSession::kAnswerTimeout);
    requireUnit();
}

void Conversation::search()
{
    // The search switches the module off and into pass-through: a stop now ends it properly.
    markChanging();
    m_session.startSearch();
    const bool ended = waitFor([this] { return !unitThere() || (!m_session.searching() && !m_session.busy()); },
                               UnitSession::kSearchGiveUp + m_env.readLimit);
    requireUnit();
    requireWritesTaken();
    if (!ended)
        throw Failure(kExitNoUnit, "the search on unit " + std::to_string(m_number) + " did not end in time");
}

void Conversation::pause(std::chrono::milliseconds duration)
{
    waitFor([] { return false; }, duration);
}

void Conversation::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // The flag outlives a wait that gives up: the session may still call back later.
    const auto done = std::make_shared<bool>(false);
    m_session.finishThen([done] { *done = true; });
    m_loop.runFor(m_env.readLimit, [&done] { return *done; });
}

int Conversation::outputReportLength() const
{
    const HidDevice* device = m_session.selectedDevice();
    return device ? device->outputReportLength() : 0;
}

} // namespace kavlo::cli
