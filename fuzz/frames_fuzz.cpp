// Framing must give whole reports of exactly the device's length that read back as the value.
#include "core/device/frames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The report length comes from the first two bytes, low byte first, taken modulo 512 so that
    // lengths on both sides of the allowed range occur; for example, bytes 0x05 0x02 give 0x205 =
    // 517, and 517 % 512 = 5.
    const int length = (data[0] | (data[1] << 8)) % 512;
    const std::uint8_t code = data[2];
    const std::string payload(reinterpret_cast<const char*>(data) + 3, size - 3);
    const auto frames = kavlo::buildFrames(code, payload, length);
    // A length outside the allowed range must give no frames at all.
    if (length < kavlo::kMinReportLength || length > kavlo::kMaxReportLength) {
        if (!frames.empty())
            std::abort();
        return 0;
    }
    std::string readBack;
    for (const auto& report : frames) {
        // Each report starts with 1, then the code, then the number of payload bytes it carries,
        // which is at most length minus those three header bytes.
        if (report.size() != static_cast<std::size_t>(length) || report[0] != 1 || report[1] != code ||
            report[2] > length - 3)
            std::abort();
        readBack.append(report.begin() + 3, report.begin() + 3 + report[2]);
        // After the carried bytes, the rest of the report must be zero padding.
        for (std::size_t i = 3u + report[2]; i < report.size(); ++i)
            if (report[i] != 0)
                std::abort();
    }
    // An empty payload must still give one frame.
    if (readBack != payload || frames.empty())
        std::abort();
    return 0;
}
