#include "gui/device/hidapi_controller.h"

#include "core/device/device_reader.h"
#include "core/device/frames.h"
#include "platform/linux/node_reader.h"

#include <hidapi.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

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

std::string toUtf8(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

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

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend() : m_initialised(hid_init() == 0) {}
    ~HidapiBackend() override
    {
        if (m_initialised)
            hid_exit();
    }
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> found;
        if (!m_initialised)
            return found;
        hid_device_info* list = hid_enumerate(0, 0);
        std::set<std::string> seen;
        // A node appears once per top-level collection; the program wants each node once.
        for (const hid_device_info* info = list; info; info = info->next) {
            if (!info->path || !seen.insert(info->path).second)
                continue;
            found.push_back({info->path, info->vendor_id, info->product_id, toUtf8(info->product_string)});
        }
        hid_free_enumeration(list);
        return found;
    }

    std::unique_ptr<HidHandle> open(const std::string& path) override
    {
        if (!m_initialised)
            return nullptr;
        hid_device* device = hid_open_path(path.c_str());
        if (!device)
            return nullptr;
        return std::make_unique<HidapiHandle>(device, path);
    }

    std::optional<ReportLengths> reportLengths(const std::string& path) override
    {
        const auto descriptor = readSysfsDescriptor(path);
        if (!descriptor)
            return std::nullopt;
        return parseReportDescriptor(*descriptor);
    }

private:
    bool m_initialised;
};

} // namespace

std::unique_ptr<HidBackend> makeHidapiBackend()
{
    return std::make_unique<HidapiBackend>();
}

// ---- device objects --------------------------------------------------------------------------

class BackendDevice final : public HidDevice {
public:
    BackendDevice(HidDeviceInfo info, std::optional<ReportLengths> lengths, std::unique_ptr<HidHandle> writeHandle,
                  bool open)
        : m_info(std::move(info)),
          m_lengths(lengths.value_or(ReportLengths{})),
          m_writeHandle(std::move(writeHandle)),
          m_open(open)
    {
    }

    ~BackendDevice() override { stopReader(); }

    BackendDevice(const BackendDevice&) = delete;
    BackendDevice& operator=(const BackendDevice&) = delete;

    std::uint16_t vendorId() const override { return m_info.vendorId; }
    std::uint16_t productId() const override { return m_info.productId; }
    std::string productName() const override { return m_info.productName; }
    std::string path() const override { return m_info.path; }
    int outputReportLength() const override { return m_lengths.output; }
    int inputReportLength() const override { return m_lengths.input; }
    bool isOpen() const override { return m_open; }

    bool writeFile(std::span<const std::uint8_t> report) override
    {
        if (!m_writeHandle || report.size() < std::size_t{kMinReportLength} ||
            report.size() > std::size_t{kMaxReportLength})
            return false;
        return m_writeHandle->write(report);
    }

    const HidDeviceInfo& info() const { return m_info; }
    bool numbered() const { return m_lengths.numbered; }

    void setReader(std::shared_ptr<DeviceReader> reader) { m_reader = std::move(reader); }
    void stopReader()
    {
        if (m_reader)
            m_reader->stop();
        m_reader.reset();
    }

private:
    HidDeviceInfo m_info;
    ReportLengths m_lengths;
    std::unique_ptr<HidHandle> m_writeHandle;
    bool m_open;
    std::shared_ptr<DeviceReader> m_reader;
};

// ---- the controller --------------------------------------------------------------------------

struct HidapiController::Entry {
    // What enumerate offers; never opened.
    std::unique_ptr<BackendDevice> listed;
    // The object handed out for this place, if any; owned by m_checkedOut.
    BackendDevice* checkedOut = nullptr;
};

HidapiController::HidapiController(QObject* parent)
    : HidapiController(makeHidapiBackend(), makeUdevDeviceWatch(), Options{}, parent)
{
}

HidapiController::HidapiController(std::unique_ptr<HidBackend> backend, std::unique_ptr<DeviceWatch> watch,
                                   Options options, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_watch(std::move(watch)), m_options(options)
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(m_options.settleTime);
    m_pollTimer.setInterval(m_options.pollInterval);
    connect(&m_settleTimer, &QTimer::timeout, this, &HidapiController::rebuild);
    connect(&m_pollTimer, &QTimer::timeout, this, &HidapiController::poll);
}

HidapiController::~HidapiController()
{
    // Readers end before any handle closes and before the library is let go.
    for (auto& device : m_checkedOut)
        device->stopReader();
    m_checkedOut.clear();
    m_entries.clear();
}

void HidapiController::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool watching = m_watch && m_watch->start([this] { scheduleRebuild(); });
    if (!watching)
        m_pollTimer.start();
    // The first list is built once the event loop runs.
    QMetaObject::invokeMethod(this, &HidapiController::rebuild, Qt::QueuedConnection);
}

void HidapiController::scheduleRebuild()
{
    if (!m_settleTimer.isActive())
        m_settleTimer.start();
}

void HidapiController::rebuild()
{
    refreshList(m_backend->enumerate());
    raiseDeviceChange();
}

void HidapiController::poll()
{
    auto found = m_backend->enumerate();
    std::vector<HidDeviceInfo> known;
    known.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        known.push_back(entry.listed->info());
    const auto byPath = [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; };
    auto sortedFound = found;
    std::sort(sortedFound.begin(), sortedFound.end(), byPath);
    std::sort(known.begin(), known.end(), byPath);
    if (sortedFound == known)
        return;
    refreshList(std::move(found));
    raiseDeviceChange();
}

void HidapiController::refreshList(std::vector<HidDeviceInfo> found)
{
    // Keep the places of devices still present; a node that now shows another device is new.
    std::erase_if(m_entries, [&found](const Entry& entry) {
        return std::find(found.begin(), found.end(), entry.listed->info()) == found.end();
    });
    for (auto& info : found) {
        const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                       [&info](const Entry& entry) { return entry.listed->info() == info; });
        if (known)
            continue;
        auto lengths = m_backend->reportLengths(info.path);
        m_entries.push_back({std::make_unique<BackendDevice>(std::move(info), lengths, nullptr, false), nullptr});
    }
}

void HidapiController::enumerate(const EnumerateHandler& handler)
{
    if (!handler)
        return;
    // The handler may check devices out; places do not move while it runs.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!handler(*m_entries[i].listed, static_cast<int>(i)))
            break;
    }
}

HidDevice* HidapiController::checkOutByIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.checkedOut)
        return nullptr;

    const HidDeviceInfo& info = entry.listed->info();
    const auto lengths = m_backend->reportLengths(info.path);
    auto writeHandle = m_backend->open(info.path);
    std::unique_ptr<HidHandle> openReadHandle = writeHandle ? m_backend->open(info.path) : nullptr;
    const bool open = writeHandle && openReadHandle;
    if (!open)
        writeHandle.reset();

    auto device = std::make_unique<BackendDevice>(info, lengths, std::move(writeHandle), open);
    BackendDevice* const raw = device.get();
    if (open && raw->inputReportLength() > 0) {
        const bool numbered = raw->numbered();
        const std::shared_ptr<HidHandle> readHandle = std::move(openReadHandle);
        const int timeoutMs = readHandle->wakeable() ? -1 : m_options.readTimeoutMs;
        auto read = [handle = readHandle, numbered, timeoutMs](std::span<std::uint8_t> buffer) {
            if (numbered)
                return handle->read(buffer, timeoutMs);
            // Unnumbered reports come without an ID byte; a zero stands in for it.
            const int count = handle->read(buffer.subspan(1), timeoutMs);
            return count > 0 ? count + 1 : count;
        };
        auto post = [this](std::function<void()> deliver) {
            QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
        };
        auto handle = [this, raw](std::uint8_t reportId, std::span<const std::uint8_t> data) {
            raiseDeviceData(*raw, reportId, data);
        };
        auto interrupt = [handle = readHandle] { handle->interrupt(); };
        auto reader = DeviceReader::create(raw->inputReportLength(), std::move(read), std::move(post),
                                           std::move(handle), std::move(interrupt));
        reader->start();
        raw->setReader(std::move(reader));
    }
    entry.checkedOut = raw;
    m_checkedOut.push_back(std::move(device));
    return raw;
}

void HidapiController::checkIn(HidDevice* device)
{
    const auto it = std::find_if(m_checkedOut.begin(), m_checkedOut.end(),
                                 [device](const auto& owned) { return owned.get() == device; });
    if (it == m_checkedOut.end())
        return;
    (*it)->stopReader();
    for (auto& entry : m_entries) {
        if (entry.checkedOut == it->get())
            entry.checkedOut = nullptr;
    }
    m_checkedOut.erase(it);
}

} // namespace kavlo
