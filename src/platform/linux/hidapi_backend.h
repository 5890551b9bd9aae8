#pragma once

#include "core/device/hid_backend.h"

#include <memory>

namespace kavlo {

// The system's HID access through hidapi on hidraw.
std::unique_ptr<HidBackend> makeHidapiBackend();

} // namespace kavlo
