#pragma once

#include "core/device/hid_controller.h"
#include "core/device/param_codes.h"
#include "core/device/unit_model.h"
#include "support/virtual_clock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::test {

class FakeBus;

// One output report as a unit took it in: when, its code and the payload its length byte covers.
struct Received {
    VirtualClock::Ms at;
    std::uint8_t code;
    std::string payload;
    bool operator==(const Received&) const = default;
};

inline void PrintTo(const Received& r, std::ostream* os)
{
    *os << "{at " << r.at << ", code " << int{r.code} << ", payload";
    for (const char c : r.payload)
        *os << ' ' << int{static_cast<unsigned char>(c)};
    *os << '}';
}

// A unit on a bus of its own: it keeps every report written to it and answers each read request
// on the virtual clock, as late, as often or as rarely as a test wants.
class FakeUnit final : public HidDevice {
public:
    static constexpr int kReportLength = 65;

    FakeUnit(FakeBus& bus, VirtualClock& clock, std::string path, std::string plugId, std::string name,
             std::uint16_t vendor, std::uint16_t product)
        : m_bus(bus), m_clock(clock), m_path(std::move(path)), m_plugId(std::move(plugId)), m_name(std::move(name)),
          m_vendor(vendor), m_product(product)
    {
    }

    std::uint16_t vendorId() const override { return m_vendor; }
    std::uint16_t productId() const override { return m_product; }
    std::string productName() const override { return m_name; }
    int outputReportLength() const override { return kReportLength; }
    int inputReportLength() const override { return kReportLength; }
    std::string path() const override { return m_path; }
    std::string plugId() const override { return m_plugId; }
    inline bool writeFile(std::span<const std::uint8_t> report) override;
    // With a write time, the unit's writer holds each hand-over that long on the clock, as a
    // unit that is slow to take reports, or stalls, holds a writer thread.
    void writeReports(std::vector<std::vector<std::uint8_t>> reports, std::function<void(bool taken)> done) override
    {
        if (writeTime <= 0) {
            HidDevice::writeReports(std::move(reports), std::move(done));
            return;
        }
        ++underWay;
        mostUnderWay = std::max(mostUnderWay, underWay);
        m_clock.callAfter(std::chrono::milliseconds(writeTime), [this, reports = std::move(reports),
                                                                 done = std::move(done)] {
            --underWay;
            bool taken = true;
            for (const auto& report : reports)
                taken = writeFile(report) && taken;
            done(taken);
        });
    }
    bool pacesWrites() const override { return paces; }
    // A writer that keeps a run's pauses, as the program's own does: each report goes in after its
    // pause and the write time, and done comes doneLag after the last, as the news that a run is
    // written crosses to the loop's thread.
    void writePaced(std::vector<PacedReport> run, WriteDone done) override
    {
        ++handOvers;
        ++underWay;
        mostUnderWay = std::max(mostUnderWay, underWay);
        const auto taken = std::make_shared<bool>(true);
        VirtualClock::Ms at = 0;
        for (auto& item : run) {
            at += item.pauseBefore.count();
            if (item.report.empty())
                continue;
            at += writeTime;
            m_clock.callAfter(std::chrono::milliseconds(at), [this, taken, report = std::move(item.report)] {
                *taken = writeFile(report) && *taken;
            });
        }
        m_clock.callAfter(std::chrono::milliseconds(at + doneLag), [this, taken, done = std::move(done)] {
            --underWay;
            done(*taken);
        });
    }
    bool writing() const override { return underWay > 0; }
    bool inUse() const override { return refusedInUse; }
    void releaseWriting() override { held = false; }

    // How the unit answers a read request.
    VirtualClock::Ms answerDelay = 2;
    int answerCopies = 1;              // 2: every answer comes twice
    std::set<std::uint8_t> silentOn;   // requests that get no answer at all
    std::map<std::uint8_t, std::string> values; // payload of each code's answer; one zero byte if absent

    std::vector<Received> received;
    bool present = true;
    bool checkedOut = false;
    bool heldElsewhere = false; // another program drives the unit
    bool held = false;          // the program took it by writing, and has not given it back
    bool refusedInUse = false;
    int checkOuts = 0; // how often the program took a handle on it
    VirtualClock::Ms writeTime = 0;
    bool paces = false;          // the writer keeps the pauses of a run (writePaced)
    VirtualClock::Ms doneLag = 0; // ... and tells of a written run that much later
    int handOvers = 0;           // runs handed to it
    int underWay = 0;     // hand-overs the writer holds now
    int mostUnderWay = 0; // ... and at most at once

    // The codes asked for by read requests, in order.
    std::vector<int> requests() const
    {
        std::vector<int> codes;
        for (const Received& r : received)
            if (r.code == ParamReadRequest && r.payload.size() == 1)
                codes.push_back(static_cast<unsigned char>(r.payload[0]));
        return codes;
    }
    // When each read request for code went out.
    std::vector<VirtualClock::Ms> requestTimes(std::uint8_t code) const
    {
        std::vector<VirtualClock::Ms> times;
        for (const Received& r : received)
            if (r.code == ParamReadRequest && r.payload == std::string(1, static_cast<char>(code)))
                times.push_back(r.at);
        return times;
    }
    std::vector<Received> receivedFrom(VirtualClock::Ms t) const
    {
        std::vector<Received> later;
        std::ranges::copy_if(received, std::back_inserter(later), [t](const Received& r) { return r.at >= t; });
        return later;
    }

    // An input report as the controller hands it over (after the report-ID byte): code, length,
    // payload, zero fill.
    static std::vector<std::uint8_t> report(std::uint8_t code, std::string_view payload)
    {
        std::vector<std::uint8_t> data(kReportLength - 1, 0);
        data[0] = code;
        data[1] = static_cast<std::uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), data.begin() + 2);
        return data;
    }
    // One line of the Wi-Fi module's scan, as pass-through brings it.
    static std::vector<std::uint8_t> scanLine(std::string_view network)
    {
        return report(ParamAtPassThrough, "+CWLAP:(3,\"" + std::string(network) + "\",-61,\"aa:bb:cc:dd:ee:ff\",6)");
    }

    // The unit sends a report of its own accord.
    inline void send(const std::vector<std::uint8_t>& data);
    void answer(std::uint8_t code)
    {
        const auto value = values.find(code);
        send(report(code, value != values.end() ? value->second : std::string(1, '\0')));
    }

private:
    FakeBus& m_bus;
    VirtualClock& m_clock;
    std::string m_path;
    std::string m_plugId;
    std::string m_name;
    std::uint16_t m_vendor;
    std::uint16_t m_product;
};

// The devices on the computer: units and whatever else a test plugs in. Plugging and pulling
// raise the device-change event at once, as the program's controller does from its event loop.
// Every plug has a number of its own, as the kernel numbers the HID devices it makes.
class FakeBus final : public HidController {
public:
    explicit FakeBus(VirtualClock& clock) : m_clock(clock) {}

    FakeUnit& plug(std::string path, std::string name = std::string(modelName(UnitModel::Calyx)),
                   std::uint16_t vendor = kUnitVendorId, std::uint16_t product = kUnitProductId)
    {
        m_all.push_back(std::make_unique<FakeUnit>(*this, m_clock, std::move(path), std::to_string(++m_plugs),
                                                   std::move(name), vendor, product));
        m_present.push_back(m_all.back().get());
        raiseDeviceChange();
        return *m_all.back();
    }
    // Pulls the unit and plugs another of the same model on its node before the program looks
    // again, as when both happen within one settling of the device events.
    FakeUnit& swap(FakeUnit& pulled)
    {
        pulled.present = false;
        const auto place = std::ranges::find(m_present, &pulled);
        m_all.push_back(std::make_unique<FakeUnit>(*this, m_clock, pulled.path(), std::to_string(++m_plugs),
                                                   pulled.productName(), pulled.vendorId(), pulled.productId()));
        *place = m_all.back().get();
        raiseDeviceChange();
        return *m_all.back();
    }
    // The unit stays readable for the test after it is gone.
    void pull(FakeUnit& unit)
    {
        unit.present = false;
        std::erase(m_present, &unit);
        raiseDeviceChange();
    }

    void start() override {}
    void enumerate(const EnumerateHandler& handler) override
    {
        for (std::size_t i = 0; i < m_present.size(); ++i)
            if (!handler(*m_present[i], static_cast<int>(i)))
                return;
    }
    HidDevice* checkOutByIndex(int index) override
    {
        if (index < 0 || index >= static_cast<int>(m_present.size()) || m_present[index]->checkedOut)
            return nullptr;
        m_present[index]->checkedOut = true;
        ++m_present[index]->checkOuts;
        return m_present[index];
    }
    void checkIn(HidDevice* device) override
    {
        for (const auto& unit : m_all)
            if (unit.get() == device)
                unit->checkedOut = false;
    }

    // A report reaches the program only from a unit that is there and checked out.
    void deliver(FakeUnit& unit, std::span<const std::uint8_t> data)
    {
        if (unit.present && unit.checkedOut)
            raiseDeviceData(unit, 1, data);
    }

private:
    VirtualClock& m_clock;
    std::vector<std::unique_ptr<FakeUnit>> m_all;
    std::vector<FakeUnit*> m_present;
    int m_plugs = 0;
};

bool FakeUnit::writeFile(std::span<const std::uint8_t> report)
{
    if (!present || report.size() < 3)
        return false;
    refusedInUse = heldElsewhere;
    if (refusedInUse)
        return false;
    held = true;
    const std::uint8_t code = report[1];
    const std::size_t length = std::min<std::size_t>(report[2], report.size() - 3);
    received.push_back({m_clock.now(), code, std::string(report.begin() + 3, report.begin() + 3 + length)});
    if (code == ParamReadRequest && length == 1) {
        const std::uint8_t asked = report[3];
        if (silentOn.contains(asked))
            return true;
        for (int copy = 0; copy < answerCopies; ++copy)
            m_clock.callAfter(std::chrono::milliseconds(answerDelay), [this, asked] { answer(asked); });
    }
    return true;
}

void FakeUnit::send(const std::vector<std::uint8_t>& data)
{
    m_bus.deliver(*this, data);
}

} // namespace kavlo::test
