#pragma once

#include "sim/sim_bus.h"

#include <filesystem>

namespace kavlo::sim {

// The locks of the demo's units, shared by every demo program of the user: each simulated unit has
// a node of its own, a file named after its serial number in the user's runtime folder (below root,
// which stands for "/"), locked as a real unit's node is. Two demo programs with the same units
// thus meet on the same unit as two programs on a real one do: the second is refused.
SimBus::UnitLock demoUnitLocks(const std::filesystem::path& root);

} // namespace kavlo::sim
