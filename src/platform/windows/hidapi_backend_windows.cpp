#include "platform/hidapi/hidapi_backend.h"

#include "platform/windows/unit_lock.h"
#include "platform/windows/wide_text.h"

#include <hidapi.h>

#include <windows.h>

// mingw-w64's driver headers declare C functions without saying so.
extern "C" {
#include <hidsdi.h>

#include <hidpi.h>
}

#include <vector>

namespace kavlo {
namespace {

// Reads and writes both go through the library, which waits on the HID class driver with a time
// limit: a read cannot be woken, so the reader looks for a stop between reads.
class HidapiHandle final : public HidHandle {
public:
    explicit HidapiHandle(hid_device* device) : m_device(device) {}
    ~HidapiHandle() override { hid_close(m_device); }
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    int read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        return hid_read_timeout(m_device, buffer.data(), buffer.size(), timeoutMs);
    }

    bool write(std::span<const std::uint8_t> report) override
    {
        // The driver takes whole output reports: the library pads a shorter one and counts the
        // padding as written.
        return hid_write(m_device, report.data(), report.size()) >= static_cast<int>(report.size());
    }

private:
    hid_device* m_device;
};

// True when any of these capabilities belongs to a report with an ID.
template <typename Caps>
bool anyNumbered(const std::vector<Caps>& caps)
{
    for (const Caps& cap : caps) {
        if (cap.ReportID != 0)
            return true;
    }
    return false;
}

// The report sizes as the HID class driver parsed them from the device's descriptor. Its lengths
// count the report-ID byte already, a zero in it when reports have no ID, as ours do.
std::optional<ReportLengths> driverReportLengths(const std::string& path)
{
    // No access asked: the sizes can be read while another program has the device open.
    const HANDLE file = ::CreateFileW(widenUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    PHIDP_PREPARSED_DATA data = nullptr;
    std::optional<ReportLengths> lengths;
    HIDP_CAPS caps{};
    if (::HidD_GetPreparsedData(file, &data) && ::HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
        std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
        USHORT valueCount = caps.NumberInputValueCaps;
        std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
        USHORT buttonCount = caps.NumberInputButtonCaps;
        if ((valueCount == 0 || ::HidP_GetValueCaps(HidP_Input, values.data(), &valueCount, data) == HIDP_STATUS_SUCCESS)
            && (buttonCount == 0
                || ::HidP_GetButtonCaps(HidP_Input, buttons.data(), &buttonCount, data) == HIDP_STATUS_SUCCESS)) {
            values.resize(valueCount);
            buttons.resize(buttonCount);
            lengths = ReportLengths{caps.InputReportByteLength, caps.OutputReportByteLength,
                                    anyNumbered(values) || anyNumbered(buttons)};
        }
    }
    if (data)
        ::HidD_FreePreparsedData(data);
    ::CloseHandle(file);
    return lengths;
}

class HidapiBackend final : public HidapiBackendBase {
public:
    std::unique_ptr<HidHandle> makeHandle(hid_device* device, const std::string&) override
    {
        return std::make_unique<HidapiHandle>(device);
    }

    std::optional<ReportLengths> reportLengths(const std::string& path) override { return driverReportLengths(path); }
    std::unique_ptr<DeviceLock> lock(const std::string& path) override { return lockUnit(path); }
};

} // namespace

std::unique_ptr<HidBackend> makeHidapiBackend()
{
    return std::make_unique<HidapiBackend>();
}

} // namespace kavlo
