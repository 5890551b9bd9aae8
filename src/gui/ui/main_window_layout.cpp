// Role and connection type decide which parts of the Wi-Fi tab show; hidden parts keep their place.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"

namespace kavlo {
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

void MainWindow::applyWifiLayout()
{
    const bool master = m_ui->RadioButton_master->isChecked();
    const bool withoutRouter = m_ui->RadioButton_without_router->isChecked();
    const WifiLayout layout = layoutFor(master, withoutRouter);
    m_ui->Label_Password->setText(textOf(passwordCaptionId(master, withoutRouter)));
    refreshAccess();
    m_ui->Panel_Wi_Fi_name->setVisible(layout.name);
    m_ui->Label_type_security->setVisible(layout.security);
    m_ui->ComboBox_Security_WI_FI->setVisible(layout.security);
    m_ui->Panel_Wi_Fi_channel->setVisible(layout.channel);
    m_ui->Panel_IP_Master->setVisible(layout.masterAddress);
    m_ui->Label_Gateway->setVisible(layout.gateway);
    m_ui->JvGateway->setVisible(layout.gateway);
    m_ui->Panel_IP_Slave->setVisible(layout.slaveAddress);
    m_ui->Panel_Number_of_slave->setVisible(layout.slaveNumber);
    m_ui->Panel_Wi_Fi_State_connection->setVisible(layout.wifiState);
    m_ui->Panel_Master_State_connection->setVisible(layout.masterState);
}

// In the master's own network an open security needs no password. The role and connection
// handlers only ever disable here; enabling belongs to the slave, the router and the security list.
void MainWindow::disablePasswordIfOpenOwnNetwork()
{
    if (m_ui->RadioButton_master->isChecked() && m_ui->RadioButton_without_router->isChecked() &&
        m_ui->ComboBox_Security_WI_FI->currentIndex() == 0)
        m_ui->Edit_Password->setEnabled(false);
}

void MainWindow::showMasterLayout()
{
    applyWifiLayout();
    disablePasswordIfOpenOwnNetwork();
}

void MainWindow::showSlaveLayout()
{
    applyWifiLayout();
    m_ui->Edit_Password->setEnabled(true);
}

void MainWindow::showWithoutRouterLayout()
{
    applyWifiLayout();
    disablePasswordIfOpenOwnNetwork();
}

void MainWindow::showWithRouterLayout()
{
    applyWifiLayout();
    m_ui->Edit_Password->setEnabled(true);
}

void MainWindow::securityChanged()
{
    m_ui->Edit_Password->setEnabled(m_ui->ComboBox_Security_WI_FI->currentIndex() != 0);
}

void MainWindow::slaveAddressModeChanged()
{
    const int index = m_ui->ComboBox_IP_Slave->currentIndex();
    if (index == 0)
        m_ui->JvIPAddress_IP_Slave->setEnabled(false);
    else if (index == 1)
        m_ui->JvIPAddress_IP_Slave->setEnabled(true);
}

void MainWindow::copyMasterAddressToGateway()
{
    for (int i = 0; i < 3; ++i)
        m_ui->JvGateway->setOctet(i, m_ui->JvIPAddress_IP_Master->octet(i));
}

void MainWindow::showHumidityThreshold()
{
    m_ui->Label_Humidity_sensor->setText(
        QString::fromStdString(humidityReadout(m_ui->TrackBar_Humidity_sensor->value(), m_languageIndex)));
}

void MainWindow::showVoltageThreshold()
{
    m_ui->Label_External_sensor2->setText(
        QString::fromStdString(voltageReadout(m_ui->TrackBar_External_sensor2->value())));
}

} // namespace kavlo
