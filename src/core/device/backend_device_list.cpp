/*
 * Serves HID units from a HidBackend as HidDevice objects. BackendDeviceList keeps one Entry per
 * unit found: an unopened listed device that enumerate handlers see, and, once checked out, a
 * second device opened with a write handle, a paced DeviceWriter and, when the unit sends input
 * reports, a DeviceReader on a second handle whose reports go to deliver. refresh brings the
 * entries in line with a new scan, and checkIn stops a device's threads and frees its place. A
 * unit is locked for this program only at its first write, and stays locked until releaseWriting.
 */
#include "core/device/backend_device_list.h"

#include "core/device/device_writer.h"
#include "core/device/frames.h"

#include <algorithm>

namespace kavlo {

class BackendDevice final : public HidDevice {
public:
    using TakeLock = std::function<std::unique_ptr<DeviceLock>()>;

    // Without lengths from the backend the device takes default ReportLengths.
    BackendDevice(HidDeviceInfo info, std::optional<ReportLengths> lengths, std::shared_ptr<HidHandle> writeHandle,
                  bool open, TakeLock takeLock = {})
        : m_info(std::move(info)),
          m_lengths(lengths.value_or(ReportLengths{})),
          m_writeHandle(std::move(writeHandle)),
          m_open(open),
          m_takeLock(std::move(takeLock))
    {
    }

    // The reader's and writer's threads call back into this object, so they are stopped before it
    // goes.
    ~BackendDevice() override { stopThreads(); }

    BackendDevice(const BackendDevice&) = delete;
    BackendDevice& operator=(const BackendDevice&) = delete;

    std::uint16_t vendorId() const override { return m_info.vendorId; }
    std::uint16_t productId() const override { return m_info.productId; }
    std::string productName() const override { return m_info.productName; }
    std::string path() const override { return m_info.path; }
    std::string plugId() const override { return m_info.plugId; }
    int outputReportLength() const override { return m_lengths.output; }
    int inputReportLength() const override { return m_lengths.input; }
    bool isOpen() const override { return m_open; }

    bool writeFile(std::span<const std::uint8_t> report) override
    {
        // The size is checked before the lock, so a report of the wrong length never takes the
        // unit; the write itself is synchronous on the calling thread.
        return writable(report) && takeUnit() && m_writeHandle->write(report);
    }

    void writeReports(std::vector<std::vector<std::uint8_t>> reports, std::function<void(bool taken)> done) override
    {
        // A listed device, or one whose handles failed to open, has no writer and falls back to
        // the base behaviour.
        if (!m_writer) {
            HidDevice::writeReports(std::move(reports), std::move(done));
            return;
        }
        // An empty report would be a pause in a run: here it is one the device cannot take.
        const bool anyEmpty = std::ranges::any_of(reports, [](const auto& report) { return report.empty(); });
        std::vector<PacedReport> run;
        run.reserve(reports.size());
        for (auto& report : reports)
            run.push_back({{}, std::move(report)});
        // Empty reports still go into the run as pauses and the others are written, but done then
        // reports false.
        writePaced(std::move(run), [anyEmpty, done = std::move(done)](bool taken) { done(taken && !anyEmpty); });
    }

    // True only for a checked-out device whose handles opened.
    bool pacesWrites() const override { return m_writer != nullptr; }

    void writePaced(std::vector<PacedReport> run, std::function<void(bool taken)> done) override
    {
        // Taking the unit does not wait, so it stays on this thread; only the write may.
        if (!m_writer || !takeUnit()) {
            done(false);
            return;
        }
        // A report the frame layout cannot serve is left out; its pause is kept.
        bool allWritable = true;
        for (auto& item : run) {
            if (!item.report.empty() && !writable(item.report)) {
                item.report.clear();
                allWritable = false;
            }
        }
        // Reports cleared above still reach the writer as pauses; done gives false when any was
        // left out, even if the writer took all the rest.
        m_writer->write(std::move(run), [allWritable, done = std::move(done)](bool taken) { done(taken && allWritable); });
    }

    bool writing() const override { return m_writer && m_writer->busy(); }

    bool inUse() const override { return m_inUse; }
    // Dropping the lock lets another program take the unit; the next write asks for it again
    // through takeUnit.
    void releaseWriting() override { m_lock.reset(); }

    const HidDeviceInfo& info() const { return m_info; }
    const std::shared_ptr<HidHandle>& writeHandle() const { return m_writeHandle; }
    bool numbered() const { return m_lengths.numbered; }

    void setReader(std::shared_ptr<DeviceReader> reader) { m_reader = std::move(reader); }
    void setWriter(std::unique_ptr<DeviceWriter> writer) { m_writer = std::move(writer); }
    // Ends the threads of the device; a write the unit still holds is left to end on its own.
    void stopThreads()
    {
        if (m_reader)
            m_reader->stop();
        m_reader.reset();
        if (m_writer)
            m_writer->stop();
        m_writer.reset();
    }

private:
    bool writable(std::span<const std::uint8_t> report) const
    {
        // A report is writable only with a write handle and a size from kMinReportLength to
        // kMaxReportLength inclusive.
        return m_writeHandle && report.size() >= std::size_t{kMinReportLength} &&
               report.size() <= std::size_t{kMaxReportLength};
    }

    // Reading takes nothing from anyone; writing takes the unit for this program until it gives
    // it back.
    bool takeUnit()
    {
        if (!m_writeHandle)
            return false;
        // The lock is asked for only while none is held. A refusal leaves m_lock empty, so the
        // next write asks again; without a TakeLock the unit is never marked in use.
        if (!m_lock && m_takeLock) {
            m_lock = m_takeLock();
            m_inUse = !m_lock;
        }
        return !m_inUse;
    }

    HidDeviceInfo m_info;
    ReportLengths m_lengths;
    std::shared_ptr<HidHandle> m_writeHandle;
    bool m_open;
    TakeLock m_takeLock;
    std::unique_ptr<DeviceLock> m_lock;
    bool m_inUse = false;
    std::shared_ptr<DeviceReader> m_reader;
    std::unique_ptr<DeviceWriter> m_writer;
};

// One place per unit found; its index is the one enumerate gives and checkOutByIndex takes.
struct BackendDeviceList::Entry {
    // What enumerate offers; never opened.
    std::unique_ptr<BackendDevice> listed;
    // The object handed out for this place, if any; owned by m_checkedOut.
    BackendDevice* checkedOut = nullptr;
};

BackendDeviceList::BackendDeviceList(HidBackend& backend, int readTimeoutMs, DeviceReader::PostFunction post,
                                     Deliver deliver)
    : m_backend(backend), m_readTimeoutMs(readTimeoutMs), m_post(std::move(post)), m_deliver(std::move(deliver))
{
}

BackendDeviceList::~BackendDeviceList()
{
    // Threads are stopped before anything is freed, because the reader's handler and the lock
    // callback point back into this list.
    for (auto& device : m_checkedOut)
        device->stopThreads();
    m_checkedOut.clear();
    m_entries.clear();
}

// Compares as sets ordered by path, so the same units reported in another order count as no
// change.
bool BackendDeviceList::differsFrom(std::vector<HidDeviceInfo> found) const
{
    std::vector<HidDeviceInfo> known;
    known.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        known.push_back(entry.listed->info());
    const auto byPath = [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; };
    std::sort(found.begin(), found.end(), byPath);
    std::sort(known.begin(), known.end(), byPath);
    return found != known;
}

void BackendDeviceList::refresh(std::vector<HidDeviceInfo> found)
{
    // Units no longer found lose their entry, and later entries move down one index. A device
    // checked out from such an entry stays in m_checkedOut until checkIn.
    std::erase_if(m_entries, [&found](const Entry& entry) {
        return std::find(found.begin(), found.end(), entry.listed->info()) == found.end();
    });
    for (auto& info : found) {
        const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                       [&info](const Entry& entry) { return entry.listed->info() == info; });
        if (known)
            continue;
        auto lengths = m_backend.reportLengths(info.path);
        // New units are appended unopened, after the known ones, which keep their order.
        m_entries.push_back({std::make_unique<BackendDevice>(std::move(info), lengths, nullptr, false), nullptr});
    }
}

void BackendDeviceList::enumerate(const HidController::EnumerateHandler& handler)
{
    if (!handler)
        return;
    // The handler may check devices out; places do not move while it runs.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // A handler that gives false ends the walk early.
        if (!handler(*m_entries[i].listed, static_cast<int>(i)))
            break;
    }
}

HidDevice* BackendDeviceList::checkOutByIndex(int index)
{
    // An index out of range, or one already checked out, gives nullptr: each place has at most one
    // device handed out at a time.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.checkedOut)
        return nullptr;

    const HidDeviceInfo& info = entry.listed->info();
    const auto lengths = m_backend.reportLengths(info.path);
    auto writeHandle = m_backend.open(info.path);
    // A second handle serves the reader and is opened only when the first one opened. If either
    // fails, both are dropped and an unopened device is still handed out, holding the place until
    // checkIn.
    std::unique_ptr<HidHandle> openReadHandle = writeHandle ? m_backend.open(info.path) : nullptr;
    const bool open = writeHandle && openReadHandle;
    if (!open)
        writeHandle.reset();

    auto device = std::make_unique<BackendDevice>(info, lengths, std::move(writeHandle), open,
                                                  [this, path = info.path] { return m_backend.lock(path); });
    BackendDevice* const raw = device.get();
    if (open) {
        // The writer's write function holds its own share of the write handle.
        raw->setWriter(std::make_unique<DeviceWriter>(
            [handle = raw->writeHandle()](std::span<const std::uint8_t> report) { return handle->write(report); },
            m_post));
    }
    if (open && raw->inputReportLength() > 0) {
        const bool numbered = raw->numbered();
        const std::shared_ptr<HidHandle> readHandle = std::move(openReadHandle);
        // A wakeable handle waits with no timeout (-1), since interrupt can end the wait; any
        // other handle returns every m_readTimeoutMs so that a stop is noticed.
        const int timeoutMs = readHandle->wakeable() ? -1 : m_readTimeoutMs;
        auto read = [handle = readHandle, numbered, timeoutMs](std::span<std::uint8_t> buffer) {
            if (numbered)
                return handle->read(buffer, timeoutMs);
            // Unnumbered reports come without an ID byte; a zero stands in for it.
            const int count = handle->read(buffer.subspan(1), timeoutMs);
            // With an 8-byte buffer, the read fills bytes 1 to 7 and 7 comes back as 8, counting
            // the ID byte; zero and negative counts pass through unchanged.
            return count > 0 ? count + 1 : count;
        };
        auto handle = [this, raw](std::uint8_t reportId, std::span<const std::uint8_t> data) {
            m_deliver(*raw, reportId, data);
        };
        auto interrupt = [handle = readHandle] { handle->interrupt(); };
        auto reader = DeviceReader::create(raw->inputReportLength(), std::move(read), m_post, std::move(handle),
                                           std::move(interrupt));
        reader->start();
        raw->setReader(std::move(reader));
    }
    // The entry only points at the device; m_checkedOut owns it.
    entry.checkedOut = raw;
    m_checkedOut.push_back(std::move(device));
    return raw;
}

void BackendDeviceList::checkIn(HidDevice* device)
{
    const auto it = std::find_if(m_checkedOut.begin(), m_checkedOut.end(),
                                 [device](const auto& owned) { return owned.get() == device; });
    // A pointer not handed out here, or one already checked in, is ignored.
    if (it == m_checkedOut.end())
        return;
    (*it)->stopThreads();
    // The owning entry is searched for by pointer, because refresh may have moved it to another
    // index or removed it.
    for (auto& entry : m_entries) {
        if (entry.checkedOut == it->get())
            entry.checkedOut = nullptr;
    }
    // Erasing destroys the device; its destructor then finds no threads left to stop.
    m_checkedOut.erase(it);
}

} // namespace kavlo
