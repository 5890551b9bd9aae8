#pragma once

#include "core/journal/journal_record.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kavlo {

// Where the records go: the user's journal file (platform/journal_file.h), or a test's.
class JournalStore {
public:
    virtual ~JournalStore() = default;
    // Appends one line; the system's reason when it could not.
    virtual std::optional<std::string> append(std::string_view line) = 0;
};

// The moment a record is made, in UTC and as the user's clock reads it.
struct JournalTime {
    std::chrono::system_clock::time_point utc;
    std::string local;
};

// Which unit an operation went to.
struct JournalUnit {
    std::uint64_t id = 0; // the session's id of the plug
    std::string serial;
    std::string model;
    std::string node;
};

// The record of the operation under way on the session's unit, from the moment the session sends
// it to the moment it is written: the face that ran it gives the verdict it reached, and the first
// status poll after that gives the link states. A record is written at the latest when the next
// operation begins, or when flush() is called (a command's end, the session's end), so none is
// lost; writing it never holds up or fails the operation.
class OperationJournal {
public:
    OperationJournal(JournalStore& store, JournalFace face, std::string commandLine,
                     std::function<JournalTime()> now);
    ~OperationJournal();
    OperationJournal(const OperationJournal&) = delete;
    OperationJournal& operator=(const OperationJournal&) = delete;

    // The settings file (fileDigest) the records from now on apply.
    void setSettingsFile(std::string digest) { m_settingsFile = std::move(digest); }
    // Told with the reason whenever a record could not be written.
    void setOnNotWritten(std::function<void(const std::string&)> told) { m_onNotWritten = std::move(told); }

    // An operation was sent. before holds the unit's settings as known (settingsOf), expected
    // what it is to hold after (null when only the unit can tell, as after a restore). A Wi-Fi
    // and a Fan apply to the same unit before a verdict are one apply, as a command sends them.
    void begin(JournalOperation operation, const JournalUnit& unit, const Json& before, const Json& expected);
    // The face's verdict, with the unit's settings as read back (empty when none came).
    void ended(const Verdict& verdict, const Json& after);
    // A link state the unit reported; the first poll after the verdict completes the record.
    void linkReported(std::uint64_t unitId, std::string_view link, bool connected);
    // Writes the record in hand now, with what it has.
    void flush();

    bool open() const { return m_pending.has_value(); }
    bool awaitsLinks() const { return m_pending && m_ended; }
    // The operation of the record in hand.
    std::optional<JournalOperation> operation() const;

private:
    JournalStore& m_store;
    JournalFace m_face;
    std::string m_commandLine;
    std::string m_settingsFile;
    std::function<JournalTime()> m_now;
    std::function<void(const std::string&)> m_onNotWritten;

    std::optional<JournalRecord> m_pending;
    std::uint64_t m_unitId = 0;
    Json m_before;
    Json m_expected;
    bool m_ended = false;
};

} // namespace kavlo
