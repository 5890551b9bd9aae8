#pragma once

#include "core/device/hid_backend.h"

#include <memory>
#include <string>
#include <vector>

struct hid_device_;

namespace kavlo {

// The system's HID access through hidapi: on hidraw on Linux, on the HID class driver on Windows.
std::unique_ptr<HidBackend> makeHidapiBackend();

// What both systems' backends share: the library held open for the backend's life, and its device
// list with each node once.
class HidapiBackendBase : public HidBackend {
public:
    HidapiBackendBase();
    ~HidapiBackendBase() override;
    HidapiBackendBase(const HidapiBackendBase&) = delete;
    HidapiBackendBase& operator=(const HidapiBackendBase&) = delete;

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;

protected:
    // The handle of this system over a device the library opened, which it then owns.
    virtual std::unique_ptr<HidHandle> makeHandle(hid_device_* device, const std::string& path) = 0;
    // What tells this plug of the node's device from another on the same node; empty if nothing.
    virtual std::string plugIdOf(const std::string& /*path*/) const { return {}; }

private:
    bool m_initialised;
};

// The library's wide strings in UTF-8: UTF-32 code points on Linux, UTF-16 on Windows.
std::string wideToUtf8(const wchar_t* text);

} // namespace kavlo
