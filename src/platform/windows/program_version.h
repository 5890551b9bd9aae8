#pragma once

#include <string>

namespace kavlo {

// Major, minor and release of the running executable's file version ("1.0.0"); empty when the
// executable has no version resource that can be read.
std::string programVersion();

} // namespace kavlo
