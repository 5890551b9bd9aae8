#include "sim/demo_locks.h"

#include "core/device/param_codes.h"

#ifdef _WIN32
#include "platform/windows/unit_lock.h"
#else
#include "platform/linux/instance_guard_posix.h"
#include "platform/linux/node_lock.h"

#include <unistd.h>
#endif

#include <fstream>
#include <system_error>

namespace kavlo::sim {

namespace {

// A serial number as a file name: letters, digits and dashes stay, anything else becomes '_'.
std::string nodeName(const SimUnit& unit)
{
    std::string name = "unit-";
    for (const char c : unit.value(ParamSerialNumber)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        name += plain ? c : '_';
    }
    return name;
}

} // namespace

SimBus::UnitLock demoUnitLocks(const std::filesystem::path& root)
{
#ifdef _WIN32
    // The system's lock of a unit is a named mutex: the name stands for the node.
    return [root](const SimUnit& unit) { return lockUnit("kavlo-rx4-demo:" + root.string() + ":" + nodeName(unit)); };
#else
    // The first of the user's own places that is there: the runtime folder while the user has a
    // session, the state folder in the home otherwise.
    std::filesystem::path folder;
    std::error_code error;
    for (const MarkPlace& place : markPlaces(static_cast<unsigned>(::getuid()), root)) {
        if (std::filesystem::is_directory(place.existing, error)) {
            folder = place.folder / "kavlo-rx4-demo";
            break;
        }
    }
    return [folder](const SimUnit& unit) -> std::unique_ptr<DeviceLock> {
        if (folder.empty())
            return std::make_unique<DeviceLock>();
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        const auto node = folder / nodeName(unit);
        if (!std::filesystem::exists(node, failed))
            std::ofstream(node).flush();
        return lockNode(node.string());
    };
#endif
}

} // namespace kavlo::sim
