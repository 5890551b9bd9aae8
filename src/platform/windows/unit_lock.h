#pragma once

#include "core/device/hid_backend.h"

#include <memory>
#include <string>

namespace kavlo {

// The lock held by the program that drives the unit behind a device path: a named mutex in the
// machine's global namespace, named after the path, so it binds every user's programs and every
// session, and Windows lets go of it with the process however that ends. nullptr when another
// program holds it.
std::unique_ptr<DeviceLock> lockUnit(const std::string& path);

} // namespace kavlo
