#pragma once

#include "cli/steady_loop.h"
#include "core/device/backend_device_list.h"
#include "core/device/hid_controller.h"

#include <chrono>
#include <memory>

namespace kavlo::cli {

// The HID controller of the command line: the system's devices on the command's own loop. A
// command lives for seconds, so the list is compared with an enumeration a few times a second
// instead of listening to the system's device events.
class LoopHidController final : public HidController {
public:
    static constexpr std::chrono::milliseconds kPollInterval{250};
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
