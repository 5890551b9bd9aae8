// The window's forms against the setting table: every control that shows a setting offers what its
// row allows and nothing else, and gives back the unit's value it was shown. A range, list or
// typing limit changed in a form or in the table alone fails here.
#include "core/device/param_codes.h"
#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "core/settings/setting_table.h"
#include "gui/ui/fan_page.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/wifi_page.h"
#include "support/form_harness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavlo::test {
namespace {

// The control of each setting and the label that gives its caption (none where the control
// carries its caption, has none of its own, or where it follows the role: the password's); a
// radio pair names both buttons.
struct ControlOfSetting {
    std::uint8_t code;
    const char* control;
    const char* second = nullptr;
    const char* caption = nullptr;
};

const ControlOfSetting kControls[] = {
    {ParamDeviceMode, "RadioButton_master", "RadioButton_slave", "Label_Choose_device_mode"},
    {ParamConnectionType, "RadioButton_without_router", "RadioButton_with_router", "Label_Choose_type_of_connection"},
    {ParamWifiName, "ComboBox_Wi_Fi_name", nullptr, "Label_Wi_Fi_name"},
    {ParamWifiPassword, "Edit_Password"},
    {ParamWifiChannel, "ComboBox_Wi_Fi_channel", nullptr, "Label_Wi_Fi_channel"},
    {ParamWifiSecurity, "ComboBox_Security_WI_FI", nullptr, "Label_type_security"},
    {ParamSlaveNumber, "ComboBox_Number_Slave", nullptr, "Label_Number_Slave"},
    {ParamSlaveIpMode, "ComboBox_IP_Slave", nullptr, "Label_IP_Slave"},
    {ParamSlaveAddress, "JvIPAddress_IP_Slave", nullptr, "Label_IP_Slave"},
    {ParamMasterAddress, "JvIPAddress_IP_Master", nullptr, "Label_IP_Master"},
    {ParamGatewayAddress, "JvGateway", nullptr, "Label_Gateway"},
    {ParamAllowOff, "CheckBox_Available_OFF_device"},
    {ParamFanDirection, "RadioButton_Supply", "RadioButton_Exhaust", "Label_Direction"},
    {ParamHumiditySensor, "CheckBox_Humidity_sensor"},
    {ParamRelaySensor, "CheckBox_External_sensor1"},
    {ParamVoltageSensor, "CheckBox_External_sensor2"},
    {ParamHumidityThreshold, "TrackBar_Humidity_sensor"},
    {ParamVoltageThreshold, "TrackBar_External_sensor2"},
    {ParamTurnOffTimer, "JvTimeEdit_Timer_after_reacting_any_sensor", nullptr, "Label_Turn_off_timer"},
    {ParamNightTimer, "JvTimeEdit_Timer_night_mode", nullptr, "Label_Timer_night_mode"},
    {ParamPartyTimer, "JvTimeEdit_Timer_party_mode", nullptr, "Label_Timer_party_mode"},
    {ParamHumidityScenario, "RadioButton_Supply_Exhaust_DUO", "RadioButton_Exhaust_DUO", "Label_Direction_DUO"},
};

const ControlOfSetting* controlOf(std::uint8_t code)
{
    for (const ControlOfSetting& control : kControls)
        if (control.code == code)
            return &control;
    return nullptr;
}

QString english(int id)
{
    return textIn(id, kEnglish);
}

// A caption as it reads, without its access key.
QString shown(const QString& caption)
{
    return QString::fromStdString(withoutMnemonic(caption.toStdString()));
}

TEST(SettingControls, EveryControlOffersWhatItsRowAllows)
{
    FormHarness window;
    for (const SettingRow& row : settingRows()) {
        SCOPED_TRACE(std::string(row.key));
        const ControlOfSetting* named = controlOf(row.code);
        ASSERT_NE(named, nullptr) << "a setting of the table has no control in the forms";

        if (named->caption) {
            EXPECT_EQ(shown(window.find<QLabel>(named->caption)->text()), english(row.captionId));
        }

        switch (row.control) {
        case SettingControl::RadioPair: {
            ASSERT_EQ(row.words.size(), 2U);
            const char* buttons[] = {named->control, named->second};
            for (std::size_t i = 0; i < 2; ++i)
                EXPECT_EQ(shown(window.find<QAbstractButton>(buttons[i])->text()), english(row.words[i].captionId));
            break;
        }
        case SettingControl::List: {
            const auto* list = window.find<QComboBox>(named->control);
            ASSERT_EQ(list->count(), static_cast<int>(row.words.size()));
            // The lists show their words as the text table has them, in the window's language.
            for (int language = 0; language < kLanguageCount; ++language) {
                window.form->showLanguage(language);
                for (std::size_t i = 0; i < row.words.size(); ++i)
                    EXPECT_EQ(list->itemText(static_cast<int>(i)), textIn(row.words[i].captionId, language))
                        << "item " << i << " in language " << language;
            }
            window.form->showLanguage(kEnglish);
            break;
        }
        case SettingControl::NumberList: {
            QStringList expected;
            for (int value = row.minimum; value <= row.maximum; value += row.step)
                expected << QString::number(value);
            const auto* list = window.find<QComboBox>(named->control);
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            EXPECT_EQ(items, expected);
            break;
        }
        case SettingControl::CheckBox:
            EXPECT_EQ(shown(window.find<QAbstractButton>(named->control)->text()), english(row.captionId));
            break;
        case SettingControl::Slider: {
            const auto* slider = window.find<QSlider>(named->control);
            EXPECT_EQ(slider->minimum() * row.step, row.minimum);
            EXPECT_EQ(slider->maximum() * row.step, row.maximum);
            break;
        }
        case SettingControl::TimeField: {
            const auto* field = window.find<QTimeEdit>(named->control);
            EXPECT_EQ(field->displayFormat(), QStringLiteral("HH:mm"));
            EXPECT_EQ(QTime(0, 0).secsTo(field->minimumTime()), row.minimum);
            const QTime last = field->maximumTime();
            EXPECT_EQ(QTime(0, 0).secsTo(QTime(last.hour(), last.minute())), row.maximum);
            break;
        }
        case SettingControl::TextField: {
            const auto* edit = row.code == ParamWifiName ? window.find<QComboBox>(named->control)->lineEdit()
                                                         : window.find<QLineEdit>(named->control);
            EXPECT_EQ(edit->maxLength(), row.text.maxCharacters);
            break;
        }
        case SettingControl::AddressField: window.find<Ipv4AddressEdit>(named->control); break;
        }
    }
}

// Values a unit may report for a row: its limits and steps, its words, and what lies just beyond.
std::vector<SettingValue> reportedValues(const SettingRow& row)
{
    std::vector<SettingValue> values;
    switch (row.kind) {
    case SettingKind::Choice:
    case SettingKind::Flag:
        for (const ChoiceWord& word : row.words)
            values.emplace_back(word.value);
        values.emplace_back(7); // no word's value
        break;
    case SettingKind::Number:
    case SettingKind::Time:
        values = {row.minimum, row.maximum, row.minimum + row.step, row.maximum + row.step,
                  row.maximum - row.step / 2 - 1};
        if (row.minimum >= row.step)
            values.emplace_back(row.minimum - row.step);
        break;
    case SettingKind::Text:
        values = {std::string(static_cast<std::size_t>(row.text.maxBytes), 'a'), std::string("K\xC3\xB6ln"),
                  std::string("Caf\xE9")}; // not UTF-8: the unit's bytes go back as they came
        break;
    case SettingKind::Address: values = {std::string("\xC0\xA8\x00\x02", 4), std::string(4, '\xFF')}; break;
    }
    return values;
}

// The pages as the window holds them: what a control shows of a unit's value and gives back to an
// apply is what the table says it holds, for every value a unit may report.
TEST(SettingControls, EachPageGivesBackWhatTheTableSaysItsControlHolds)
{
    WifiPage wifi;
    FanPage fan;
    const auto formOf = [&](const SettingRow& row) { return row.tab == SettingTab::Wifi ? wifi.form() : fan.form(); };
    const auto show = [&](const SettingRow& row, const SettingValue& value) {
        return wifi.showUpdate({row.code, value}) || fan.showUpdate({row.code, value});
    };
    for (const SettingRow& row : settingRows()) {
        if (row.code == ParamDeviceMode || row.code == ParamConnectionType)
            continue; // the window's own pairs, above the pages
        SCOPED_TRACE(std::string(row.key));
        for (const SettingValue& value : reportedValues(row)) {
            SCOPED_TRACE(settingText(row, value));
            const SettingValues before = formOf(row);
            ASSERT_TRUE(show(row, value)) << "no page shows it";
            const Held held = heldAfterReport(row, value);
            const SettingValues after = formOf(row);
            const SettingValue* now = after.find(row.code);
            const SettingValue* expected = held.changes ? (held.value ? &*held.value : nullptr) : before.find(row.code);
            ASSERT_EQ(now != nullptr, expected != nullptr);
            if (now) {
                EXPECT_EQ(*now, *expected);
            }
        }
    }
}

} // namespace
} // namespace kavlo::test
