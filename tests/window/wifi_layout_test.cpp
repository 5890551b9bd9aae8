// The Wi-Fi tab as role and connection type choose it, and the small rules of its fields.
#include "device_test_support.h"
#include "support/form_harness.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace kavlo::test {
namespace {

struct Layout : FormHarness {
    // Timer3 is stopped as each fixture is built, before any test step touches the form.
    Layout() { form->Timer3->stop(); }

    // The order is master, slave, without router, with router; the Step enum below and the base-4
    // digits in the click-sequence test index into it by that order.
    std::array<QRadioButton*, 4> radios() const
    {
        return {form->ui->RadioButton_master, form->ui->RadioButton_slave, form->ui->RadioButton_without_router,
                form->ui->RadioButton_with_router};
    }

    void pickSecurity(int index)
    {
        form->ui->ComboBox_Security_WI_FI->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to reach the form's handler.
        emit form->ui->ComboBox_Security_WI_FI->activated(index);
    }

    bool passwordEnabled() const { return form->ui->Edit_Password->isEnabled(); }
};

TEST(WifiLayout, StartsAsTheMasterOwnNetwork)
{
    Layout h;
    // The arguments are the master flag and the without-router flag, so the form starts as master
    // on its own network.
    expectWifiLayout(*h.form, true, true);
    EXPECT_TRUE(h.passwordEnabled());
}

// Every sequence of four clicks, checked after each click: every order of reaching a pair, from
// every pair, ends in that pair's layout.
TEST(WifiLayout, EveryOrderOfClicksEndsInTheLayoutOfThePair)
{
    Layout h;
    const auto radios = h.radios();
    // Each of the 256 numbers is read as four base-4 digits, lowest first; for example, 6 gives
    // digits 2, 1, 0, 0, which click without router, slave, master and master.
    for (int sequence = 0; sequence < 4 * 4 * 4 * 4; ++sequence) {
        int rest = sequence;
        for (int step = 0; step < 4; ++step, rest /= 4) {
            QRadioButton* button = radios[static_cast<std::size_t>(rest % 4)];
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << ", " << button->objectName().toStdString());
            button->click();
            ASSERT_TRUE(button->isChecked());
            const bool master = h.form->ui->RadioButton_master->isChecked();
            const bool withoutRouter = h.form->ui->RadioButton_without_router->isChecked();
            // Each group must keep exactly one button checked after any click, whichever group the
            // click was in.
            ASSERT_NE(master, h.form->ui->RadioButton_slave->isChecked());
            ASSERT_NE(withoutRouter, h.form->ui->RadioButton_with_router->isChecked());
            expectWifiLayout(*h.form, master, withoutRouter);
            // Stopping at the first failure keeps one broken layout from repeating through the
            // rest of the 256 sequences.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(WifiLayout, ThePasswordEditFollowsSecurityAndItsHistory)
{
    // The first four values must match the order of radios(), because they are cast to indexes
    // into it.
    enum Step { Master, Slave, WithoutRouter, WithRouter, Open, Wpa2 };
    struct Case {
        const char* what;
        std::vector<std::pair<Step, bool>> steps; // each step and the enabled state after it
    };
    // Each case expects a state after every step, so the same mode can expect different states:
    // master with router is enabled in the second case and disabled in the fourth.
    const Case cases[] = {
        {"open own network", {{Open, false}, {Wpa2, true}, {Open, false}}},
        {"open, then a router and back", {{Open, false}, {WithRouter, true}, {WithoutRouter, false}}},
        {"open, then slave and back", {{Open, false}, {Slave, true}, {Master, false}}},
        {"open from a report in a router mode", {{Slave, true}, {WithRouter, true}, {Open, false},
                                                 {Master, false}, {WithoutRouter, false}, {Wpa2, true}}},
        {"the role alone keeps the state", {{Slave, true}, {Open, false}, {WithRouter, true}, {Open, false},
                                            {Master, false}, {Slave, true}}},
        {"back to the own network without open", {{Slave, true}, {WithRouter, true}, {Master, true},
                                                   {WithoutRouter, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout h;
        // A known password is set first, so the last check can show that disabling the edit never
        // clears its text.
        h.form->ui->Edit_Password->setText(QStringLiteral("secret12"));
        const auto radios = h.radios();
        int n = 0;
        for (const auto& [step, enabled] : c.steps) {
            SCOPED_TRACE(++n);
            // Index 0 is taken as open security and index 2 as WPA2.
            if (step == Open)
                h.pickSecurity(0);
            else if (step == Wpa2)
                h.pickSecurity(2);
            else
                radios[static_cast<std::size_t>(step)]->click();
            EXPECT_EQ(h.passwordEnabled(), enabled);
        }
        EXPECT_EQ(h.form->ui->Edit_Password->text(), QStringLiteral("secret12"));
    }
}

TEST(WifiLayout, SlaveAddressModeEnablesTheSlaveAddress)
{
    Layout h;
    auto* mode = h.form->ui->ComboBox_IP_Slave;
    auto* address = h.form->ui->JvIPAddress_IP_Slave;
    ASSERT_FALSE(address->isEnabled());
    // Index 1 enables the address and index 0 disables it; going back to 1 checks that the change
    // is not one-way.
    for (const auto& [index, enabled] : {std::pair{1, true}, std::pair{0, false}, std::pair{1, true}}) {
        mode->setCurrentIndex(index);
        emit mode->activated(index);
        EXPECT_EQ(address->isEnabled(), enabled) << index;
    }
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    // Selecting everything first makes the typed text replace the field instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST(WifiLayout, TypingTheMasterAddressPrefillsTheGateway)
{
    Layout h;
    h.form->ui->RadioButton_with_router->click();
    // The form is shown before typing because typeInto works through focus and key events.
    h.form->show();
    auto* master = h.form->ui->JvIPAddress_IP_Master;
    auto* gateway = h.form->ui->JvGateway;
    ASSERT_EQ(gateway->text(), QStringLiteral("192.168.0.1"));

    typeInto(master->field(0), QStringLiteral("10"));
    EXPECT_EQ(gateway->text(), QStringLiteral("10.168.0.1"));
    typeInto(master->field(1), QStringLiteral("1"));
    typeInto(master->field(2), QStringLiteral("2"));
    typeInto(master->field(3), QStringLiteral("50"));
    EXPECT_EQ(master->text(), QStringLiteral("10.1.2.50"));
    EXPECT_EQ(gateway->text(), QStringLiteral("10.1.2.1"));

    typeInto(gateway->field(3), QStringLiteral("254"));
    typeInto(master->field(3), QStringLiteral("7"));
    // Once the gateway's last field has been typed by hand, a later change to the master's last
    // field no longer overwrites it.
    EXPECT_EQ(gateway->text(), QStringLiteral("10.1.2.254"));
    EXPECT_EQ(master->text(), QStringLiteral("10.1.2.7"));
}

TEST(WifiLayout, SlidersShowTheirValue)
{
    Layout h;
    auto* humidity = h.form->ui->TrackBar_Humidity_sensor;
    auto* voltage = h.form->ui->TrackBar_External_sensor2;
    EXPECT_EQ(h.form->ui->Label_Humidity_sensor->text(), QStringLiteral("70 %RH"));
    EXPECT_EQ(h.form->ui->Label_External_sensor2->text(), QStringLiteral("50 %"));
    // Each position is worth 5 on both labels, so 8 gives 40 %RH and 20 gives 100 %. Positions
    // past either end show the end value: 99 gives 80 %RH, 3 gives 40 %RH, and 0 gives 5 %.
    const struct {
        QSlider* slider;
        int position;
        QLabel* label;
        const char* text;
    } cases[] = {
        {humidity, 8, h.form->ui->Label_Humidity_sensor, "40 %RH"},
        {humidity, 16, h.form->ui->Label_Humidity_sensor, "80 %RH"},
        {humidity, 99, h.form->ui->Label_Humidity_sensor, "80 %RH"},
        {humidity, 3, h.form->ui->Label_Humidity_sensor, "40 %RH"},
        {voltage, 20, h.form->ui->Label_External_sensor2, "100 %"},
        {voltage, 1, h.form->ui->Label_External_sensor2, "5 %"},
        {voltage, 0, h.form->ui->Label_External_sensor2, "5 %"},
        {voltage, 21, h.form->ui->Label_External_sensor2, "100 %"},
    };
    for (const auto& c : cases) {
        c.slider->setValue(c.position);
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.text)) << c.position;
    }
}

} // namespace
} // namespace kavlo::test
