#pragma once

#include <chrono>

namespace kavlo {

// The time a write takes on a simulated USB bus, spent blocking as a real write does; the
// benchmarks that stand in for a program pause with it too. Tests put in one that records.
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
