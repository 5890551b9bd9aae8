// The buttons that act on the selected unit: the form is read into plain values and the session
// does the rest.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/notifier.h"

#include <QCloseEvent>

namespace kavlo {
namespace {

std::optional<int> selectedNumber(const QComboBox* list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int number = list->currentText().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The raw bytes of a network name the search listed, kept with its list item.
constexpr int kNameBytesRole = Qt::UserRole;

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

WifiForm MainWindow::wifiForm() const
{
    WifiForm form;
    form.master = m_ui->RadioButton_master->isChecked();
    form.withRouter = m_ui->RadioButton_with_router->isChecked();
    form.name = nameBytesToSend();
    form.password = bytesToSend(m_passwordFromUnit, m_ui->Edit_Password->text().toStdString());
    form.channel = selectedNumber(m_ui->ComboBox_Wi_Fi_channel);
    form.securityIndex = m_ui->ComboBox_Security_WI_FI->currentIndex();
    form.slaveNumber = selectedNumber(m_ui->ComboBox_Number_Slave);
    form.slaveIpModeIndex = m_ui->ComboBox_IP_Slave->currentIndex();
    form.masterAddress = m_ui->JvIPAddress_IP_Master->octets();
    form.slaveAddress = m_ui->JvIPAddress_IP_Slave->octets();
    form.gateway = m_ui->JvGateway->octets();
    return form;
}

std::string MainWindow::nameBytesToSend() const
{
    // While a search waits for its first name the field shows a waiting text, never a name.
    const QString name = m_nameBeforeSearch ? *m_nameBeforeSearch : m_ui->ComboBox_Wi_Fi_name->currentText();
    // A name picked from a search goes back as the bytes the module listed.
    const QComboBox* list = m_ui->ComboBox_Wi_Fi_name;
    const int listed = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0 && list->itemData(listed, kNameBytesRole).isValid())
        return list->itemData(listed, kNameBytesRole).toByteArray().toStdString();
    return bytesToSend(m_nameFromUnit, name.toStdString());
}

FanForm MainWindow::fanForm() const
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

void MainWindow::readSettings()
{
    if (!m_session.readSettings())
        showMessage(550);
}

void MainWindow::applyWifiSettings()
{
    reportApplyStop(m_session.applyWifi(wifiForm()));
}

void MainWindow::applyFanSettings()
{
    reportApplyStop(m_session.applyFan(fanForm()));
}

void MainWindow::reportApplyStop(std::optional<ApplyStop> stop)
{
    if (!stop) {
        showMessage(550);
        return;
    }
    // A setting without a value is named by the caption the user sees above it.
    auto noValue = [this](int captionId) {
        m_services.notifier.showMessage(textOf(kMessageNoValueChosen) + textOf(captionId));
    };
    switch (*stop) {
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

void MainWindow::searchNetworks()
{
    if (!m_session.selectedDevice()) {
        showMessage(550);
        return;
    }
    if (!m_nameBeforeSearch)
        m_nameBeforeSearch = m_ui->ComboBox_Wi_Fi_name->currentText();
    m_ui->ComboBox_Wi_Fi_name->clear();
    m_ui->ComboBox_Wi_Fi_name->setEditText(textOf(560));
    m_session.startSearch();
}

void MainWindow::networkFound(const std::string& name)
{
    m_nameBeforeSearch.reset();
    QComboBox* list = m_ui->ComboBox_Wi_Fi_name;
    if (list->count() < kMaxListedNetworks)
        list->addItem(QString::fromStdString(displayText(name)),
                      QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    list->setCurrentIndex(0);
    // Selecting puts the first name into the field; a hostile one may be longer than 32.
    showUncut(list->lineEdit(), list->itemText(0));
}

void MainWindow::searchFoundNothing()
{
    searchEnded();
    showMessage(kMessageNoNetworkFound, MessageKind::Information);
}

void MainWindow::searchEnded()
{
    if (m_nameBeforeSearch)
        showUncut(m_ui->ComboBox_Wi_Fi_name->lineEdit(), *m_nameBeforeSearch);
    m_nameBeforeSearch.reset();
}

bool MainWindow::filterTimerShown() const
{
    return isVisible() && m_ui->PageControl->currentWidget() == m_ui->Filter;
}

void MainWindow::resetFilterTimer()
{
    if (!m_session.resetFilterTimer())
        showMessage(550);
}

void MainWindow::restoreDefaults()
{
    if (!m_session.restoreDefaults())
        showMessage(550);
}

void MainWindow::finishThen(std::function<void()> done)
{
    m_closing = true;
    m_session.finishThen(std::move(done));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A unit is never left halfway through a batch: the window waits for it before it closes.
    if (m_session.busy() || m_session.searching()) {
        event->ignore();
        if (!m_closing)
            finishThen([this] { close(); });
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace kavlo
