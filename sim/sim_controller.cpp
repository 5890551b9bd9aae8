/*
 * Runs a SystemHidController on a SimBus, which supplies its backend and, when asked, its watch.
 * It keeps the devices it has handed out and forwards device data only for those, counting the
 * rest as strays. With observeRuns each handed-out device is wrapped in Observed, which tells the
 * run hook of every write before passing it on, and checkIn and outer translate between a wrapper
 * and its inner device. runUntilIdle turns the caller's loop until the bus is idle and no
 * handed-out device is writing.
 */
#include "sim/sim_controller.h"

#include <algorithm>

namespace kavlo::sim {

// A device of the system's controller as handed out, that tells the run hook what it is handed
// before handing it on.
class SimController::Observed final : public HidDevice {
public:
    Observed(SimController& owner, HidDevice& inner) : m_owner(owner), m_inner(inner) {}

    HidDevice& inner() const { return m_inner; }

    std::uint16_t vendorId() const override { return m_inner.vendorId(); }
    std::uint16_t productId() const override { return m_inner.productId(); }
    std::string productName() const override { return m_inner.productName(); }
    int outputReportLength() const override { return m_inner.outputReportLength(); }
    int inputReportLength() const override { return m_inner.inputReportLength(); }
    bool writeFile(std::span<const std::uint8_t> report) override
    {
        // A single write is told as a run of one report with a default pacing entry.
        tell({{{}, {report.begin(), report.end()}}});
        return m_inner.writeFile(report);
    }
    void writeReports(std::vector<std::vector<std::uint8_t>> reports, WriteDone done) override
    {
        std::vector<PacedReport> run;
        // Copied before the reports are moved into the inner call.
        for (const auto& report : reports)
            run.push_back({{}, report});
        tell(run);
        m_inner.writeReports(std::move(reports), std::move(done));
    }
    bool pacesWrites() const override { return m_inner.pacesWrites(); }
    void writePaced(std::vector<PacedReport> run, WriteDone done) override
    {
        // Told before the run is moved on, on the writing caller's thread.
        tell(run);
        m_inner.writePaced(std::move(run), std::move(done));
    }
    bool writing() const override { return m_inner.writing(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    std::string path() const override { return m_inner.path(); }
    std::string plugId() const override { return m_inner.plugId(); }
    bool inUse() const override { return m_inner.inUse(); }
    void releaseWriting() override { m_inner.releaseWriting(); }

private:
    void tell(const std::vector<PacedReport>& run) const
    {
        if (m_owner.m_runHook)
            m_owner.m_runHook(*this, run);
    }

    SimController& m_owner;
    HidDevice& m_inner;
};

SimController::SimController(EventLoop& loop) : SimController(loop, Options{}) {}

SimController::SimController(EventLoop& loop, Options options) : m_options(options)
{
    // Set before the controller exists, so its first writes already see the setting.
    m_bus.setAnswersAtOnce(options.answersAtOnce);
    m_controller = std::make_unique<SystemHidController>(loop, m_bus.backend(),
                                                         options.watch ? m_bus.watch(loop) : nullptr,
                                                         options.controller);
    m_controller->setOnDeviceChange([this] { raiseDeviceChange(); });
    m_controller->setOnDeviceData([this](HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data) {
        // Data for a device that has no wrapper or is no longer checked out is only counted.
        if (HidDevice* handedOut = outer(device); handedOut && holds(handedOut))
            raiseDeviceData(*handedOut, reportId, data);
        else
            ++m_strays;
    });
}

SimController::~SimController()
{
    // The reader and writer threads end, and the units' locks go back, while the bus is still here.
    m_controller.reset();
}

void SimController::start()
{
    m_controller->start();
}

void SimController::enumerate(const EnumerateHandler& handler)
{
    m_controller->enumerate(handler);
}

HidDevice* SimController::checkOutByIndex(int index)
{
    // A null device passes straight through and is not tracked.
    HidDevice* device = m_controller->checkOutByIndex(index);
    if (!device || !m_options.observeRuns) {
        if (device)
            m_checkedOut.push_back(device);
        return device;
    }
    // The wrapper is what the caller gets and later checks in.
    m_observed.push_back(std::make_unique<Observed>(*this, *device));
    m_checkedOut.push_back(m_observed.back().get());
    return m_observed.back().get();
}

void SimController::checkIn(HidDevice* device)
{
    // Compared by address only: the pointer may name a device that is long gone.
    std::erase(m_checkedOut, device);
    // A wrapper found: its inner device is checked in and the wrapper destroyed; any other pointer
    // goes to the controller unchanged.
    const auto it = std::ranges::find_if(m_observed, [device](const auto& observed) { return observed.get() == device; });
    if (it == m_observed.end()) {
        m_controller->checkIn(device);
        return;
    }
    m_controller->checkIn(&(*it)->inner());
    m_observed.erase(it);
}

HidDevice* SimController::outer(HidDevice& inner) const
{
    if (!m_options.observeRuns)
        return &inner;
    // Null when the inner device has no wrapper, that is, it is not checked out through this
    // object.
    const auto it = std::ranges::find_if(m_observed, [&inner](const auto& observed) { return &observed->inner() == &inner; });
    return it == m_observed.end() ? nullptr : it->get();
}

HidDevice* SimController::deviceOf(const SimUnit& unit) const
{
    // Matched by node path, so null when the unit is unplugged or its device is not checked out.
    const std::string path = m_bus.pathOf(unit);
    if (path.empty())
        return nullptr;
    const auto it = std::ranges::find_if(m_checkedOut, [&path](const HidDevice* device) { return device->path() == path; });
    return it == m_checkedOut.end() ? nullptr : *it;
}

bool SimController::holds(const HidDevice* device) const
{
    return std::ranges::find(m_checkedOut, device) != m_checkedOut.end();
}

bool SimController::quiet() const
{
    return m_bus.idle()
           && std::ranges::none_of(m_checkedOut, [](const HidDevice* device) { return device->writing(); });
}

bool SimController::runUntilIdle(const std::function<void()>& turnLoop, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The deadline is checked only when not quiet, so a quiet run always returns true.
        turnLoop();
        // What a reader had read before it came back for more is posted by then: one more turn
        // of the loop hands it over, and what that sets off shows on the bus.
        if (quiet()) {
            // A second quiet check after one more turn; if it fails, the loop starts over.
            turnLoop();
            if (quiet())
                return true;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Waits at most 2 ms for bus activity, so loop work that does not touch the bus is still
        // turned soon.
        m_bus.waitForActivity(std::chrono::milliseconds(2));
    }
}

} // namespace kavlo::sim
