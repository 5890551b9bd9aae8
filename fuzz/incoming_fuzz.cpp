// Any USB device that claims the unit's ids can send any bytes.
#include "core/device/incoming_report.h"
#include "core/settings/form_mapping.h"
#include "core/settings/settings_record.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The record is static, so each input is stored over whatever earlier inputs left in it.
    static kavlo::SettingsRecord record;
    const auto report = kavlo::decodeReport(std::span(data, size));
    if (!report)
        return 0;
    kavlo::storeInRecord(record, *report);
    // Each address is kept as whole groups of four bytes.
    if (record.SlaveAddress.size() % 4 || record.MasterAddress.size() % 4 || record.GatewayAddress.size() % 4)
        std::abort();
    // The time text is always five characters, whatever seconds the report holds.
    if (kavlo::timeText(report->seconds).size() != 5)
        std::abort();
    (void)kavlo::addressText(report->address);
    (void)kavlo::nextChainRequest(report->code);
    return 0;
}
