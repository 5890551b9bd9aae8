#pragma once

// The declaration is the same on every system.
#include "platform/hidapi/hidapi_backend.h"
