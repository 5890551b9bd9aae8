#pragma once

#include "cli/steady_loop.h"
#include "core/device/backend_device_list.h"
#include "core/device/hid_controller.h"

#include <chrono>
#include <memory>

namespace kavlo::cli {

// The HID controller of the command line: the system's devices on the command's own loop. A
// command lives for seconds, so the list is compared with an enumeration now and then instead of
// listening to the system's device events: a few times a second on Linux, once a second on
// Windows, where an enumeration opens every HID device of the machine to read its names.
class LoopHidController final : public HidController {
public:
#ifdef _WIN32
    static constexpr std::chrono::milliseconds kPollInterval{1000};
#else
    static constexpr std::chrono::milliseconds kPollInterval{250};
#endif
    static constexpr int kReadTimeoutMs = 50;

    LoopHidController(SteadyLoop& loop, std::unique_ptr<HidBackend> backend);
    ~LoopHidController() override;
    LoopHidController(const LoopHidController&) = delete;
    LoopHidController& operator=(const LoopHidController&) = delete;

    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

private:
    void poll();

    SteadyLoop& m_loop;
    std::unique_ptr<HidBackend> m_backend;
    BackendDeviceList m_devices;
    Clock::Id m_pollTimer = 0;
    bool m_started = false;
};

} // namespace kavlo::cli
