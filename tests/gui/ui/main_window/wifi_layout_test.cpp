// The Wi-Fi tab as role and connection type choose it, and the small rules of its fields.
#include "gui/ui/main_window/device_test_support.h"
#include "support/form_harness.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace kavlo::test {
namespace {

struct Layout : FormHarness {
    Layout() {  }

    // The array order (master, slave, without router, with router) matches the first four values
    // of the Step enum in the password test, which indexes this array by casting a Step.
    std::array<QRadioButton*, 4> radios() const
    {
        return {control<QRadioButton>(&*form, "RadioButton_master"), control<QRadioButton>(&*form, "RadioButton_slave"), control<QRadioButton>(&*form, "RadioButton_without_router"),
                control<QRadioButton>(&*form, "RadioButton_with_router")};
    }

    void pickSecurity(int index)
    {
        control<QComboBox>(&*form, "ComboBox_Security_WI_FI")->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user's pick, so
        // the signal is emitted by hand to run the handlers tied to the user's choice.
        emit control<QComboBox>(&*form, "ComboBox_Security_WI_FI")->activated(index);
    }

    bool passwordEnabled() const { return control<QLineEdit>(&*form, "Edit_Password")->isEnabled(); }
};

TEST(WifiLayout, StartsAsTheMasterOwnNetwork)
{
    Layout h;
    expectWifiLayout(*h.form, true, true);
    EXPECT_TRUE(h.passwordEnabled());
}

// Every sequence of four clicks, checked after each click: every order of reaching a pair, from
// every pair, ends in that pair's layout.
TEST(WifiLayout, EveryOrderOfClicksEndsInTheLayoutOfThePair)
{
    Layout h;
    const auto radios = h.radios();
    // Each sequence number is read as four base-4 digits, lowest first, each picking a radio. For
    // example, 6 gives digits 2, 1, 0, 0, which is without router, slave, master, master. One
    // window serves all 256 sequences, so each sequence starts from the pair the previous one
    // left.
    for (int sequence = 0; sequence < 4 * 4 * 4 * 4; ++sequence) {
        int rest = sequence;
        for (int step = 0; step < 4; ++step, rest /= 4) {
            QRadioButton* button = radios[static_cast<std::size_t>(rest % 4)];
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << ", " << button->objectName().toStdString());
            button->click();
            ASSERT_TRUE(button->isChecked());
            const bool master = control<QRadioButton>(&*h.form, "RadioButton_master")->isChecked();
            const bool withoutRouter = control<QRadioButton>(&*h.form, "RadioButton_without_router")->isChecked();
            // Each pair of radios must have exactly one checked after any click.
            ASSERT_NE(master, control<QRadioButton>(&*h.form, "RadioButton_slave")->isChecked());
            ASSERT_NE(withoutRouter, control<QRadioButton>(&*h.form, "RadioButton_with_router")->isChecked());
            expectWifiLayout(*h.form, master, withoutRouter);
            // EXPECT failures inside expectWifiLayout do not stop the loop, so the test stops
            // after the first failing click instead of repeating the failure across the remaining
            // sequences.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(WifiLayout, ThePasswordEditFollowsSecurityAndItsHistory)
{
    // Open and Wpa2 map to security indexes 0 and 2 in the loop below. The other four values
    // double as indexes into radios().
    enum Step { Master, Slave, WithoutRouter, WithRouter, Open, Wpa2 };
    struct Case {
        const char* what;
        std::vector<std::pair<Step, bool>> steps; // each step and the enabled state after it
    };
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
        // A fresh window per case, so each history starts from the master's own network with the
        // password enabled.
        Layout h;
        control<QLineEdit>(&*h.form, "Edit_Password")->setText(QStringLiteral("secret12"));
        const auto radios = h.radios();
        int n = 0;
        for (const auto& [step, enabled] : c.steps) {
            SCOPED_TRACE(++n);
            if (step == Open)
                h.pickSecurity(0);
            else if (step == Wpa2)
                h.pickSecurity(2);
            else
                radios[static_cast<std::size_t>(step)]->click();
            // The enabled state depends on the whole history, not just the current choice. For
            // example, in the last case the password stays enabled on return to the own network
            // because open security was never picked.
            EXPECT_EQ(h.passwordEnabled(), enabled);
        }
        // Disabling and enabling the edit never clears the text typed at the start.
        EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QStringLiteral("secret12"));
    }
}

TEST(WifiLayout, SlaveAddressModeEnablesTheSlaveAddress)
{
    Layout h;
    auto* mode = control<QComboBox>(&*h.form, "ComboBox_IP_Slave");
    auto* address = control<Ipv4AddressEdit>(&*h.form, "JvIPAddress_IP_Slave");
    ASSERT_FALSE(address->isEnabled());
    // The address starts disabled. Index 1 enables it, 0 disables it, and 1 again shows that it
    // re-enables.
    for (const auto& [index, enabled] : {std::pair{1, true}, std::pair{0, false}, std::pair{1, true}}) {
        mode->setCurrentIndex(index);
        emit mode->activated(index);
        EXPECT_EQ(address->isEnabled(), enabled) << index;
    }
}

// Selecting all first makes keyClicks replace the field's text instead of appending to it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST(WifiLayout, TypingTheMasterAddressPrefillsTheGateway)
{
    Layout h;
    control<QRadioButton>(&*h.form, "RadioButton_with_router")->click();
    // Shown so that setFocus takes effect and typed keys reach the focused field.
    h.form->show();
    auto* master = control<Ipv4AddressEdit>(&*h.form, "JvIPAddress_IP_Master");
    auto* gateway = control<Ipv4AddressEdit>(&*h.form, "JvGateway");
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
    // After the gateway's last octet is typed directly, changing the master's last octet leaves
    // 254 in place.
    EXPECT_EQ(gateway->text(), QStringLiteral("10.1.2.254"));
    EXPECT_EQ(master->text(), QStringLiteral("10.1.2.7"));
}

// The labels show 5 units per slider step: humidity 8 gives 40 %RH and 16 gives 80 %RH, while
// voltage 1 gives 5 % and 20 gives 100 %.
TEST(WifiLayout, SlidersShowTheirValue)
{
    Layout h;
    auto* humidity = control<QSlider>(&*h.form, "TrackBar_Humidity_sensor");
    auto* voltage = control<QSlider>(&*h.form, "TrackBar_External_sensor2");
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Humidity_sensor")->text(), QStringLiteral("70 %RH"));
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_External_sensor2")->text(), QStringLiteral("50 %"));
    const struct {
        QSlider* slider;
        int position;
        QLabel* label;
        const char* text;
    } cases[] = {
        {humidity, 8, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "40 %RH"},
        {humidity, 16, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "80 %RH"},
        {humidity, 99, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "80 %RH"},
        {humidity, 3, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "40 %RH"},
        {voltage, 20, control<QLabel>(&*h.form, "Label_External_sensor2"), "100 %"},
        {voltage, 1, control<QLabel>(&*h.form, "Label_External_sensor2"), "5 %"},
        {voltage, 0, control<QLabel>(&*h.form, "Label_External_sensor2"), "5 %"},
        {voltage, 21, control<QLabel>(&*h.form, "Label_External_sensor2"), "100 %"},
    };
    // Out-of-range positions are clamped by the slider, so the label shows the end value. For
    // example, humidity 99 shows 80 %RH and voltage 0 shows 5 %.
    for (const auto& c : cases) {
        c.slider->setValue(c.position);
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.text)) << c.position;
    }
}

} // namespace
} // namespace kavlo::test
