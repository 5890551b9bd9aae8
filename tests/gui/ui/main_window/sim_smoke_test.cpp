/*
 * Checks the window against a simulated unit: once one is plugged in and the loop settles, a
 * 24-character serial number shows, and a read of the current parameters fills the password field
 * and the security setting.
 */
#include "support/sim_harness.h"
#include "support/window_controls.h"

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

TEST(SimWindow, ReadsTheSelectedUnitIntoTheWindow)
{
    SimHarness h;
    auto& unit = h.plug();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Serial_number")->text().size(), 24);
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("12345678"));
    EXPECT_EQ(h.form->session().record().WifiSecurity, '3');
    (void)unit;
}

} // namespace
} // namespace kavlo::test
