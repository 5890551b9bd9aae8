#pragma once

#include "core/device/param_codes.h"
#include "support/sim_harness.h"
#include "support/window_controls.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace kavlo {

// The record field by field, texts and addresses in hex, for readable failures.
inline void PrintTo(const SettingsRecord& r, std::ostream* os)
{
    auto hex = [](const std::string& text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            out += {kHex[byte >> 4], kHex[byte & 0xF], ' '};
        }
        return "[" + out + "]";
    };
    *os << "{name " << hex(r.WifiName) << " password " << hex(r.WifiPassword) << " slave " << hex(r.SlaveAddress)
        << " master " << hex(r.MasterAddress) << " gateway " << hex(r.GatewayAddress);
    const std::pair<const char*, int> bytesOf[] = {
        {"mode", r.DeviceMode},           {"ip mode", r.SlaveIpMode},          {"slave", r.SlaveNumber},
        {"connection", r.ConnectionType}, {"channel", r.WifiChannel},          {"security", r.WifiSecurity},
        {"allow off", r.AllowOff},        {"direction", r.FanDirection},       {"scenario", r.HumidityScenario},
        {"humidity", r.HumiditySensorOn}, {"relay", r.RelaySensorOn},          {"voltage", r.VoltageSensorOn},
        {"humidity %", r.HumidityThreshold}, {"voltage %", r.VoltageThreshold}, {"wifi link", r.WifiLinkState},
        {"master link", r.MasterLinkState},
    };
    for (const auto& [name, value] : bytesOf)
        *os << ", " << name << " " << value;
    *os << "}";
}

} // namespace kavlo

namespace kavlo::test {

// One frame a unit received, decoded back into code and payload, or a pause the window took
// between two writes (code 0, "pause N"), so that a whole exchange compares as one list.
struct Step {
    std::uint8_t code = 0;
    std::string payload;
    bool operator==(const Step&) const = default;
};

inline void PrintTo(const Step& step, std::ostream* os)
{
    if (step.code == 0) {
        *os << step.payload;
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    *os << "code " << int(step.code) << " [";
    for (std::size_t i = 0; i < step.payload.size(); ++i) {
        const auto byte = static_cast<unsigned char>(step.payload[i]);
        *os << (i ? " " : "") << kHex[byte >> 4] << kHex[byte & 0xF];
    }
    *os << "]";
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

inline Step frame(std::uint8_t code, std::string payload)
{
    return {code, std::move(payload)};
}

inline Step byteFrame(std::uint8_t code, int value)
{
    return {code, bytes({value})};
}

inline Step readRequest(std::uint8_t code)
{
    return byteFrame(ParamReadRequest, code);
}

inline Step pauseStep(int ms)
{
    return {0, "pause " + std::to_string(ms)};
}

// What one simulated unit received since the last reset, taken from its own record of output
// reports, each checked against the frame layout. As each report is handed to the unit's writer,
// the wire notes how many pauses were handed over before it, which puts the pauses in their places.
class UnitWire {
public:
    UnitWire(SimHarness& harness, sim::SimUnit& unit) : m_harness(harness), m_unit(unit)
    {
        harness.onReportHanded = [this](const HidDevice& device, const std::vector<std::uint8_t>&) {
            if (device.path() == m_harness.controller.bus().pathOf(m_unit))
                m_pausesBefore.push_back(m_harness.clock.pauses.size());
            else
                ++m_elsewhere;
        };
        harness.controller.setTraceHook([this](int, std::span<const std::uint8_t> report) {
            if (m_beforeUnit)
                m_beforeUnit(decode({report.begin(), report.end()}));
        });
    }
    // Called with each frame as it reaches the unit, before the unit acts on it, on the thread
    // that writes it.
    void beforeUnitTakes(std::function<void(const Step&)> hook) { m_beforeUnit = std::move(hook); }
    ~UnitWire()
    {
        m_harness.controller.setTraceHook({});
        m_harness.onReportHanded = nullptr;
    }
    UnitWire(const UnitWire&) = delete;
    UnitWire& operator=(const UnitWire&) = delete;

    void reset()
    {
        m_unit.clearReceived();
        m_harness.clock.pauses.clear();
        m_pausesBefore.clear();
        m_elsewhere = 0;
    }

    // Lets the program write on up to the point where it waits for an answer: the loop turns with
    // the units' answers held on the bus until every report handed over has been written and
    // told of.
    void waitForWrites() const
    {
        sim::SimBus& bus = m_harness.controller.bus();
        bus.holdAnswers(true);
        EXPECT_TRUE(m_harness.settle());
        bus.holdAnswers(false);
    }

    std::vector<Step> frames() const
    {
        waitForWrites();
        std::vector<Step> steps;
        for (const auto& report : m_unit.received())
            steps.push_back(decode(report));
        return steps;
    }

    std::vector<Step> steps() const
    {
        waitForWrites();
        const auto& pauses = m_harness.clock.pauses;
        const auto& received = m_unit.received();
        EXPECT_EQ(m_elsewhere, 0u) << "another unit was written to";
        EXPECT_EQ(m_pausesBefore.size(), received.size()) << "a report did not reach the unit";
        std::vector<Step> steps;
        std::size_t pause = 0;
        auto takePausesUpTo = [&](std::size_t count) {
            for (; pause < count && pause < pauses.size(); ++pause)
                steps.push_back(pauseStep(static_cast<int>(pauses[pause].count())));
        };
        for (std::size_t i = 0; i < received.size() && i < m_pausesBefore.size(); ++i) {
            takePausesUpTo(m_pausesBefore[i]);
            steps.push_back(decode(received[i]));
        }
        takePausesUpTo(pauses.size());
        return steps;
    }

private:
    Step decode(const std::vector<std::uint8_t>& report) const
    {
        const auto length = static_cast<std::size_t>(m_unit.outputReportLength());
        if (report.size() != length || length < 3) {
            ADD_FAILURE() << "report of " << report.size() << " bytes, the unit takes " << length;
            return {};
        }
        const std::size_t n = report[2];
        EXPECT_EQ(report[0], 1) << "report ID";
        if (n > length - 3) {
            ADD_FAILURE() << "length byte " << n << " beyond the capacity";
            return {};
        }
        for (std::size_t i = 3 + n; i < length; ++i)
            if (report[i] != 0) {
                ADD_FAILURE() << "non-zero byte " << i << " after the payload";
                break;
            }
        return {report[1], std::string(report.begin() + 3, report.begin() + static_cast<std::ptrdiff_t>(3 + n))};
    }

    SimHarness& m_harness;
    sim::SimUnit& m_unit;
    std::vector<std::size_t> m_pausesBefore;
    std::size_t m_elsewhere = 0;
    std::function<void(const Step&)> m_beforeUnit;
};

// One unit plugged and selected. The once-a-second poll is held so that only the action under
// test reaches the unit; the poll's own tests call its handler directly.
struct UnitHarness : SimHarness {
    explicit UnitHarness(sim::Model model = sim::Model::Calyx, int languageIndex = kEnglish)
        : SimHarness(languageIndex), unit(plug(model)), wire(*this, unit)
    {
        EXPECT_TRUE(settle());
        EXPECT_NE(form->session().selectedDevice(), nullptr);
        wire.reset();
    }

    // "Receive current parameters" to the end of the chain, then a clean wire.
    void readUnit()
    {
        control<QPushButton>(&*form, "Button_Get_current_parameters")->click();
        EXPECT_TRUE(settle());
        wire.reset();
    }

    sim::SimUnit& unit;
    UnitWire wire;
};

// The role and the connection, picked as the user picks them.
inline void chooseMode(MainWindow& form, bool master, bool withRouter)
{
    (master ? control<QRadioButton>(&form, "RadioButton_master") : control<QRadioButton>(&form, "RadioButton_slave"))->setChecked(true);
    (withRouter ? control<QRadioButton>(&form, "RadioButton_with_router") : control<QRadioButton>(&form, "RadioButton_without_router"))->setChecked(true);
}

// Every Wi-Fi control away from its start value, so that a value taken from the wrong place shows.
inline void fillWifiTab(MainWindow& form)
{
    const WindowControls ui(&form);
    ui.ComboBox_Wi_Fi_name->setEditText(QStringLiteral("Attic"));
    ui.Edit_Password->setText(QStringLiteral("pass1234"));
    ui.ComboBox_Wi_Fi_channel->setCurrentIndex(4);  // "5"
    ui.ComboBox_Security_WI_FI->setCurrentIndex(1); // WPA_PSK
    ui.ComboBox_Number_Slave->setCurrentIndex(6);   // "7"
    ui.ComboBox_IP_Slave->setCurrentIndex(1);       // Static
    ui.JvIPAddress_IP_Master->setText(QStringLiteral("10.0.0.2"));
    ui.JvIPAddress_IP_Slave->setText(QStringLiteral("10.0.0.3"));
    ui.JvGateway->setText(QStringLiteral("10.0.0.1"));
}

} // namespace kavlo::test
