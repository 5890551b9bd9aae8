#pragma once

#include <chrono>

namespace kavlo {

// The fixed blocking pauses between writes. Tests put in one that records instead of waiting.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class ThreadSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override;
};

} // namespace kavlo
