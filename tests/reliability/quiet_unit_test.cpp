// Units that answer nothing, or only some codes, or answers that are cut or lost: the read chain
// stops where the answer is missing, without a hang, a retry or a message.
#include "support/sim_harness.h"
#include "support/window_controls.h"
#include "unit_traffic.h"

#include <gtest/gtest.h>

#include <set>

namespace kavlo::test {
namespace {

std::vector<std::uint8_t> chainUpTo(std::uint8_t last)
{
    std::vector<std::uint8_t> codes;
    for (const std::uint8_t code : kReadChain) {
        codes.push_back(code);
        if (code == last)
            break;
    }
    return codes;
}

struct QuietCase {
    const char* name;
    sim::Faults faults;
    std::vector<std::uint8_t> requests; // the read requests the window sends after one click
    bool anyShorterChain = false;       // where it stops depends on answers counted before
};

TEST(QuietUnit, TheReadChainStopsAtTheFirstMissingAnswer)
{
    sim::Faults silent;
    silent.silent = true;
    sim::Faults firstThree;
    firstThree.answerOnly = {ParamDeviceMode, ParamConnectionType, ParamWifiName};
    sim::Faults allButGateway;
    allButGateway.answerOnly = std::set<std::uint8_t>(std::begin(kReadChain), std::end(kReadChain) - 1);
    sim::Faults statusOnly;
    statusOnly.answerOnly = {ParamWifiLinkState, ParamMasterLinkState, ParamFilterTimer};
    // Cut to ID, code, length and two payload bytes: too short for the first address.
    sim::Faults cut;
    cut.truncateTo = 5;
    sim::Faults everySecondLost;
    everySecondLost.dropEvery = 2;

    const QuietCase cases[] = {
        {"silent", silent, chainUpTo(ParamDeviceMode)},
        {"first three codes", firstThree, chainUpTo(ParamWifiPassword)},
        {"all but the gateway", allButGateway, readChain()},
        {"status only", statusOnly, chainUpTo(ParamDeviceMode)},
        {"answers cut short", cut, chainUpTo(ParamSlaveAddress)},
        {"every second answer lost", everySecondLost, {}, true},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        sim::SimUnit& unit = h.plug();
        ASSERT_TRUE(h.settle());
        unit.faults() = c.faults;
        unit.clearReceived();

        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        ASSERT_TRUE(h.settle()) << "the exchange never came to rest";
        const auto requests = readRequests(unit);
        if (c.anyShorterChain) {
            ASSERT_FALSE(requests.empty());
            ASSERT_LT(requests.size(), std::size(kReadChain));
            EXPECT_TRUE(std::equal(requests.begin(), requests.end(), std::begin(kReadChain)));
        } else {
            EXPECT_EQ(requests, c.requests);
        }
        EXPECT_TRUE(h.notifier.messages.isEmpty());

        // The window still takes the next click: once the missing answer's wait is over, each click
        // starts the chain once more.
        h.clock.fireWaitingTicks();
        unit.clearReceived();
        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(readRequests(unit).front(), ParamDeviceMode);
    }
}

TEST(QuietUnit, ASearchWithoutRepliesRepeatsAndKeepsWaiting)
{
    SimHarness h;
    sim::SimUnit& unit = h.plug();
    ASSERT_TRUE(h.settle());
    unit.faults().silent = true;
    unit.clearReceived();

    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    for (int tick = 0; tick < 3; ++tick)
        h.form->session().searchRepeatTick();
    ASSERT_TRUE(h.settle());
    // Pass-through and three AT commands per round, the click and three repeats.
    EXPECT_EQ(unit.received().size(), 4u * 4u);
    EXPECT_TRUE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_FALSE(h.form->session().searchFinishTimer().isOn());
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->count(), 0);
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), h.form->textOf(560));
}

} // namespace
} // namespace kavlo::test
