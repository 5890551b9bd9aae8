#include "platform/linux/hidapi_backend.h"

#include "platform/linux/hidraw_node.h"
#include "platform/linux/node_lock.h"
#include "platform/linux/node_reader.h"

#include <hidapi.h>

#include <filesystem>
#include <fstream>

namespace kavlo {

// ---- hidapi on hidraw ------------------------------------------------------------------------

namespace {

// Writes go through the HID library. Reads take the hidraw node directly, as the library's own
// hidraw reads do, but on a descriptor that a stop can wake: a read then waits for the next report
// however long that takes, and an idle unit costs the reader no wake-ups. The handle that only
// writes keeps its read descriptor unread; the kernel drops what that one cannot hold.
class HidapiHandle final : public HidHandle {
public:
    HidapiHandle(hid_device* device, const std::string& path) : m_device(device), m_reader(path) {}
    ~HidapiHandle() override { hid_close(m_device); }
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    int read(std::span<std::uint8_t> buffer, int timeoutMs) override { return m_reader.read(buffer, timeoutMs); }

    bool wakeable() const override { return m_reader.wakeable(); }
    void interrupt() override { m_reader.interrupt(); }

    bool write(std::span<const std::uint8_t> report) override
    {
        return hid_write(m_device, report.data(), report.size()) == static_cast<int>(report.size());
    }

private:
    hid_device* m_device;
    NodeReader m_reader;
};

// The descriptor as the kernel parsed it from the device, beside the hidraw node in sysfs.
std::optional<std::vector<std::uint8_t>> readSysfsDescriptor(const std::string& devicePath)
{
    const auto node = std::filesystem::path(devicePath).filename();
    if (node.empty())
        return std::nullopt;
    std::ifstream file(std::filesystem::path("/sys/class/hidraw") / node / "device" / "report_descriptor",
                       std::ios::binary);
    if (!file)
        return std::nullopt;
    // A descriptor is at most a few kilobytes; never read an endless file whole.
    constexpr std::size_t kMaxDescriptorBytes = 65536;
    std::vector<std::uint8_t> bytes(kMaxDescriptorBytes);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

class HidapiBackend final : public HidapiBackendBase {
public:
    std::unique_ptr<HidHandle> makeHandle(hid_device* device, const std::string& path) override
    {
        return std::make_unique<HidapiHandle>(device, path);
    }

    std::string plugIdOf(const std::string& path) const override { return hidrawPlugId(path); }

    std::unique_ptr<DeviceLock> lock(const std::string& path) override { return lockNode(path); }

    std::optional<ReportLengths> reportLengths(const std::string& path) override
    {
        const auto descriptor = readSysfsDescriptor(path);
        if (!descriptor)
            return std::nullopt;
        return parseReportDescriptor(*descriptor);
    }
};

} // namespace

std::unique_ptr<HidBackend> makeHidapiBackend()
{
    return std::make_unique<HidapiBackend>();
}

} // namespace kavlo
