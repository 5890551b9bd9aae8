#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kavlo {

// One report of a run handed over in one go, and the pause the unit needs before it. An empty
// report is a pause alone, as at the end of a run.
struct PacedReport {
    std::chrono::milliseconds pauseBefore{0};
    std::vector<std::uint8_t> report;
};

// One HID device as the controller hands it out. Every call happens on the user-interface thread.
class HidDevice {
public:
    // Whether the device took every report handed over.
    using WriteDone = std::function<void(bool taken)>;

    virtual ~HidDevice() = default;

    virtual std::uint16_t vendorId() const = 0;
    virtual std::uint16_t productId() const = 0;
    // The HID product string in UTF-8; empty when the device would not give it.
    virtual std::string productName() const = 0;
    // Lengths of one report, report-ID byte included; 0 when the device's descriptor gives none.
    virtual int outputReportLength() const = 0;
    virtual int inputReportLength() const = 0;
    // Writes one whole output report; false when the device refused it or is gone. Holds the
    // caller until the device has the report; never while writeReports() has writes under way.
    virtual bool writeFile(std::span<const std::uint8_t> report) = 0;
    // Writes reports one after another, each as writeFile() does, then tells done whether the
    // device took every one. A device with a writer of its own returns at once and runs done
    // later, on the user-interface thread, unless it is checked in first; any other runs done
    // before this returns.
    virtual void writeReports(std::vector<std::vector<std::uint8_t>> reports, WriteDone done)
    {
        bool taken = true;
        for (const auto& report : reports)
            taken = writeFile(report) && taken;
        done(taken);
    }
    // True for a device whose writer keeps the pauses between reports itself. A run of writes and
    // pauses then costs the user-interface thread one hand-over and one answer, not one of each
    // per report and per pause.
    virtual bool pacesWrites() const { return false; }
    // Writes a run as writeReports() does, each report after its pause, and tells done once. Only
    // for a device that pacesWrites(): any other has no thread to keep the pauses on, and refuses.
    virtual void writePaced(std::vector<PacedReport> /*run*/, WriteDone done) { done(false); }
    // True while reports handed to writeReports() or writePaced() have not all been written.
    virtual bool writing() const { return false; }
    // False for a device that is present but could not be opened (no permission, busy): it is
    // listed, reads nothing and every write returns false.
    virtual bool isOpen() const { return true; }
    // What tells this device from every other one on the bus while it stays plugged in: the
    // device node where the system has one.
    virtual std::string path() const { return "device@" + std::to_string(reinterpret_cast<std::uintptr_t>(this)); }
    // The kernel hands a freed node to the next device plugged in, so the node alone cannot tell a
    // unit just pulled from the one plugged after it. This tells one plug from every other on the
    // same node (Linux numbers each HID device it ever made); empty where the system gives none.
    virtual std::string plugId() const { return {}; }
    // True when the last write was refused because another program drives the unit: the first
    // write takes the device for this program, whatever user runs the other one.
    virtual bool inUse() const { return false; }
    // Gives the device back to other programs; the next write takes it again.
    virtual void releaseWriting() {}
};

// The set of HID devices on the computer. Implementations deliver every event on the
// user-interface thread, one at a time.
class HidController {
public:
    using DeviceChangeHandler = std::function<void()>;
    using EnumerateHandler = std::function<bool(HidDevice& device, int index)>;
    // data starts after the report-ID byte; it is valid only during the call.
    using DeviceDataHandler =
        std::function<void(HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data)>;

    virtual ~HidController() = default;

    void setOnDeviceChange(DeviceChangeHandler handler) { m_onDeviceChange = std::move(handler); }
    void setOnDeviceData(DeviceDataHandler handler) { m_onDeviceData = std::move(handler); }

    // Starts watching; the first device-change event follows once the event loop runs.
    virtual void start() = 0;
    // Offers each present device in list order until the handler returns false.
    virtual void enumerate(const EnumerateHandler& handler) = 0;
    // Reserves the device at index and starts its reader; nullptr when out of range or taken.
    virtual HidDevice* checkOutByIndex(int index) = 0;
    // Stops the device's reader and gives it back. No report of it is delivered afterwards.
    virtual void checkIn(HidDevice* device) = 0;

protected:
    void raiseDeviceChange()
    {
        if (m_onDeviceChange)
            m_onDeviceChange();
    }
    void raiseDeviceData(HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data)
    {
        if (m_onDeviceData)
            m_onDeviceData(device, reportId, data);
    }

private:
    DeviceChangeHandler m_onDeviceChange;
    DeviceDataHandler m_onDeviceData;
};

} // namespace kavlo
