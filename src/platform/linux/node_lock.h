#pragma once

#include "core/device/hid_backend.h"

#include <memory>
#include <string>

namespace kavlo {

// The exclusive lock on a device node held by the program that drives the unit behind it. The
// kernel keeps it with the open node, so it binds every user, root included, and goes with the
// process however that ends. nullptr when another program holds it; a node that cannot be opened
// or locked here gives a lock that holds nothing, as its writes fail or go on by themselves.
std::unique_ptr<DeviceLock> lockNode(const std::string& path);

} // namespace kavlo
