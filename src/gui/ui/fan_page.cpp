/*
 * Builds the Fan tab from its designer form and moves setting values between the unit's session
 * and the tab's controls. The window offers each FormUpdate to showUpdate. showUpdate claims only
 * codes whose setting row is on the Fan tab and routes each to its check box, radio pair, slider
 * or time field. form reads the same controls back into a SettingValues for the apply. The two
 * sliders refresh their readout labels as they move, and the humidity readout is worded in the
 * language last given to applyLanguage, index 0 until then.
 */
#include "gui/ui/fan_page.h"

#include "ui_fan_page.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "gui/ui/form_painting.h"

namespace kavlo {
// m_ui is created here and filled by setupUi before anything else runs, so every other member can
// dereference it for the page's whole life.
FanPage::FanPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FanPage>())
{
    m_ui->setupUi(this);

    // The time fields are read back as "HH:mm" in ASCII digits, whatever the system's script.
    for (QTimeEdit* field : {m_ui->JvTimeEdit_Timer_after_reacting_any_sensor,
                             m_ui->JvTimeEdit_Timer_night_mode, m_ui->JvTimeEdit_Timer_party_mode}) {
        field->setLocale(QLocale::c());
        // Each time field shows 00:00 until a timer update for it arrives.
        field->setTime(QTime(0, 0));
    }

    // The page does nothing on Apply itself; it only re-emits the click as applyClicked.
    connect(m_ui->Button_Apply_Save_Fan, &QPushButton::clicked, this, &FanPage::applyClicked);
    // Any value change rewrites the readout next to the slider, whether the user moved it or an
    // update set it to a different value.
    connect(m_ui->TrackBar_Humidity_sensor, &QSlider::valueChanged, this, &FanPage::showHumidityThreshold);
    connect(m_ui->TrackBar_External_sensor2, &QSlider::valueChanged, this, &FanPage::showVoltageThreshold);
}

FanPage::~FanPage() = default;

void FanPage::applyLanguage(int languageIndex)
{
    // Stored before the captions and readout are redrawn, because showHumidityThreshold reads
    // m_languageIndex; the voltage readout takes no language and is not refreshed here.
    m_languageIndex = languageIndex;
    setCaptions({{m_ui->Button_Apply_Save_Fan, 310},
                 {m_ui->CheckBox_Available_OFF_device, 320},
                 {m_ui->Label_Direction, 330},
                 {m_ui->RadioButton_Supply, 340},
                 {m_ui->RadioButton_Exhaust, 350},
                 {m_ui->Label_Turn_off_timer, 450},
                 {m_ui->Label_Timer_night_mode, 460},
                 {m_ui->Label_Timer_party_mode, 470},
                 {m_ui->CheckBox_Humidity_sensor, 480},
                 {m_ui->CheckBox_External_sensor1, 490},
                 {m_ui->CheckBox_External_sensor2, 500},
                 {m_ui->RadioButton_Supply_Exhaust_DUO, 600},
                 {m_ui->RadioButton_Exhaust_DUO, 610},
                 {m_ui->Label_Direction_DUO, 620}},
                languageIndex);
    showHumidityThreshold();
}

void FanPage::showModel(UnitModel model)
{
    // Only CalyxDuo counts as two-fan, and exactly one of the two direction panels is visible
    // afterwards; form() still reads both radio pairs, whichever one is hidden.
    const bool twoFans = model == UnitModel::CalyxDuo;
    m_ui->Panel_Direction_Fan_Calyx->setVisible(!twoFans);
    m_ui->Panel_Direction_Fan_DUO->setVisible(twoFans);
}

bool FanPage::showUpdate(const FormUpdate& update)
{
    // A code with no setting row, or one whose row belongs to another tab, is refused before the
    // switch, so the caller can offer it to another page.
    const SettingRow* row = settingOf(update.code);
    if (!row || row->tab != SettingTab::Fan)
        return false;
    const SettingValue& value = update.value;
    switch (update.code) {
    case ParamAllowOff: showInCheckBox(m_ui->CheckBox_Available_OFF_device, *row, value); break;
    case ParamFanDirection: showInPair(directionPair(), *row, value); break;
    case ParamHumiditySensor: showInCheckBox(m_ui->CheckBox_Humidity_sensor, *row, value); break;
    case ParamRelaySensor: showInCheckBox(m_ui->CheckBox_External_sensor1, *row, value); break;
    case ParamVoltageSensor: showInCheckBox(m_ui->CheckBox_External_sensor2, *row, value); break;
    case ParamHumidityThreshold: showInSlider(m_ui->TrackBar_Humidity_sensor, *row, value); break;
    case ParamVoltageThreshold: showInSlider(m_ui->TrackBar_External_sensor2, *row, value); break;
    case ParamTurnOffTimer: showInTimeField(m_ui->JvTimeEdit_Timer_after_reacting_any_sensor, *row, value); break;
    case ParamNightTimer: showInTimeField(m_ui->JvTimeEdit_Timer_night_mode, *row, value); break;
    case ParamPartyTimer: showInTimeField(m_ui->JvTimeEdit_Timer_party_mode, *row, value); break;
    case ParamHumidityScenario: showInPair(scenarioPair(), *row, value); break;
    // A Fan-tab code that has no control on this page also reports false.
    default: return false;
    }
    return true;
}

SettingValues FanPage::form() const
{
    // Each control is read back under the same code showUpdate writes it from. The radio pairs and
    // sliders also get the setting's row, and the radio pairs and time fields go in through
    // setHeld rather than set.
    SettingValues form;
    form.set(ParamAllowOff, valueInCheckBox(m_ui->CheckBox_Available_OFF_device));
    form.setHeld(ParamFanDirection, valueInPair(directionPair(), settingRow(ParamFanDirection)));
    form.set(ParamHumiditySensor, valueInCheckBox(m_ui->CheckBox_Humidity_sensor));
    form.set(ParamRelaySensor, valueInCheckBox(m_ui->CheckBox_External_sensor1));
    form.set(ParamVoltageSensor, valueInCheckBox(m_ui->CheckBox_External_sensor2));
    form.set(ParamHumidityThreshold, valueInSlider(m_ui->TrackBar_Humidity_sensor, settingRow(ParamHumidityThreshold)));
    form.set(ParamVoltageThreshold, valueInSlider(m_ui->TrackBar_External_sensor2, settingRow(ParamVoltageThreshold)));
    form.setHeld(ParamTurnOffTimer, valueInTimeField(m_ui->JvTimeEdit_Timer_after_reacting_any_sensor));
    form.setHeld(ParamNightTimer, valueInTimeField(m_ui->JvTimeEdit_Timer_night_mode));
    form.setHeld(ParamPartyTimer, valueInTimeField(m_ui->JvTimeEdit_Timer_party_mode));
    form.setHeld(ParamHumidityScenario, valueInPair(scenarioPair(), settingRow(ParamHumidityScenario)));
    return form;
}

RadioPair FanPage::directionPair() const
{
    // Built fresh on each call; the button order here is the order showInPair and valueInPair
    // receive.
    return {m_ui->RadioButton_Supply, m_ui->RadioButton_Exhaust};
}

RadioPair FanPage::scenarioPair() const
{
    return {m_ui->RadioButton_Supply_Exhaust_DUO, m_ui->RadioButton_Exhaust_DUO};
}

void FanPage::showHumidityThreshold()
{
    // Reads the slider back the same way form() does, so the label shows the value Apply would
    // send, worded in m_languageIndex.
    m_ui->Label_Humidity_sensor->setText(
        fromUtf8(humidityReadout(valueInSlider(m_ui->TrackBar_Humidity_sensor, settingRow(ParamHumidityThreshold)),
                                 m_languageIndex)));
}

void FanPage::showVoltageThreshold()
{
    m_ui->Label_External_sensor2->setText(fromUtf8(
        voltageReadout(valueInSlider(m_ui->TrackBar_External_sensor2, settingRow(ParamVoltageThreshold)))));
}

} // namespace kavlo
