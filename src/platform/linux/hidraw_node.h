#pragma once

#include <filesystem>
#include <string>

namespace kavlo {

// The name the kernel gave the HID device behind a hidraw node ("0003:0483:5750.000A"), read from
// the node's device link in sysfs. Its last part counts every HID device the kernel ever made, so
// a unit plugged in after another was pulled has a name of its own even when it gets the same
// node. Empty when sysfs has no such node. sysRoot stands for /sys in tests.
std::string hidrawPlugId(const std::string& nodePath, const std::filesystem::path& sysRoot = "/sys");

} // namespace kavlo
