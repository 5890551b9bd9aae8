#include "gui/ui/wifi_page.h"

#include "ui_wifi_page.h"

namespace kavlo {

WifiPage::WifiPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::WifiPage>())
{
    m_ui->setupUi(this);
}

WifiPage::~WifiPage() = default;

QList<QWidget*> WifiPage::focusOrder() const
{
    return {m_ui->ComboBox_IP_Slave,       m_ui->JvIPAddress_IP_Slave,
            m_ui->Button_Apply_Save_Wi_Fi, m_ui->ComboBox_Security_WI_FI,
            m_ui->Edit_Password,           m_ui->Button_Search_Wi_Fi,
            m_ui->ComboBox_Wi_Fi_name,     m_ui->ComboBox_Wi_Fi_channel,
            m_ui->JvIPAddress_IP_Master,   m_ui->JvGateway,
            m_ui->ComboBox_Number_Slave};
}

} // namespace kavlo
