// Any network in range can broadcast a name: a scan line is hostile input.
#include "core/device/incoming_report.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = kavlo::extractNetworkName(std::span(data, size));
    // The name is a piece of the line's payload, never more.
    if (size < 3 ? !name.empty() : name.size() > size - 2)
        std::abort();
    return 0;
}
