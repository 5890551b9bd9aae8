// Units plugged and pulled again and again while the window talks to them.
#include "support/sim_harness.h"
#include "support/window_controls.h"
#include "unit_traffic.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace kavlo::test {
namespace {

struct StormUnit {
    sim::SimUnit* unit = nullptr;
    std::size_t receivedAtPull = 0; // what it had heard when it was last pulled
};

TEST(PlugStorm, NothingReachesOrComesFromAPulledUnit)
{
    SimHarness h;
    std::array<StormUnit, 3> units{};
    const sim::Model models[] = {sim::Model::Calyx, sim::Model::CalyxDuo, sim::Model::Calyx};
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i].unit = &h.plug(models[i]);
    ASSERT_TRUE(h.settle());

    const auto pluggedDevice = [&h, &units](const HidDevice* device) {
        for (const StormUnit& u : units)
            if (h.controller.isPlugged(*u.unit) && h.controller.deviceOf(*u.unit) == device)
                return true;
        return false;
    };
    // The window's own connection, with a look at every report before the dispatcher gets it. A
    // report the reader had in hand when its unit was pulled still comes, as with a real unit,
    // but never once the window has given the device back.
    int fromPulled = 0;
    int delivered = 0;
    h.controller.setOnDeviceData(
        [&](HidDevice& device, std::uint8_t /*reportId*/, std::span<const std::uint8_t> data) {
            ++delivered;
            if (!h.controller.holds(&device))
                ++fromPulled;
            h.form->session().deviceData(device, data);
        });

    std::mt19937 random(20240611);
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    for (int round = 0; round < 1000; ++round) {
        StormUnit& u = units[std::uniform_int_distribution<std::size_t>(0, units.size() - 1)(random)];
        if (h.controller.isPlugged(*u.unit)) {
            h.controller.unplug(*u.unit);
            u.receivedAtPull = u.unit->received().size();
        } else {
            h.controller.plug(*u.unit);
        }

        // A read chain, a search and the status poll are under way at every pull.
        if (chance(60))
            control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        if (chance(30))
            control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
        if (chance(30))
            h.form->session().searchRepeatTick();
        if (chance(20))
            h.form->session().searchFinishTick();
        if (chance(50))
            h.form->session().pollTick();
        // Some answers get through before the next change, some do not: the loop turns as the
        // reader and writer threads bring news.
        for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n) {
            if (!h.controller.quiet())
                h.controller.bus().waitForActivity(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
        if (chance(50))
            QCoreApplication::processEvents();

        for (const StormUnit& other : units) {
            if (!h.controller.isPlugged(*other.unit)) {
                ASSERT_EQ(other.unit->received().size(), other.receivedAtPull) << "round " << round;
            }
        }
        ASSERT_EQ(fromPulled, 0) << "round " << round;
        ASSERT_EQ(h.controller.strayReports(), 0) << "round " << round;
    }
    ASSERT_TRUE(h.settle());
    // Once the last change is handled the window holds only a unit that is there.
    EXPECT_TRUE(h.form->session().selectedDevice() == nullptr || pluggedDevice(h.form->session().selectedDevice()));
    EXPECT_GT(delivered, 1000) << "the storm should carry real traffic";
    // A click while no unit is selected is told so; nothing else is ever said.
    for (const QString& message : h.notifier.messages)
        ASSERT_TRUE(message == h.form->textOf(550) || message == h.form->textOf(kMessageNoUnit)) << message.toStdString();

    for (const StormUnit& u : units)
        h.controller.unplug(*u.unit);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.form->session().selectedDevice(), nullptr);
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->count(), 0);
}

TEST(PlugStorm, AUnitPluggedBackAfterTheStormReadsNormally)
{
    SimHarness h;
    sim::SimUnit& unit = h.plug();
    ASSERT_TRUE(h.settle());
    for (int i = 0; i < 50; ++i) {
        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        QCoreApplication::processEvents();
        h.controller.unplug(unit);
        h.controller.plug(unit);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(h.settle());
    ASSERT_NE(h.form->session().selectedDevice(), nullptr);
    unit.clearReceived();
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(readRequests(unit), readChain());
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QString::fromLatin1(unit.value(ParamWifiPassword)));
}

} // namespace
} // namespace kavlo::test
