// The list of units and what the selected unit reports, as the session hands them over.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"
#include "gui/ui/window_style.h"

#include <QTime>
#include <QTimer>

namespace kavlo {
namespace {

// Payload text: each byte as the character U+0000..U+00FF.
QString fromPayload(std::string_view payload)
{
    QString text;
    text.reserve(static_cast<qsizetype>(payload.size()));
    for (const char byte : payload)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(byte))));
    return text;
}

// Choice 1 selects one button of a pair, 0 the other; selecting runs the button's rule when it
// was not selected before.
void selectPair(const std::optional<int>& choice, QAbstractButton* forOne, QAbstractButton* forZero)
{
    if (choice)
        (*choice == 1 ? forOne : forZero)->setChecked(true);
}

void setFlag(QAbstractButton* box, const std::optional<int>& choice)
{
    if (choice)
        box->setChecked(*choice == 1);
}

void setListIndex(QComboBox* list, const std::optional<int>& choice)
{
    if (choice)
        list->setCurrentIndex(*choice >= 0 && *choice < list->count() ? *choice : -1);
}

void setTimeField(QTimeEdit* field, const std::string& text)
{
    field->setTime(QTime::fromString(QString::fromStdString(text), QStringLiteral("HH:mm")));
}

} // namespace

void MainWindow::unitsChanged()
{
    QComboBox* list = m_ui->ComboBox_Choose_device;
    list->clear();
    const auto& units = m_session.units();
    for (std::size_t i = 0; i < units.size(); ++i) {
        list->addItem(QStringLiteral("%1. KAVLO RX 4").arg(i + 1));
        describeUnitEntry(static_cast<int>(i));
    }
    if (!units.empty()) {
        list->setCurrentIndex(m_session.selectedIndex());
        showSelectedUnit();
    } else {
        setBackgroundColour(list, kStatusRed);
        list->setEditText(textOf(540));
        m_ui->Label_Serial_number->clear();
        showLinkState(m_ui->Panel_Wi_Fi_State_connection, false, 270, 280);
        showLinkState(m_ui->Panel_Master_State_connection, false, 290, 300);
        m_ui->Label_Timer_filter->setText(QString::fromStdString(filterTimerText(0, m_languageIndex)));
    }
    emit deviceChangeHandled();
}

// Every entry reads "N. KAVLO RX 4"; its model, and its serial number once the unit has told it,
// tell two units apart for the mouse and for a screen reader.
void MainWindow::describeUnitEntry(int index)
{
    const auto& units = m_session.units();
    if (index < 0 || index >= static_cast<int>(units.size()))
        return;
    const UnitEntry& unit = units[static_cast<std::size_t>(index)];
    QString description = QString::fromLatin1(modelName(unit.model));
    if (const auto serial = m_serials.find(unit.path); serial != m_serials.end() && !serial->second.isEmpty())
        description += QStringLiteral(", ") + textOf(420).trimmed() + QLatin1Char(' ') + serial->second;
    QComboBox* list = m_ui->ComboBox_Choose_device;
    list->setItemData(index, description, Qt::ToolTipRole);
    list->setItemData(index, description, Qt::AccessibleDescriptionRole);
}

void MainWindow::unitNotAccessible()
{
    // Not from inside the rebuild: the message box runs its own event loop.
    QTimer::singleShot(0, this, [this] { showMessage(kMessageNoAccess, MessageKind::Error); });
}

void MainWindow::selectDevice()
{
    m_session.select(m_ui->ComboBox_Choose_device->currentIndex());
    showSelectedUnit();
}

void MainWindow::showSelectedUnit()
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit)
        return;
    setBackgroundColour(m_ui->ComboBox_Choose_device, kStatusLime);
    const bool twoFans = unit->model == UnitModel::CalyxDuo;
    m_ui->Panel_Direction_Fan_Calyx->setVisible(!twoFans);
    m_ui->Panel_Direction_Fan_DUO->setVisible(twoFans);
}

void MainWindow::formChanged(const std::vector<FormUpdate>& updates)
{
    for (const FormUpdate& update : updates)
        showUpdate(update);
}

void MainWindow::showUpdate(const FormUpdate& update)
{
    const std::optional<int>& choice = update.choice;
    switch (update.field) {
    case FormField::Role: selectPair(choice, m_ui->RadioButton_slave, m_ui->RadioButton_master); break;
    case FormField::ConnectionType:
        selectPair(choice, m_ui->RadioButton_with_router, m_ui->RadioButton_without_router);
        break;
    case FormField::WifiName:
        m_nameFromUnit = unitText(update.text);
        showUncut(m_ui->ComboBox_Wi_Fi_name->lineEdit(), QString::fromStdString(m_nameFromUnit.shown));
        break;
    case FormField::WifiPassword:
        m_passwordFromUnit = unitText(update.text);
        showUncut(m_ui->Edit_Password, QString::fromStdString(m_passwordFromUnit.shown));
        break;
    case FormField::SlaveNumber: setListIndex(m_ui->ComboBox_Number_Slave, choice); break;
    case FormField::SlaveIpMode:
        if (choice)
            m_ui->ComboBox_IP_Slave->setCurrentIndex(*choice);
        slaveAddressModeChanged();
        break;
    case FormField::SlaveAddress: m_ui->JvIPAddress_IP_Slave->setText(QString::fromStdString(update.text)); break;
    case FormField::MasterAddress: m_ui->JvIPAddress_IP_Master->setText(QString::fromStdString(update.text)); break;
    case FormField::Gateway: m_ui->JvGateway->setText(QString::fromStdString(update.text)); break;
    case FormField::Channel: setListIndex(m_ui->ComboBox_Wi_Fi_channel, choice); break;
    case FormField::Security:
        if (choice)
            m_ui->ComboBox_Security_WI_FI->setCurrentIndex(*choice);
        securityChanged();
        break;
    case FormField::AllowOff: setFlag(m_ui->CheckBox_Available_OFF_device, choice); break;
    case FormField::FanDirection: selectPair(choice, m_ui->RadioButton_Exhaust, m_ui->RadioButton_Supply); break;
    case FormField::HumiditySensor: setFlag(m_ui->CheckBox_Humidity_sensor, choice); break;
    case FormField::RelaySensor: setFlag(m_ui->CheckBox_External_sensor1, choice); break;
    case FormField::VoltageSensor: setFlag(m_ui->CheckBox_External_sensor2, choice); break;
    case FormField::HumidityThreshold:
    case FormField::VoltageThreshold: {
        QSlider* slider = update.field == FormField::HumidityThreshold ? m_ui->TrackBar_Humidity_sensor
                                                                       : m_ui->TrackBar_External_sensor2;
        slider->setValue(
            sliderPosition(static_cast<std::uint8_t>(update.number), slider->minimum(), slider->maximum()));
        break;
    }
    case FormField::TurnOffTimer: setTimeField(m_ui->JvTimeEdit_Timer_after_reacting_any_sensor, update.text); break;
    case FormField::NightTimer: setTimeField(m_ui->JvTimeEdit_Timer_night_mode, update.text); break;
    case FormField::PartyTimer: setTimeField(m_ui->JvTimeEdit_Timer_party_mode, update.text); break;
    case FormField::HumidityScenario:
        selectPair(choice, m_ui->RadioButton_Exhaust_DUO, m_ui->RadioButton_Supply_Exhaust_DUO);
        break;
    case FormField::SerialNumber:
        m_ui->Label_Serial_number->setText(fromPayload(update.text));
        if (const UnitEntry* unit = m_session.selectedUnit()) {
            m_serials[unit->path] = fromPayload(update.text);
            describeUnitEntry(m_session.selectedIndex());
        }
        break;
    case FormField::WifiLink: showLinkState(m_ui->Panel_Wi_Fi_State_connection, choice == 1, 270, 280); break;
    case FormField::MasterLink: showLinkState(m_ui->Panel_Master_State_connection, choice == 1, 290, 300); break;
    case FormField::FilterTimer:
        m_ui->Label_Timer_filter->setText(QString::fromStdString(filterTimerText(update.number, m_languageIndex)));
        break;
    }
}

void MainWindow::showLinkState(QLabel* panel, bool connected, int connectedText, int disconnectedText)
{
    panel->setText(textOf(connected ? connectedText : disconnectedText));
    setBackgroundColour(panel, connected ? kStatusLime : kStatusRed);
}

} // namespace kavlo
