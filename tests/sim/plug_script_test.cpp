/*
 * Tests the plug-script parser and the scheduling of its events against a virtual clock onto a
 * SimBus. parsePlugScript gives a list of events, or nothing with the error text filled in.
 * schedulePlugScript sets each event due at its time on the clock, and when given a starting
 * offset it applies at once whatever is already due. The helpers read the bus through its
 * backend's enumeration, as the controller does.
 */
#include "sim/plug_script.h"

#include "core/device/param_codes.h"
#include "sim/sim_bus.h"
#include "support/virtual_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavlo::sim {
namespace {

using namespace std::chrono_literals;
using Kind = PlugEvent::Kind;

TEST(PlugScript, LinesAndTheEventsTheyMake)
{
    std::string error;
    // Comment and blank lines make no events, surrounding blanks are allowed, and times are
    // seconds with fractions: "1.5" becomes 1500 ms and "2.25" becomes 2250 ms. "duo" plugs a
    // CalyxDuo and "other" plugs a device that is no unit.
    const auto events = parsePlugScript("# the installer's day\n"
                                        "\n"
                                        "0 plug calyx\n"
                                        "  1.5   unplug 1  \n"
                                        "2 plug duo\n"
                                        "2.25 plug other\n"
                                        "3 stall 2 7.5\n"
                                        "4 fail-writes 12\n",
                                        error);
    ASSERT_TRUE(events) << error;
    // The eight lines give six events.
    ASSERT_EQ(events->size(), 6u);
    const auto& e = *events;
    EXPECT_EQ(e[0].kind, Kind::PlugUnit);
    EXPECT_EQ(e[0].model, Model::Calyx);
    EXPECT_EQ(e[1].kind, Kind::Unplug);
    EXPECT_EQ(e[1].at, 1500ms);
    EXPECT_EQ(e[1].unit, 1);
    EXPECT_EQ(e[2].model, Model::CalyxDuo);
    EXPECT_EQ(e[3].kind, Kind::PlugOther);
    EXPECT_EQ(e[3].at, 2250ms);
    EXPECT_EQ(e[4].kind, Kind::Stall);
    EXPECT_EQ(e[4].unit, 2);
    EXPECT_EQ(e[4].duration, 7500ms);
    EXPECT_EQ(e[5].kind, Kind::FailWrites);
    EXPECT_EQ(e[5].unit, 12);

    // Each of these lines must be refused: a missing time, a negative time, a comma as the decimal
    // mark, a trailing dot, four decimals, a missing unit, unit zero, a unit given as a word, a
    // capitalised model, an extra word, a stall without its length, a negative length, fail-writes
    // without a unit, an unknown verb and an oversized time.
    for (const char* wrong : {"plug calyx", "-1 plug calyx", "1,5 unplug 1", "1. unplug 1", "0.0001 unplug 1",
                              "1 unplug", "1 unplug 0", "1 unplug one", "1 plug Calyx", "1 plug calyx duo",
                              "1 stall 1", "1 stall 1 -2", "1 fail-writes", "1 pull 1", "99999999 plug duo"}) {
        error.clear();
        EXPECT_FALSE(parsePlugScript(std::string("0 plug duo\n") + wrong + "\n", error)) << wrong;
        EXPECT_THAT(error, testing::StartsWith("line 2: ")) << wrong;
    }
}

// Each entry is "path productName", in enumeration order.
std::vector<std::string> nodes(SimBus& bus)
{
    std::vector<std::string> found;
    for (const HidDeviceInfo& info : bus.backend()->enumerate())
        found.push_back(info.path + " " + info.productName);
    return found;
}

std::string firstPlugId(SimBus& bus)
{
    const auto found = bus.backend()->enumerate();
    // It gives an empty string when nothing is plugged.
    return found.empty() ? std::string() : found.front().plugId;
}

// Node names come as the kernel hands them out: the lowest one free, so a unit plugged after
// another was pulled gets its node; what tells them apart is the plug and the serial number.
TEST(PlugScript, UnitsPluggedIntoOnePortShareTheNodeAndNothingElse)
{
    test::VirtualClock clock;
    SimBus bus;
    bus.plugNewUnit(Model::Calyx);
    std::string error;
    const auto day = parsePlugScript("1 unplug 1\n2 plug duo\n3 plug other\n4 unplug 2\n5 plug calyx\n", error);
    ASSERT_TRUE(day) << error;
    schedulePlugScript(*day, clock, bus);

    const std::string firstPlug = firstPlugId(bus);
    // The clock counts in milliseconds: 1000 reaches second 1, where unit 1 is unplugged.
    clock.advance(1000);
    EXPECT_TRUE(nodes(bus).empty());
    clock.advance(1000);
    EXPECT_THAT(nodes(bus), testing::ElementsAre("/dev/sim-hidraw0 Calyx DUO"));
    EXPECT_NE(firstPlugId(bus), firstPlug);
    ASSERT_NE(bus.numberedUnit(2), nullptr);
    EXPECT_NE(bus.numberedUnit(2)->value(ParamSerialNumber), bus.numberedUnit(1)->value(ParamSerialNumber));
    // This runs to second 5. The foreign device took node 1 at second 3, unit 2 freed node 0 at
    // second 4, and the Calyx at second 5 takes node 0 as unit 3, because the foreign device took
    // no number.
    clock.advance(3000);
    EXPECT_THAT(nodes(bus), testing::ElementsAre("/dev/sim-hidraw1 USB Receiver", "/dev/sim-hidraw0 Calyx"));
    EXPECT_EQ(bus.numberedUnit(4), nullptr) << "a device that is no unit takes no number";
    EXPECT_EQ(bus.unitNumber(*bus.numberedUnit(3)), 3);
}

// Commands run one after another share one day: what is due before a program starts is there
// when it starts, a stall still holds for what is left of it.
TEST(PlugScript, AProgramStartedLaterFindsTheDayAsItStands)
{
    test::VirtualClock clock;
    SimBus bus;
    std::string error;
    const auto day = parsePlugScript("1 plug calyx\n2 stall 1 3\n4 unplug 1\n", error);
    ASSERT_TRUE(day) << error;
    // Starting 2.5 s in, the plug and the stall at second 2 apply at once. The 3 s stall runs to
    // second 5, so about 2.5 s of it is left.
    schedulePlugScript(*day, clock, bus, 2500ms);
    EXPECT_EQ(nodes(bus).size(), 1u);
    // stalledUntil is checked against the real steady clock, not the virtual one.
    const auto left = bus.numberedUnit(1)->faults().stalledUntil - std::chrono::steady_clock::now();
    EXPECT_GT(left, 2000ms);
    EXPECT_LE(left, 2500ms);
    // Advancing 1500 ms reaches second 4, where unit 1 is unplugged.
    clock.advance(1500);
    EXPECT_TRUE(nodes(bus).empty());
}

} // namespace
} // namespace kavlo::sim
