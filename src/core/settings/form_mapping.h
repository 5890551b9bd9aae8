#pragma once

#include "core/device/incoming_report.h"
#include "core/settings/setting_table.h"
#include "core/settings/settings_record.h"

#include <cstdint>
#include <vector>

namespace kavlo {

// One value a report of the selected unit shows in the window: a setting (see setting_table.h)
// or a status (serial number, link states, filter timer), by parameter code, in the unit's own
// value. Which of it a control can show is the control's business (heldAfterReport).
struct FormUpdate {
    std::uint8_t code = 0;
    SettingValue value;

    bool operator==(const FormUpdate&) const = default;
};

// Stores the value in the field the code mirrors; codes without a field change nothing.
void storeInRecord(SettingsRecord& record, const IncomingReport& report);

// What a report from the selected unit changes in the window, given the record after it was
// stored (a connection type or a network name reads differently for a master and a slave).
std::vector<FormUpdate> formUpdatesFor(const IncomingReport& report, const SettingsRecord& record);

// Paints an update into values held as the window's controls hold them (heldAfterReport): what
// the window would read back from its controls for an apply. A status is kept as reported.
void holdUpdate(SettingValues& shown, const FormUpdate& update);

// What a unit keeps once it took a report: the report stored in the record and what it changes
// held in the form, as the session and the window would see it come back.
void takeReport(SettingsRecord& record, SettingValues& form, const IncomingReport& report);

// A network name the unit joins that begins so belongs to a master's own network, not a router's.
bool namesUnitNetwork(std::string_view name);

} // namespace kavlo
