#pragma once

#include "core/device/incoming_report.h"
#include "core/settings/form_mapping.h"

#include <string>
#include <vector>

namespace kavlo {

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
    // A record of an operation could not be written to the journal; the operation went on.
    virtual void journalNotWritten(const std::string& /*reason*/) {}
};

} // namespace kavlo
