#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavlo {

class HidDevice;

// Output report lengths (report-ID byte included) the frame layout can serve.
inline constexpr int kMinReportLength = 4;
inline constexpr int kMaxReportLength = 258;
inline constexpr std::uint8_t kOutputReportId = 1;

// Splits a payload (one byte per char) into whole output reports of reportLength bytes:
// ID 1, code, piece length, piece, zero fill. Empty for lengths the layout cannot serve.
std::vector<std::vector<std::uint8_t>> buildFrames(std::uint8_t code, std::string_view payload,
                                                   int reportLength);

// Frames the value for the device and writes every report, also after one that failed. False
// when the device refused a report; does nothing without a device or when its output report
// length cannot be served.
bool sendParameter(HidDevice* device, std::uint8_t code, std::string_view payload);

} // namespace kavlo
