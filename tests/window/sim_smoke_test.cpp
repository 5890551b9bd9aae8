/*
 * Plugs one simulated unit of the default model into a SimHarness window, settles the event loop,
 * and checks the serial number, then the password and security fields read on request.
 */
#include "support/sim_harness.h"
#include "ui_main_window.h"

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

TEST(SimWindow, ReadsTheSelectedUnitIntoTheWindow)
{
    SimHarness h;
    auto& unit = h.plug();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.form->ui->Label_Serial_number->text().size(), 24);
    h.form->Button_Get_current_parametersClick();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.form->ui->Edit_Password->text(), QStringLiteral("12345678"));
    EXPECT_EQ(h.form->SettingsRecord.WifiSecurity, '3');
    (void)unit;
}

} // namespace
} // namespace kavlo::test
