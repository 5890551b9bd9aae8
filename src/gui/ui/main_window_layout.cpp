// Role and connection type decide which parts of the Wi-Fi tab show; hidden parts keep their place.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"

namespace {

// The Wi-Fi tab for one pair of choices. Every layout handler ends in this state for its pair,
// whatever order the clicks came in.
struct WifiLayout {
    bool name, security, channel, masterAddress, gateway, slaveAddress, slaveNumber, wifiState, masterState;
};

WifiLayout layoutFor(bool master, bool withoutRouter)
{
    if (master && withoutRouter)
        return {false, true, true, false, true, false, false, false, false};
    if (master)
        return {true, false, false, true, true, false, false, true, false};
    if (withoutRouter)
        return {true, false, false, false, false, false, true, true, true};
    return {true, false, false, true, false, true, true, true, true};
}

} // namespace

void TForm1::applyWifiLayout()
{
    const bool master = ui->RadioButton_master->isChecked();
    const bool withoutRouter = ui->RadioButton_without_router->isChecked();
    const WifiLayout layout = layoutFor(master, withoutRouter);
    ui->Label_Password->setText(textOf(kavlo::passwordCaptionId(master, withoutRouter)));
    ui->Panel_Wi_Fi_name->setVisible(layout.name);
    ui->Label_type_security->setVisible(layout.security);
    ui->ComboBox_Security_WI_FI->setVisible(layout.security);
    ui->Panel_Wi_Fi_channel->setVisible(layout.channel);
    ui->Panel_IP_Master->setVisible(layout.masterAddress);
    ui->Label_Gateway->setVisible(layout.gateway);
    ui->JvGateway->setVisible(layout.gateway);
    ui->Panel_IP_Slave->setVisible(layout.slaveAddress);
    ui->Panel_Number_of_slave->setVisible(layout.slaveNumber);
    ui->Panel_Wi_Fi_State_connection->setVisible(layout.wifiState);
    ui->Panel_Master_State_connection->setVisible(layout.masterState);
}

// In the master's own network an open security needs no password. The role and connection
// handlers only ever disable here; enabling belongs to the slave, the router and the security list.
void TForm1::disablePasswordIfOpenOwnNetwork()
{
    if (ui->RadioButton_master->isChecked() && ui->RadioButton_without_router->isChecked() &&
        ui->ComboBox_Security_WI_FI->currentIndex() == 0)
        ui->Edit_Password->setEnabled(false);
}

void TForm1::RadioButton_masterClick()
{
    applyWifiLayout();
    disablePasswordIfOpenOwnNetwork();
}

void TForm1::RadioButton_slaveClick()
{
    applyWifiLayout();
    ui->Edit_Password->setEnabled(true);
}

void TForm1::RadioButton_without_routerClick()
{
    applyWifiLayout();
    disablePasswordIfOpenOwnNetwork();
}

void TForm1::RadioButton_with_routerClick()
{
    applyWifiLayout();
    ui->Edit_Password->setEnabled(true);
}

void TForm1::ComboBox_Security_WI_FIChange()
{
    ui->Edit_Password->setEnabled(ui->ComboBox_Security_WI_FI->currentIndex() != 0);
}

void TForm1::ComboBox_IP_SlaveChange()
{
    const int index = ui->ComboBox_IP_Slave->currentIndex();
    if (index == 0)
        ui->JvIPAddress_IP_Slave->setEnabled(false);
    else if (index == 1)
        ui->JvIPAddress_IP_Slave->setEnabled(true);
}

void TForm1::JvIPAddress_IP_MasterKeyUp()
{
    for (int i = 0; i < 3; ++i)
        ui->JvGateway->setOctet(i, ui->JvIPAddress_IP_Master->octet(i));
}

void TForm1::TrackBar_Humidity_sensorChange()
{
    ui->Label_Humidity_sensor->setText(
        QString::fromStdString(kavlo::humidityReadout(ui->TrackBar_Humidity_sensor->value(), LanguageIndex)));
}

void TForm1::TrackBar_External_sensor2Change()
{
    ui->Label_External_sensor2->setText(
        QString::fromStdString(kavlo::voltageReadout(ui->TrackBar_External_sensor2->value())));
}
