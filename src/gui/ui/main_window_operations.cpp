// The two applies, the network search, the status poll and the maintenance buttons.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"
#include "core/settings/operations.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/notifier.h"

namespace {

std::optional<int> selectedNumber(const QComboBox* list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int number = list->currentText().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

kavlo::Octets octetsOf(const kavlo::Ipv4AddressEdit* field)
{
    return field->octets();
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

bool TForm1::requireDevice()
{
    if (CurrentDevice)
        return true;
    showMessage(550);
    return false;
}

void TForm1::Button_Apply_Save_Wi_FiClick()
{
    if (!requireDevice())
        return;
    kavlo::WifiForm form;
    form.master = ui->RadioButton_master->isChecked();
    form.withRouter = ui->RadioButton_with_router->isChecked();
    form.name = toPayload(ui->ComboBox_Wi_Fi_name->currentText());
    form.password = toPayload(ui->Edit_Password->text());
    form.channel = selectedNumber(ui->ComboBox_Wi_Fi_channel);
    form.securityIndex = ui->ComboBox_Security_WI_FI->currentIndex();
    form.slaveNumber = selectedNumber(ui->ComboBox_Number_Slave);
    form.slaveIpModeIndex = ui->ComboBox_IP_Slave->currentIndex();
    form.masterAddress = octetsOf(ui->JvIPAddress_IP_Master);
    form.slaveAddress = octetsOf(ui->JvIPAddress_IP_Slave);
    form.gateway = octetsOf(ui->JvGateway);
    reportApplyStop(kavlo::applyWifiSettings(SettingsRecord, form, sink()));
}

void TForm1::Button_Apply_Save_FanClick()
{
    if (!requireDevice())
        return;
    kavlo::FanForm form;
    form.allowOff = ui->CheckBox_Available_OFF_device->isChecked();
    form.supply = ui->RadioButton_Supply->isChecked();
    form.exhaust = ui->RadioButton_Exhaust->isChecked();
    form.humiditySensor = ui->CheckBox_Humidity_sensor->isChecked();
    form.relaySensor = ui->CheckBox_External_sensor1->isChecked();
    form.voltageSensor = ui->CheckBox_External_sensor2->isChecked();
    form.humidityPosition = ui->TrackBar_Humidity_sensor->value();
    form.voltagePosition = ui->TrackBar_External_sensor2->value();
    form.turnOffTimer = timeFieldText(ui->JvTimeEdit_Timer_after_reacting_any_sensor);
    form.nightTimer = timeFieldText(ui->JvTimeEdit_Timer_night_mode);
    form.partyTimer = timeFieldText(ui->JvTimeEdit_Timer_party_mode);
    form.exhaustDuo = ui->RadioButton_Exhaust_DUO->isChecked();
    form.supplyExhaustDuo = ui->RadioButton_Supply_Exhaust_DUO->isChecked();
    reportApplyStop(kavlo::applyFanSettings(SettingsRecord, form, sink()));
}

void TForm1::reportApplyStop(kavlo::ApplyStop stop)
{
    using kavlo::ApplyStop;
    // A setting without a value is named by the caption the user sees above it.
    auto noValue = [this](int captionId) {
        m_services.notifier.showMessage(textOf(kavlo::kMessageNoValueChosen) + textOf(captionId));
    };
    switch (stop) {
    case ApplyStop::None: break;
    case ApplyStop::NameEmpty: showMessage(570); break;
    case ApplyStop::PasswordTooShort: showMessage(580); break;
    case ApplyStop::NameTooLong: showMessage(kavlo::kMessageNameTooLong); break;
    case ApplyStop::PasswordTooLong: showMessage(kavlo::kMessagePasswordTooLong); break;
    case ApplyStop::NoChannel: noValue(210); break;
    case ApplyStop::NoSlaveNumber: noValue(240); break;
    case ApplyStop::BadTurnOffTimer: noValue(450); break;
    case ApplyStop::BadNightTimer: noValue(460); break;
    case ApplyStop::BadPartyTimer: noValue(470); break;
    }
}

void TForm1::Button_Search_Wi_FiClick()
{
    if (!requireDevice())
        return;
    ui->ComboBox_Wi_Fi_name->clear();
    ui->ComboBox_Wi_Fi_name->setEditText(textOf(560));
    m_networkSearch.start(sink());
}

void TForm1::Timer1Timer()
{
    m_networkSearch.repeatTick(sink());
}

void TForm1::Timer2Timer()
{
    m_networkSearch.finishTick(sink());
}

void TForm1::networkSearchReply(std::span<const std::uint8_t> report)
{
    const std::string name = m_networkSearch.reply(report);
    if (ui->ComboBox_Wi_Fi_name->count() < kavlo::kMaxListedNetworks)
        ui->ComboBox_Wi_Fi_name->addItem(fromPayload(name));
    ui->ComboBox_Wi_Fi_name->setCurrentIndex(0);
    // Selecting puts the first name into the field; a hostile one may be longer than 32.
    showUncut(ui->ComboBox_Wi_Fi_name->lineEdit(), ui->ComboBox_Wi_Fi_name->itemText(0));
}

void TForm1::Timer3Timer()
{
    if (!CurrentDevice)
        return;
    const bool filterShown = isVisible() && ui->PageControl->currentWidget() == ui->Filter;
    kavlo::pollStatus(sink(), filterShown);
}

void TForm1::Button_Reset_filter_timerClick()
{
    if (!requireDevice())
        return;
    kavlo::resetFilterTimer(sink());
}

void TForm1::Button_Restore_default_parametersClick()
{
    if (!requireDevice())
        return;
    kavlo::restoreDefaults(sink());
}
