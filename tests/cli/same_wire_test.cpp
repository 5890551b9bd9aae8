// The window's Apply/Save and the command line's `apply` put the same reports on the wire for
// the same settings: the window applies on one unit, its backup is applied to a second unit that
// started where the first did, and the write reports of both are compared byte for byte.
#include "cli/command_runner.h"
#include "gui/ui/main_window/unit_wire.h"

#include <QTime>

#include <fstream>

namespace kavlo::test {
namespace {

// A unit an installer had set up before: every Wi-Fi value away from the factory's and away from
// what the window is about to apply, so a value taken from the wrong place shows.
void setUpEarlier(sim::SimUnit& unit)
{
    const std::pair<std::uint8_t, std::string> values[] = {
        {ParamDeviceMode, bytes({0})},
        {ParamConnectionType, bytes({1})},
        {ParamWifiName, "HomeNet"},
        {ParamWifiPassword, "secret-word"},
        {ParamSlaveNumber, bytes({30})},
        {ParamSlaveIpMode, bytes({0})},
        {ParamSlaveAddress, bytes({192, 168, 1, 50})},
        {ParamMasterAddress, bytes({192, 168, 1, 20})},
        {ParamWifiChannel, bytes({11})},
        {ParamWifiSecurity, bytes({'3'})},
        {ParamGatewayAddress, bytes({192, 168, 1, 1})},
        {ParamHumidityThreshold, bytes({60})},
        {ParamVoltageThreshold, bytes({30})},
        {ParamNightTimer, bytes({0x00, 0x70, 0x80})},
    };
    for (const auto& [code, value] : values)
        unit.setValue(code, value);
}

// Every Fan control away from what setUpEarlier leaves.
void fillFanTab(MainWindow& form)
{
    const WindowControls ui(&form);
    ui.CheckBox_Available_OFF_device->setChecked(false);
    ui.RadioButton_Exhaust->setChecked(true);
    ui.CheckBox_Humidity_sensor->setChecked(false);
    ui.CheckBox_External_sensor2->setChecked(false);
    ui.TrackBar_Humidity_sensor->setValue(9);
    ui.TrackBar_External_sensor2->setValue(17);
    ui.JvTimeEdit_Timer_after_reacting_any_sensor->setTime(QTime(1, 30));
    ui.JvTimeEdit_Timer_night_mode->setTime(QTime(23, 59));
    ui.JvTimeEdit_Timer_party_mode->setTime(QTime(0, 5));
    ui.RadioButton_Supply_Exhaust_DUO->setChecked(true);
}

// The write reports a unit received, every byte in hex, one report a line; a run of zeros that
// ends the report is counted rather than spelt out. Read requests are left out, since the command
// line reads the unit before and after its apply.
std::vector<std::string> writes(const sim::SimUnit& unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::vector<std::string> lines;
    for (const auto& report : unit.received()) {
        if (report.size() < 2 || report[1] == ParamReadRequest)
            continue;
        std::size_t end = report.size();
        while (end > 0 && report[end - 1] == 0)
            --end;
        std::string line;
        for (std::size_t i = 0; i < end; ++i)
            line += {kHex[report[i] >> 4], kHex[report[i] & 0xF], ' '};
        lines.push_back(line + "+ " + std::to_string(report.size() - end) + " zeros");
    }
    return lines;
}

TEST(SameWire, WindowAndApplySendIdenticalReports)
{
    struct Mode {
        const char* label;
        bool master;
        bool withRouter;
    };
    const Mode modes[] = {
        {"master, router", true, true},
        {"master, no router", true, false},
        {"slave, router", false, true},
        {"slave, no router", false, false},
    };
    for (const sim::Model model : {sim::Model::Calyx, sim::Model::CalyxDuo}) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(model == sim::Model::Calyx ? "Calyx, " : "Calyx DUO, ") + mode.label);
            UnitHarness window(model);
            setUpEarlier(window.unit);
            window.readUnit();
            chooseMode(*window.form, mode.master, mode.withRouter);
            fillWifiTab(*window.form);
            fillFanTab(*window.form);
            window.unit.clearReceived();
            control<QPushButton>(&*window.form, "Button_Apply_Save_Wi_Fi")->click();
            ASSERT_TRUE(window.settle());
            control<QPushButton>(&*window.form, "Button_Apply_Save_Fan")->click();
            ASSERT_TRUE(window.settle());
            ASSERT_TRUE(window.notifier.messages.isEmpty()) << window.notifier.messages.join('\n').toStdString();
            const auto fromWindow = writes(window.unit);
            ASSERT_EQ(fromWindow.size(), 15u + 13u);

            // One program at a time drives a unit: the window lets go of it before the command takes it.
            window.form->session().deselect();
            cli::CommandRunner commands;
            commands.plugged = {&window.unit};
            const cli::Outcome backup = commands.run({"backup", commands.path("unit.json")});
            ASSERT_EQ(backup.status, cli::kExitOk) << backup.err;

            sim::SimUnit other(model, 2);
            setUpEarlier(other);
            commands.plugged = {&other};
            const cli::Outcome applied = commands.run({"apply", commands.path("unit.json")});
            ASSERT_EQ(applied.status, cli::kExitOk) << applied.err;
            EXPECT_EQ(writes(other), fromWindow);
        }
    }
}

} // namespace
} // namespace kavlo::test
