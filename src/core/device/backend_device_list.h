#pragma once

#include "core/device/device_reader.h"
#include "core/device/hid_backend.h"
#include "core/device/hid_controller.h"

#include <memory>
#include <vector>

namespace kavlo {

class BackendDevice;

// The devices of a HID backend as a controller lists and lends them, whatever event loop the
// controller runs on. The list keeps its order across changes: devices still present keep their
// places, new ones join at the end.
//
// Each checked-out device that could be opened has two handles on its node: one read by its
// reader thread only, one written by its writer thread only (see DeviceWriter), so reads and
// writes never meet inside the HID library, a write never waits for a read's timeout, and a unit
// that holds a write never holds the loop's thread.
class BackendDeviceList {
public:
    // Hands a report of a checked-out device to the controller, on the loop's thread.
    using Deliver = std::function<void(HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data)>;

    // post queues work on the loop's thread (see DeviceReader::PostFunction). readTimeoutMs is
    // how long one read of a handle that cannot be woken waits before looking at the stop flag.
    BackendDeviceList(HidBackend& backend, int readTimeoutMs, DeviceReader::PostFunction post, Deliver deliver);
    // Readers end before any handle closes.
    ~BackendDeviceList();
    BackendDeviceList(const BackendDeviceList&) = delete;
    BackendDeviceList& operator=(const BackendDeviceList&) = delete;

    // True when found lists other devices than the list holds, in whatever order.
    bool differsFrom(std::vector<HidDeviceInfo> found) const;
    // Keeps the places of devices still present; a node that now shows another device is new.
    void refresh(std::vector<HidDeviceInfo> found);

    void enumerate(const HidController::EnumerateHandler& handler);
    HidDevice* checkOutByIndex(int index);
    void checkIn(HidDevice* device);

private:
    struct Entry;

    HidBackend& m_backend;
    int m_readTimeoutMs;
    DeviceReader::PostFunction m_post;
    Deliver m_deliver;
    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<BackendDevice>> m_checkedOut;
};

} // namespace kavlo
