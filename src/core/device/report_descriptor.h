#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kavlo {

// Report sizes a HID report descriptor declares, as they travel through the device file.
struct ReportLengths {
    // Bytes of the largest input and output report, report-ID byte included (a zero byte stands
    // in for it when the device does not number its reports). 0 when there is no such report.
    int input = 0;
    int output = 0;
    // True when the descriptor gives its reports IDs; reads then start with the ID byte.
    bool numbered = false;
};

// The largest report the parser accepts, data bytes only: what the kernel will buffer.
inline constexpr int kMaxDescriptorReportBytes = 16384;

// Reads a descriptor as the device gave it. Gives nothing for bytes that cannot be a sound
// descriptor: a cut-off item, a pop without push, nesting deeper than the global stack, report
// ID 0 or above 255, or a report larger than kMaxDescriptorReportBytes.
std::optional<ReportLengths> parseReportDescriptor(std::span<const std::uint8_t> descriptor);

} // namespace kavlo
