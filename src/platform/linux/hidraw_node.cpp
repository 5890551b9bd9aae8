/*
 * Reads the sysfs device link of a hidraw node and keeps the link's last component; an empty node
 * name or any read error gives an empty string.
 */
#include "platform/linux/hidraw_node.h"

#include <system_error>

namespace kavlo {

std::string hidrawPlugId(const std::string& nodePath, const std::filesystem::path& sysRoot)
{
    const auto node = std::filesystem::path(nodePath).filename();
    if (node.empty())
        return {};
    std::error_code error;
    const auto device = std::filesystem::read_symlink(sysRoot / "class/hidraw" / node / "device", error);
    return error ? std::string() : device.filename().string();
}

} // namespace kavlo
