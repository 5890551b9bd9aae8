#pragma once

#include "core/device/hid_controller.h"

#include <QObject>

namespace kavlo {

// A controller that finds no devices. It still raises the first device-change event once the
// event loop runs, so the window starts exactly as it does with a real controller and nothing
// plugged in.
class NullController final : public HidController {
public:
    void start() override;
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

private:
    // Drops the pending first event if the controller goes first.
    QObject m_context;
};

} // namespace kavlo
