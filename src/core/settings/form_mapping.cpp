/*
 * Turns one decoded report from the selected unit into what it changes. storeInRecord copies its
 * value into the SettingsRecord field the code mirrors. formUpdatesFor gives the values the window
 * shows, and holdUpdate paints those into a SettingValues as the controls would hold them.
 * takeReport runs the three in that order, so an apply's own sends can be fed back to foresee what
 * the unit will hold. The record has to be stored first, because the network name and connection
 * type cases read its DeviceMode.
 */
#include "core/settings/form_mapping.h"

#include "core/device/param_codes.h"

#include <string_view>

namespace kavlo {
namespace {

constexpr std::string_view kUnitNetworkPrefix = "Lumaflow";

} // namespace

// A slave whose reported network name passes this test is shown with connection type 2, the type
// applyWifiSettings writes for a master without a router.
bool namesUnitNetwork(std::string_view name)
{
    return name.starts_with(kUnitNetworkPrefix);
}

void storeInRecord(SettingsRecord& record, const IncomingReport& report)
{
    const std::uint8_t v = report.byteValue;
    switch (report.code) {
    case ParamDeviceMode: record.DeviceMode = v; break;
    case ParamConnectionType: record.ConnectionType = v; break;
    case ParamWifiPassword: record.WifiPassword = report.text; break;
    case ParamSlaveNumber: record.SlaveNumber = v; break;
    case ParamSlaveIpMode: record.SlaveIpMode = v; break;
    case ParamSlaveAddress: record.SlaveAddress = report.address; break;
    case ParamMasterAddress: record.MasterAddress = report.address; break;
    case ParamWifiChannel: record.WifiChannel = v; break;
    case ParamWifiSecurity: record.WifiSecurity = v; break;
    case ParamAllowOff: record.AllowOff = v; break;
    case ParamFanDirection: record.FanDirection = v; break;
    case ParamHumiditySensor: record.HumiditySensorOn = v; break;
    case ParamRelaySensor: record.RelaySensorOn = v; break;
    case ParamVoltageSensor: record.VoltageSensorOn = v; break;
    case ParamHumidityThreshold: record.HumidityThreshold = v; break;
    case ParamVoltageThreshold: record.VoltageThreshold = v; break;
    case ParamHumidityScenario: record.HumidityScenario = v; break;
    case ParamGatewayAddress: record.GatewayAddress = report.address; break;
    case ParamWifiLinkState: record.WifiLinkState = v; break;
    case ParamMasterLinkState: record.MasterLinkState = v; break;
    default: break; // the name, timers, serial and scan lines have no field
    }
}

// Codes without a setting row are statuses and are set as reported. For a setting, heldAfterReport
// decides: a change with a value sets it, a change without one erases the entry, and no change
// leaves the held value alone.
void holdUpdate(SettingValues& shown, const FormUpdate& update)
{
    const SettingRow* row = settingOf(update.code);
    if (!row) {
        shown.set(update.code, update.value);
        return;
    }
    const Held held = heldAfterReport(*row, update.value);
    if (held.changes && held.value)
        shown.set(update.code, *held.value);
    else if (held.changes)
        shown.erase(update.code);
}

void takeReport(SettingsRecord& record, SettingValues& form, const IncomingReport& report)
{
    storeInRecord(record, report);
    for (const FormUpdate& update : formUpdatesFor(report, record))
        holdUpdate(form, update);
}

std::vector<FormUpdate> formUpdatesFor(const IncomingReport& report, const SettingsRecord& record)
{
    // An unknown code gives no updates.
    const ParamInfo* info = findParam(report.code);
    if (!info)
        return {};
    switch (report.code) {
    case ParamAtCommand:
    case ParamAtPassThrough: return {}; // the search's business
    case ParamConnectionType:
        // Only a master keeps its connection type; a slave's follows from its network name.
        if (record.DeviceMode != 1)
            return {};
        break;
    case ParamWifiName:
        // For a slave, the name comes with a derived connection type: 2 when namesUnitNetwork
        // matches, 1 otherwise. A master's name falls through to the plain text update.
        if (record.DeviceMode == 0)
            return {{ParamWifiName, report.text}, {ParamConnectionType, namesUnitNetwork(report.text) ? 2 : 1}};
        break;
    default: break;
    }
    switch (info->kind) {
    case PayloadKind::Byte:
    case PayloadKind::Character: {
        const SettingRow* row = settingOf(report.code);
        // The unit's byte plus the row's offset, which applyWifiSettings subtracts again; with an
        // offset of 1, a reported 0 shows as 1.
        return {{report.code, report.byteValue + (row ? row->byteOffset : 0)}};
    }
    case PayloadKind::Address: return {{report.code, report.address}};
    case PayloadKind::Duration: return {{report.code, static_cast<int>(report.seconds)}};
    case PayloadKind::Text:
    case PayloadKind::SerialText: return {{report.code, report.text}};
    }
    return {};
}

} // namespace kavlo
