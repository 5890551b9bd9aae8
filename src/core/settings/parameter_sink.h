#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace kavlo {

// Where the operations send their frames and take their fixed pauses: the selected unit and the
// blocking waits in the program, a recorder in tests.
class ParameterSink {
public:
    virtual ~ParameterSink() = default;
    virtual void send(std::uint8_t code, std::string_view payload) = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// One byte as a payload.
inline std::string_view byteValue(const std::uint8_t& value)
{
    return {reinterpret_cast<const char*>(&value), 1};
}

} // namespace kavlo
