#include "gui/ui/fan_page.h"

#include "ui_fan_page.h"

#include "core/device/incoming_report.h"
#include "core/i18n/text_table.h"
#include "gui/ui/form_painting.h"

#include <QTime>

namespace kavlo {
namespace {

void setFlag(QAbstractButton* box, const std::optional<int>& choice)
{
    if (choice)
        box->setChecked(*choice == 1);
}

void setTimeField(QTimeEdit* field, const std::string& text)
{
    field->setTime(QTime::fromString(QString::fromStdString(text), QStringLiteral("HH:mm")));
}

// The field's text with its digits as ASCII: under some system locales the field writes the
// hours and minutes in native digits (Arabic-Indic, Devanagari, ...), which are the same numbers.
std::string timeFieldText(const QTimeEdit* field)
{
    std::string text;
    for (const QChar character : field->text()) {
        text.push_back(character.isDigit() ? static_cast<char>('0' + character.digitValue())
                                           : static_cast<char>(character.unicode() & 0xFF));
    }
    return text;
}

} // namespace

FanPage::FanPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FanPage>())
{
    m_ui->setupUi(this);

    // The time fields are read back as "HH:mm" in ASCII digits, whatever the system's script.
    for (QTimeEdit* field : {m_ui->JvTimeEdit_Timer_after_reacting_any_sensor,
                             m_ui->JvTimeEdit_Timer_night_mode, m_ui->JvTimeEdit_Timer_party_mode}) {
        field->setLocale(QLocale::c());
        field->setTime(QTime(0, 0));
    }

    connect(m_ui->Button_Apply_Save_Fan, &QPushButton::clicked, this, &FanPage::applyClicked);
    connect(m_ui->TrackBar_Humidity_sensor, &QSlider::valueChanged, this, &FanPage::showHumidityThreshold);
    connect(m_ui->TrackBar_External_sensor2, &QSlider::valueChanged, this, &FanPage::showVoltageThreshold);
}

FanPage::~FanPage() = default;

QList<QWidget*> FanPage::focusOrder() const
{
    return {m_ui->CheckBox_Available_OFF_device,
            m_ui->Button_Apply_Save_Fan,
            m_ui->TrackBar_Humidity_sensor,
            m_ui->JvTimeEdit_Timer_after_reacting_any_sensor,
            m_ui->JvTimeEdit_Timer_night_mode,
            m_ui->JvTimeEdit_Timer_party_mode,
            m_ui->CheckBox_Humidity_sensor,
            m_ui->CheckBox_External_sensor1,
            m_ui->TrackBar_External_sensor2,
            m_ui->CheckBox_External_sensor2,
            m_ui->RadioButton_Supply,
            m_ui->RadioButton_Exhaust,
            m_ui->RadioButton_Exhaust_DUO,
            m_ui->RadioButton_Supply_Exhaust_DUO};
}

void FanPage::applyLanguage(int languageIndex)
{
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
    const bool twoFans = model == UnitModel::CalyxDuo;
    m_ui->Panel_Direction_Fan_Calyx->setVisible(!twoFans);
    m_ui->Panel_Direction_Fan_DUO->setVisible(twoFans);
}

bool FanPage::showUpdate(const FormUpdate& update)
{
    const std::optional<int>& choice = update.choice;
    switch (update.field) {
    case FormField::AllowOff:
        setFlag(m_ui->CheckBox_Available_OFF_device, choice);
        break;
    case FormField::FanDirection:
        selectPair(choice, m_ui->RadioButton_Exhaust, m_ui->RadioButton_Supply);
        break;
    case FormField::HumiditySensor:
        setFlag(m_ui->CheckBox_Humidity_sensor, choice);
        break;
    case FormField::RelaySensor:
        setFlag(m_ui->CheckBox_External_sensor1, choice);
        break;
    case FormField::VoltageSensor:
        setFlag(m_ui->CheckBox_External_sensor2, choice);
        break;
    case FormField::HumidityThreshold:
    case FormField::VoltageThreshold: {
        QSlider* slider = update.field == FormField::HumidityThreshold ? m_ui->TrackBar_Humidity_sensor
                                                                       : m_ui->TrackBar_External_sensor2;
        slider->setValue(
            sliderPosition(static_cast<std::uint8_t>(update.number), slider->minimum(), slider->maximum()));
        break;
    }
    case FormField::TurnOffTimer:
        setTimeField(m_ui->JvTimeEdit_Timer_after_reacting_any_sensor, update.text);
        break;
    case FormField::NightTimer:
        setTimeField(m_ui->JvTimeEdit_Timer_night_mode, update.text);
        break;
    case FormField::PartyTimer:
        setTimeField(m_ui->JvTimeEdit_Timer_party_mode, update.text);
        break;
    case FormField::HumidityScenario:
        selectPair(choice, m_ui->RadioButton_Exhaust_DUO, m_ui->RadioButton_Supply_Exhaust_DUO);
        break;
    default:
        return false;
    }
    return true;
}

FanForm FanPage::form() const
{
    FanForm form;
    form.allowOff = m_ui->CheckBox_Available_OFF_device->isChecked();
    form.supply = m_ui->RadioButton_Supply->isChecked();
    form.exhaust = m_ui->RadioButton_Exhaust->isChecked();
    form.humiditySensor = m_ui->CheckBox_Humidity_sensor->isChecked();
    form.relaySensor = m_ui->CheckBox_External_sensor1->isChecked();
    form.voltageSensor = m_ui->CheckBox_External_sensor2->isChecked();
    form.humidityPosition = m_ui->TrackBar_Humidity_sensor->value();
    form.voltagePosition = m_ui->TrackBar_External_sensor2->value();
    form.turnOffTimer = timeFieldText(m_ui->JvTimeEdit_Timer_after_reacting_any_sensor);
    form.nightTimer = timeFieldText(m_ui->JvTimeEdit_Timer_night_mode);
    form.partyTimer = timeFieldText(m_ui->JvTimeEdit_Timer_party_mode);
    form.exhaustDuo = m_ui->RadioButton_Exhaust_DUO->isChecked();
    form.supplyExhaustDuo = m_ui->RadioButton_Supply_Exhaust_DUO->isChecked();
    return form;
}

void FanPage::showHumidityThreshold()
{
    m_ui->Label_Humidity_sensor->setText(
        fromUtf8(humidityReadout(m_ui->TrackBar_Humidity_sensor->value(), m_languageIndex)));
}

void FanPage::showVoltageThreshold()
{
    m_ui->Label_External_sensor2->setText(fromUtf8(voltageReadout(m_ui->TrackBar_External_sensor2->value())));
}

} // namespace kavlo
