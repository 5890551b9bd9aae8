#include "core/journal/operation_journal.h"

namespace kavlo {
namespace {

// What a batch changes, into what the unit is to hold: each batch is predicted from what the unit
// held before it was sent, so a second batch sent before the unit answered the first repeats the
// first one's old values, which must not undo its new ones.
void takeChanges(Json& expected, const Json& before, const Json& after)
{
    for (const auto& [key, value] : after.items())
        if (const auto old = before.find(key); old == before.end() || *old != value)
            expected[key] = value;
}

} // namespace

OperationJournal::OperationJournal(JournalStore& store, JournalFace face, std::string commandLine,
                                   std::function<JournalTime()> now)
    : m_store(store), m_face(face), m_commandLine(std::move(commandLine)), m_now(std::move(now))
{
}

OperationJournal::~OperationJournal() = default;

std::optional<JournalOperation> OperationJournal::operation() const
{
    return m_pending ? std::optional(m_pending->operation) : std::nullopt;
}

void OperationJournal::begin(JournalOperation operation, const JournalUnit& unit, const Json& before,
                             const Json& expected)
{
    const bool pairs = m_pending && !m_ended && unit.id == m_unitId &&
                       ((operation == JournalOperation::WifiApply && m_pending->operation == JournalOperation::FanApply) ||
                        (operation == JournalOperation::FanApply && m_pending->operation == JournalOperation::WifiApply));
    if (pairs) {
        m_pending->operation = JournalOperation::Apply;
        if (!expected.is_null())
            takeChanges(m_expected, before, expected);
        return;
    }
    flush();
    JournalRecord record;
    record.face = m_face;
    record.commandLine = m_commandLine;
    record.settingsFile = m_settingsFile;
    record.serial = unit.serial;
    record.model = unit.model;
    record.node = unit.node;
    record.operation = operation;
    const JournalTime time = m_now();
    record.when = time.utc;
    record.localTime = time.local;
    m_pending = std::move(record);
    m_unitId = unit.id;
    m_before = before;
    m_expected = expected.is_null() ? Json() : before;
    if (!expected.is_null())
        takeChanges(m_expected, before, expected);
    m_ended = false;
}

void OperationJournal::ended(const Verdict& verdict, const Json& after)
{
    if (!m_pending)
        return;
    m_pending->verdict = verdict;
    // What was asked of the unit, or, where only the unit knows (a restore), what it reads back.
    const Json& changedTo = !m_expected.is_null() ? m_expected : after;
    m_pending->changes = changesBetween(m_before, changedTo.is_null() ? Json::object() : changedTo);
    m_pending->settings = withoutSecrets(!after.empty() ? after : changedTo.is_null() ? m_before : changedTo);
    m_ended = true;
}

void OperationJournal::linkReported(std::uint64_t unitId, std::string_view link, bool connected)
{
    if (!m_pending || !m_ended || unitId != m_unitId)
        return;
    m_pending->links[std::string(link)] = connected ? "connected" : "disconnected";
    if (m_pending->links.contains("wifi_link_state") && m_pending->links.contains("master_link_state"))
        flush();
}

void OperationJournal::flush()
{
    if (!m_pending)
        return;
    JournalRecord record = std::move(*m_pending);
    m_pending.reset();
    // An operation whose face never said how it went was sent and not confirmed.
    if (!m_ended) {
        record.changes = changesBetween(m_before, m_expected.is_null() ? Json::object() : m_expected);
        record.settings = withoutSecrets(m_expected.is_null() ? m_before : m_expected);
    }
    if (const auto problem = m_store.append(journalLine(record)); problem && m_onNotWritten)
        m_onNotWritten(*problem);
}

} // namespace kavlo
