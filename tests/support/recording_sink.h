#pragma once

#include "core/settings/parameter_sink.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavlo::test {

// Every frame and pause an operation produced, in order. A pause is code 0 with the milliseconds
// as its text, so a whole sequence compares as one list.
struct Step {
    std::uint8_t code;
    std::string payload;
    bool operator==(const Step&) const = default;
};

inline Step pauseStep(int ms)
{
    return {0, "pause " + std::to_string(ms)};
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

inline std::string repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class RecordingSink : public ParameterSink {
public:
    void send(std::uint8_t code, std::string_view payload) override { steps.push_back({code, std::string(payload)}); }
    void pause(std::chrono::milliseconds duration) override
    {
        steps.push_back(pauseStep(static_cast<int>(duration.count())));
    }
    std::vector<Step> steps;
};

} // namespace kavlo::test
