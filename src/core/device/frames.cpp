/*
 * Cuts a parameter value into fixed-length output reports and writes them to a device. buildFrames
 * gives each report a three-byte header followed by a piece of the payload; sendParameter writes
 * every frame, also after a refused one, and returns whether all were taken.
 */
#include "core/device/frames.h"

#include "core/device/hid_controller.h"

#include <algorithm>

namespace kavlo {

std::vector<std::vector<std::uint8_t>> buildFrames(std::uint8_t code, std::string_view payload,
                                                   int reportLength)
{
    std::vector<std::vector<std::uint8_t>> frames;
    if (reportLength < kMinReportLength || reportLength > kMaxReportLength)
        return frames;
    // Three header bytes; with reportLength 8 a 12-char payload goes out as pieces of 5, 5 and 2.
    const std::size_t capacity = static_cast<std::size_t>(reportLength) - 3;
    std::size_t pos = 0;
    // An empty payload still yields one report, with piece length 0.
    do {
        const std::size_t n = std::min(capacity, payload.size() - pos);
        std::vector<std::uint8_t> report(static_cast<std::size_t>(reportLength), 0);
        report[0] = kOutputReportId;
        report[1] = code;
        // Fits a byte: capacity is at most 255.
        report[2] = static_cast<std::uint8_t>(n);
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(pos), n, report.begin() + 3);
        frames.push_back(std::move(report));
        pos += n;
    } while (pos < payload.size());
    return frames;
}

bool sendParameter(HidDevice* device, std::uint8_t code, std::string_view payload)
{
    if (!device)
        return true;
    bool taken = true;
    for (const auto& report : buildFrames(code, payload, device->outputReportLength()))
        taken = device->writeFile(report) && taken;
    return taken;
}

} // namespace kavlo
