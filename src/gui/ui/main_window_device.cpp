// Finding the units, keeping the selected one, and every report that comes back from it.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "core/settings/operations.h"
#include "gui/ui/window_style.h"

#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::uint16_t kUnitVendorId = 0x0483;
constexpr std::uint16_t kUnitProductId = 0x5750;
constexpr char kSingleFanModel[] = "Calyx";
constexpr char kTwoFanModel[] = "Calyx DUO";

bool isUnit(const kavlo::HidDevice& device)
{
    const std::string name = device.productName();
    return device.vendorId() == kUnitVendorId && device.productId() == kUnitProductId &&
           (name == kSingleFanModel || name == kTwoFanModel);
}

// 1 selects one button of a pair, 0 the other; any other value leaves the pair as it was.
// Selecting runs the button's handler when it was not selected before.
void selectPair(std::uint8_t value, QAbstractButton* forOne, QAbstractButton* forZero)
{
    if (value == 1)
        forOne->setChecked(true);
    else if (value == 0)
        forZero->setChecked(true);
}

// 1 ticks, 0 clears, anything else leaves the box as it was.
void setFlag(QAbstractButton* box, std::uint8_t value)
{
    if (value == 1)
        box->setChecked(true);
    else if (value == 0)
        box->setChecked(false);
}

void setListIndex(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

void TForm1::JvHidDeviceController1DeviceChange()
{
    releaseDevices();
    ui->ComboBox_Choose_device->clear();
    kavlo::setBackgroundColour(ui->ComboBox_Choose_device, kavlo::kStatusRed);
    ui->ComboBox_Choose_device->setEditText(textOf(540));

    JvHidDeviceController1.enumerate(
        [this](kavlo::HidDevice& device, int index) { return JvHidDeviceController1Enumerate(device, index); });
    tellNoAccessOnce();

    if (!m_deviceEntries.empty()) {
        ui->ComboBox_Choose_device->setCurrentIndex(0);
        ComboBox_Choose_deviceClick();
        return;
    }
    ui->Label_Serial_number->clear();
    ui->Panel_Wi_Fi_State_connection->setText(textOf(280));
    kavlo::setBackgroundColour(ui->Panel_Wi_Fi_State_connection, kavlo::kStatusRed);
    ui->Panel_Master_State_connection->setText(textOf(300));
    kavlo::setBackgroundColour(ui->Panel_Master_State_connection, kavlo::kStatusRed);
    ui->Label_Timer_filter->setText(QString::fromStdString(kavlo::filterTimerText(0, LanguageIndex)));
}

void TForm1::releaseDevices()
{
    // Nothing may go to or come from a released unit, so the selection ends before the release.
    CurrentDevice = nullptr;
    for (kavlo::HidDevice* device : m_deviceEntries)
        JvHidDeviceController1.checkIn(device);
    m_deviceEntries.clear();
}

// A unit this user may not open looks exactly like one that never answers; say why, once for as
// long as such a unit stays listed.
void TForm1::tellNoAccessOnce()
{
    const bool closedUnit = std::any_of(m_deviceEntries.begin(), m_deviceEntries.end(),
                                        [](const kavlo::HidDevice* device) { return !device->isOpen(); });
    if (!closedUnit) {
        m_noAccessTold = false;
        return;
    }
    if (m_noAccessTold)
        return;
    m_noAccessTold = true;
    // Not from inside the rebuild: the message box runs its own event loop.
    QTimer::singleShot(0, this, [this] { showMessage(kavlo::kMessageNoAccess, kavlo::MessageKind::Error); });
}

bool TForm1::JvHidDeviceController1Enumerate(kavlo::HidDevice& device, int index)
{
    if (!isUnit(device))
        return true;
    kavlo::HidDevice* checkedOut = JvHidDeviceController1.checkOutByIndex(index);
    if (!checkedOut)
        return true; // taken elsewhere: nothing could be sent to it anyway
    m_deviceEntries.push_back(checkedOut);
    ui->ComboBox_Choose_device->addItem(QStringLiteral("%1. KAVLO RX 4").arg(m_deviceEntries.size()));
    return true;
}

void TForm1::ComboBox_Choose_deviceClick()
{
    const int index = ui->ComboBox_Choose_device->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_deviceEntries.size()))
        return;
    CurrentDevice = m_deviceEntries[static_cast<std::size_t>(index)];
    kavlo::setBackgroundColour(ui->ComboBox_Choose_device, kavlo::kStatusLime);
    SendParameter(kavlo::ParamReadRequest, kavlo::byteValue(kavlo::ParamSerialNumber));
    const bool twoFans = CurrentDevice->productName() == kTwoFanModel;
    ui->Panel_Direction_Fan_Calyx->setVisible(!twoFans);
    ui->Panel_Direction_Fan_DUO->setVisible(twoFans);
}

void TForm1::Button_Get_current_parametersClick()
{
    if (!CurrentDevice) {
        showMessage(550);
        return;
    }
    kavlo::startReadChain(sink());
}

void TForm1::JvHidDeviceController1DeviceData(kavlo::HidDevice& device, std::uint8_t /*reportId*/,
                                              std::span<const std::uint8_t> report)
{
    if (&device != CurrentDevice || report.empty())
        return;
    if (report[0] == kavlo::ParamAtPassThrough) {
        networkSearchReply(report);
        return;
    }
    const auto decoded = kavlo::decodeReport(report);
    if (!decoded)
        return;
    kavlo::storeInRecord(SettingsRecord, *decoded);
    showReport(*decoded);
    if (const auto next = kavlo::nextChainRequest(decoded->code)) {
        pause(1);
        SendParameter(kavlo::ParamReadRequest, kavlo::byteValue(*next));
    } else if (decoded->code == kavlo::ParamGatewayAddress) {
        pause(1);
    }
}

void TForm1::showReport(const kavlo::IncomingReport& report)
{
    using namespace kavlo;
    const std::uint8_t v = report.byteValue;
    switch (report.code) {
    case ParamDeviceMode:
        selectPair(v, ui->RadioButton_master, ui->RadioButton_slave);
        break;
    case ParamConnectionType:
        if (SettingsRecord.DeviceMode == 1) {
            if (v == 1)
                ui->RadioButton_with_router->setChecked(true);
            else if (v == 2)
                ui->RadioButton_without_router->setChecked(true);
        }
        break;
    case ParamWifiName:
        showUncut(ui->ComboBox_Wi_Fi_name->lineEdit(), fromPayload(report.text));
        // A slave that names a unit's own network joins it without a router.
        if (SettingsRecord.DeviceMode == 0)
            (report.text.starts_with("Lumaflow") ? ui->RadioButton_without_router : ui->RadioButton_with_router)
                ->setChecked(true);
        break;
    case ParamWifiPassword:
        showUncut(ui->Edit_Password, fromPayload(report.text));
        break;
    case ParamSlaveNumber:
        setListIndex(ui->ComboBox_Number_Slave, v);
        break;
    case ParamSlaveIpMode:
        if (v == 1)
            ui->ComboBox_IP_Slave->setCurrentIndex(0);
        else if (v == 0)
            ui->ComboBox_IP_Slave->setCurrentIndex(1);
        ComboBox_IP_SlaveChange();
        break;
    case ParamSlaveAddress:
        ui->JvIPAddress_IP_Slave->setText(QString::fromStdString(addressText(report.address)));
        break;
    case ParamMasterAddress:
        ui->JvIPAddress_IP_Master->setText(QString::fromStdString(addressText(report.address)));
        break;
    case ParamGatewayAddress:
        ui->JvGateway->setText(QString::fromStdString(addressText(report.address)));
        break;
    case ParamWifiChannel:
        setListIndex(ui->ComboBox_Wi_Fi_channel, v - 1);
        break;
    case ParamWifiSecurity: {
        static constexpr std::pair<char, int> kSecurityIndex[] = {{'0', 0}, {'2', 1}, {'3', 2}, {'4', 3}};
        for (auto [character, index] : kSecurityIndex)
            if (v == static_cast<std::uint8_t>(character))
                ui->ComboBox_Security_WI_FI->setCurrentIndex(index);
        ComboBox_Security_WI_FIChange();
        break;
    }
    case ParamAllowOff:
        setFlag(ui->CheckBox_Available_OFF_device, v);
        break;
    case ParamFanDirection:
        selectPair(v, ui->RadioButton_Exhaust, ui->RadioButton_Supply);
        break;
    case ParamHumiditySensor:
        setFlag(ui->CheckBox_Humidity_sensor, v);
        break;
    case ParamRelaySensor:
        setFlag(ui->CheckBox_External_sensor1, v);
        break;
    case ParamVoltageSensor:
        setFlag(ui->CheckBox_External_sensor2, v);
        break;
    case ParamHumidityThreshold: {
        QSlider* slider = ui->TrackBar_Humidity_sensor;
        slider->setValue(sliderPosition(v, slider->minimum(), slider->maximum()));
        break;
    }
    case ParamVoltageThreshold: {
        QSlider* slider = ui->TrackBar_External_sensor2;
        slider->setValue(sliderPosition(v, slider->minimum(), slider->maximum()));
        break;
    }
    case ParamTurnOffTimer:
        setTimeField(ui->JvTimeEdit_Timer_after_reacting_any_sensor, report.seconds);
        break;
    case ParamNightTimer:
        setTimeField(ui->JvTimeEdit_Timer_night_mode, report.seconds);
        break;
    case ParamPartyTimer:
        setTimeField(ui->JvTimeEdit_Timer_party_mode, report.seconds);
        break;
    case ParamHumidityScenario:
        selectPair(v, ui->RadioButton_Exhaust_DUO, ui->RadioButton_Supply_Exhaust_DUO);
        break;
    case ParamSerialNumber:
        ui->Label_Serial_number->setText(fromPayload(report.text));
        break;
    case ParamWifiLinkState:
        showLinkState(ui->Panel_Wi_Fi_State_connection, v != 0, 270, 280);
        break;
    case ParamMasterLinkState:
        showLinkState(ui->Panel_Master_State_connection, v != 0, 290, 300);
        break;
    case ParamFilterTimer:
        ui->Label_Timer_filter->setText(QString::fromStdString(filterTimerText(report.seconds, LanguageIndex)));
        break;
    default:
        break; // AT command echoes change nothing
    }
}

void TForm1::setTimeField(QTimeEdit* field, std::uint32_t seconds)
{
    field->setTime(QTime::fromString(QString::fromStdString(kavlo::timeText(seconds)), QStringLiteral("HH:mm")));
}

void TForm1::showLinkState(QLabel* panel, bool connected, int connectedText, int disconnectedText)
{
    panel->setText(textOf(connected ? connectedText : disconnectedText));
    kavlo::setBackgroundColour(panel, connected ? kavlo::kStatusLime : kavlo::kStatusRed);
}
