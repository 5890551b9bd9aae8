// A device's report descriptor comes from whatever claims the unit's ids: any bytes at all.
#include "core/device/report_descriptor.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto lengths = kavlo::parseReportDescriptor(std::span(data, size));
    if (!lengths)
        return 0;
    // A report never exceeds what the kernel buffers, plus its ID byte.
    constexpr int kLargest = kavlo::kMaxDescriptorReportBytes + 1;
    if (lengths->input < 0 || lengths->input > kLargest || lengths->output < 0 || lengths->output > kLargest)
        std::abort();
    // A declared report holds at least its ID byte and one data byte.
    if (lengths->input == 1 || lengths->output == 1)
        std::abort();
    return 0;
}
