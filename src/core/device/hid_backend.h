#pragma once

#include "core/device/report_descriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavlo {

// One HID device node as the system lists it.
struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string productName; // UTF-8; empty when the device would not give it
    std::string plugId;      // see HidDevice::plugId()

    friend bool operator==(const HidDeviceInfo&, const HidDeviceInfo&) = default;
};

// One open handle on a device node. A handle is used by one thread only.
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Bytes read into buffer, 0 when nothing came within timeoutMs (negative: no limit) or the
    // handle has been interrupted, negative on failure.
    virtual int read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
    // True when interrupt() wakes a read that waits; its reads may then wait without a limit.
    virtual bool wakeable() const { return false; }
    // Any thread: a read waiting on this handle, and every later one, returns 0 at once.
    virtual void interrupt() {}
    // Writes one whole report, report-ID byte first; false on failure.
    virtual bool write(std::span<const std::uint8_t> report) = 0;
};

// Held by the one program that drives a device; see HidBackend::lock().
class DeviceLock {
public:
    virtual ~DeviceLock() = default;
};

// The system's HID access beneath the controller.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Every HID device node once, in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // nullptr when the node cannot be opened for reading and writing (gone, no permission).
    virtual std::unique_ptr<HidHandle> open(const std::string& path) = 0;
    // The report sizes of the node's descriptor; nothing when it cannot be read or used.
    virtual std::optional<ReportLengths> reportLengths(const std::string& path) = 0;
    // Takes the device for this program without waiting, so that two programs never drive one
    // unit at once; nullptr when another program has it. Where the system has no such lock, every
    // caller gets one.
    virtual std::unique_ptr<DeviceLock> lock(const std::string& /*path*/) { return std::make_unique<DeviceLock>(); }
};

} // namespace kavlo
