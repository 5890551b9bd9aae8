#pragma once

#include "core/device/hid_controller.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kavlo::test {

// A HID device that keeps every report written to it.
class FakeHidDevice final : public HidDevice {
public:
    FakeHidDevice(std::uint16_t vendor, std::uint16_t product, std::string name, int outputLength = 65,
                  int inputLength = 65)
        : m_vendor(vendor), m_product(product), m_name(std::move(name)), m_outputLength(outputLength),
          m_inputLength(inputLength)
    {
    }

    std::uint16_t vendorId() const override { return m_vendor; }
    std::uint16_t productId() const override { return m_product; }
    std::string productName() const override { return m_name; }
    int outputReportLength() const override { return m_outputLength; }
    int inputReportLength() const override { return m_inputLength; }
    bool writeFile(std::span<const std::uint8_t> report) override
    {
        writes.emplace_back(report.begin(), report.end());
        return acceptWrites;
    }
    bool isOpen() const override { return open; }

    std::vector<std::vector<std::uint8_t>> writes;
    bool acceptWrites = true;
    bool open = true;            // false: present, but this user may not open it
    bool refuseCheckOut = false; // the controller cannot reserve it

private:
    std::uint16_t m_vendor;
    std::uint16_t m_product;
    std::string m_name;
    int m_outputLength;
    int m_inputLength;
};

// A controller whose devices the test plugs and unplugs; events are raised only when the test
// asks, synchronously.
class FakeHidController final : public HidController {
public:
    void start() override { ++startCount; }
    void enumerate(const EnumerateHandler& handler) override;
    HidDevice* checkOutByIndex(int index) override;
    void checkIn(HidDevice* device) override;

    // Adds a device at the end of the list; the returned device lives until unplugged.
    FakeHidDevice& plug(std::uint16_t vendor, std::uint16_t product, std::string name);
    void unplug(int index);
    // The device-change event, as after a plug or unplug.
    void raiseChange() { raiseDeviceChange(); }
    // One input report of device: reportId and the bytes after it.
    void deliver(HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> data)
    {
        raiseDeviceData(device, reportId, data);
    }

    bool isCheckedOut(const HidDevice* device) const;

    int startCount = 0;

private:
    struct Slot {
        std::unique_ptr<FakeHidDevice> device;
        bool checkedOut = false;
    };
    std::vector<Slot> m_slots;
};

} // namespace kavlo::test
