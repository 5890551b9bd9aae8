#pragma once

#include "core/device/param_codes.h"
#include "sim/sim_unit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kavlo::test {

// The codes a unit was asked for by read requests, in order. Status requests of the poll are
// left out unless asked for: they come once a second whatever else happens.
inline std::vector<std::uint8_t> readRequests(const sim::SimUnit& unit, bool withStatus = false)
{
    std::vector<std::uint8_t> codes;
    for (const auto& report : unit.received()) {
        if (report.size() < 4 || report[1] != ParamReadRequest)
            continue;
        const std::uint8_t code = report[3];
        const bool status = code == ParamWifiLinkState || code == ParamMasterLinkState || code == ParamFilterTimer;
        if (withStatus || !status)
            codes.push_back(code);
    }
    return codes;
}

inline std::vector<std::uint8_t> readChain()
{
    return {std::begin(kReadChain), std::end(kReadChain)};
}

} // namespace kavlo::test
