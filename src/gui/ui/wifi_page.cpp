// Role and connection type decide which parts of the Wi-Fi tab show; hidden parts keep their place.
#include "gui/ui/wifi_page.h"

#include "ui_wifi_page.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "core/session/unit_session.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/window_style.h"

#include <QAction>

#include <algorithm>

namespace kavlo {
namespace {

constexpr char kTypingLimit[] = "typingLimit";

// The raw bytes of a network name the search listed, kept with its list item.
constexpr int kNameBytesRole = Qt::UserRole;

bool shownIn(std::uint8_t code, WifiLayout layout)
{
    return (settingRow(code).layouts & layout) != 0;
}

} // namespace

WifiPage::WifiPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::WifiPage>())
{
    m_ui->setupUi(this);

    setBackgroundColour(m_ui->Panel_Wi_Fi_State_connection, kStatusRed);
    setBackgroundColour(m_ui->Panel_Master_State_connection, kStatusRed);

    // The limits are for typing. A unit may report a longer name or password; it is shown whole
    // (showUncut), since cutting it on screen would write the cut value back at the next apply.
    // As the user shortens such a text, the limit follows it down.
    for (const auto& typed : {std::pair{m_ui->ComboBox_Wi_Fi_name->lineEdit(), ParamWifiName},
                              std::pair{m_ui->Edit_Password, ParamWifiPassword}}) {
        QLineEdit* edit = typed.first;
        const int limit = settingRow(typed.second).text.maxCharacters;
        edit->setMaxLength(limit);
        edit->setProperty(kTypingLimit, limit);
        connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
            edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
        });
    }

    // The password is masked unless the user asks to see it.
    auto* reveal =
        m_ui->Edit_Password->addAction(builtInIcon(QStringLiteral("reveal")), QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("Action_Reveal_password"));
    reveal->setCheckable(true);
    connect(reveal, &QAction::toggled, this, [this](bool shown) {
        m_ui->Edit_Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    connect(m_ui->Button_Apply_Save_Wi_Fi, &QPushButton::clicked, this, &WifiPage::applyClicked);
    connect(m_ui->Button_Search_Wi_Fi, &QPushButton::clicked, this, &WifiPage::searchClicked);
    connect(m_ui->ComboBox_Security_WI_FI, &QComboBox::activated, this, &WifiPage::securityChanged);
    connect(m_ui->ComboBox_IP_Slave, &QComboBox::activated, this, &WifiPage::slaveAddressModeChanged);
    connect(m_ui->JvIPAddress_IP_Master, &Ipv4AddressEdit::keyReleased, this,
            &WifiPage::copyMasterAddressToGateway);
}

WifiPage::~WifiPage() = default;

void WifiPage::applyLanguage(int languageIndex, bool unitSelected)
{
    m_languageIndex = languageIndex;
    setCaptions({{m_ui->Label_Wi_Fi_name, 130},
                 {m_ui->Label_type_security, 140},
                 {m_ui->Label_Wi_Fi_channel, 210},
                 {m_ui->Label_IP_Master, 220},
                 {m_ui->Label_IP_Slave, 230},
                 {m_ui->Label_Number_Slave, 240},
                 {m_ui->Button_Apply_Save_Wi_Fi, 310},
                 {m_ui->Label_Gateway, 630}},
                languageIndex);
    // A list of words shows each word as the table words it in the language ("OPEN", "Static").
    for (const auto& [list, code] : {std::pair{m_ui->ComboBox_Security_WI_FI, ParamWifiSecurity},
                                     std::pair{m_ui->ComboBox_IP_Slave, ParamSlaveIpMode}}) {
        const auto& words = settingRow(code).words;
        for (int i = 0; i < list->count() && i < static_cast<int>(words.size()); ++i)
            list->setItemText(i, textIn(words[static_cast<std::size_t>(i)].captionId, languageIndex));
    }
    // The search button is narrow: a long caption goes onto two lines.
    m_ui->Button_Search_Wi_Fi->setText(wrapToWidth(textIn(120, languageIndex), m_ui->Button_Search_Wi_Fi,
                                                   m_ui->Button_Search_Wi_Fi->width() - 6));
    m_ui->Label_Password->setText(textIn(passwordCaptionId(m_master, m_withoutRouter), languageIndex));
    // The captions give the limits; what they mean in bytes for letters beyond A-Z does not fit
    // beside them, so it comes with the name's and the password's caption and field.
    for (QWidget* name : {static_cast<QWidget*>(m_ui->Label_Wi_Fi_name), static_cast<QWidget*>(m_ui->ComboBox_Wi_Fi_name)})
        name->setToolTip(textIn(kMessageBytesPerLetter, languageIndex));
    for (QWidget* password : {static_cast<QWidget*>(m_ui->Label_Password), static_cast<QWidget*>(m_ui->Edit_Password)})
        password->setToolTip(textIn(kMessagePasswordBytes, languageIndex));
    if (!unitSelected) {
        m_ui->Panel_Wi_Fi_State_connection->setText(textIn(280, languageIndex));
        m_ui->Panel_Master_State_connection->setText(textIn(300, languageIndex));
    }
}

void WifiPage::showMode(bool master, bool withoutRouter, bool passwordAllowed)
{
    m_master = master;
    m_withoutRouter = withoutRouter;
    applyLayout();
    if (passwordAllowed)
        m_ui->Edit_Password->setEnabled(true);
    else
        disablePasswordIfOpenOwnNetwork();
}

void WifiPage::applyLayout()
{
    const WifiLayout layout = wifiLayout(m_master ? 1 : 0, m_withoutRouter ? 2 : 1);
    m_ui->Label_Password->setText(textIn(passwordCaptionId(m_master, m_withoutRouter), m_languageIndex));
    m_ui->Panel_Wi_Fi_name->setVisible(shownIn(ParamWifiName, layout));
    m_ui->Label_type_security->setVisible(shownIn(ParamWifiSecurity, layout));
    m_ui->ComboBox_Security_WI_FI->setVisible(shownIn(ParamWifiSecurity, layout));
    m_ui->Panel_Wi_Fi_channel->setVisible(shownIn(ParamWifiChannel, layout));
    m_ui->Panel_IP_Master->setVisible(shownIn(ParamMasterAddress, layout));
    m_ui->Label_Gateway->setVisible(shownIn(ParamGatewayAddress, layout));
    m_ui->JvGateway->setVisible(shownIn(ParamGatewayAddress, layout));
    m_ui->Panel_IP_Slave->setVisible(shownIn(ParamSlaveAddress, layout));
    m_ui->Panel_Number_of_slave->setVisible(shownIn(ParamSlaveNumber, layout));
    // The unit's own Wi-Fi state means nothing while it opens the network itself; the link to a
    // master only for a slave.
    m_ui->Panel_Wi_Fi_State_connection->setVisible(layout != MasterOwnNetwork);
    m_ui->Panel_Master_State_connection->setVisible((layout & kSlaveLayouts) != 0);
}

// In the master's own network an open security needs no password. The role and connection
// handlers only ever disable here; enabling belongs to the slave, the router and the security list.
void WifiPage::disablePasswordIfOpenOwnNetwork()
{
    if (m_master && m_withoutRouter && m_ui->ComboBox_Security_WI_FI->currentIndex() == 0)
        m_ui->Edit_Password->setEnabled(false);
}

void WifiPage::securityChanged()
{
    m_ui->Edit_Password->setEnabled(m_ui->ComboBox_Security_WI_FI->currentIndex() != 0);
}

void WifiPage::slaveAddressModeChanged()
{
    const int index = m_ui->ComboBox_IP_Slave->currentIndex();
    if (index == 0)
        m_ui->JvIPAddress_IP_Slave->setEnabled(false);
    else if (index == 1)
        m_ui->JvIPAddress_IP_Slave->setEnabled(true);
}

void WifiPage::copyMasterAddressToGateway()
{
    for (int i = 0; i < 3; ++i)
        m_ui->JvGateway->setOctet(i, m_ui->JvIPAddress_IP_Master->octet(i));
}

bool WifiPage::showUpdate(const FormUpdate& update)
{
    const SettingValue& value = update.value;
    const auto bytes = [&value] { return std::get<std::string>(value); };
    switch (update.code) {
    case ParamWifiName:
        m_nameFromUnit = unitText(bytes());
        showUncut(m_ui->ComboBox_Wi_Fi_name->lineEdit(), QString::fromStdString(m_nameFromUnit.shown));
        break;
    case ParamWifiPassword:
        m_passwordFromUnit = unitText(bytes());
        showUncut(m_ui->Edit_Password, QString::fromStdString(m_passwordFromUnit.shown));
        break;
    case ParamSlaveNumber:
        showInList(m_ui->ComboBox_Number_Slave, settingRow(ParamSlaveNumber), value);
        break;
    case ParamSlaveIpMode:
        showInList(m_ui->ComboBox_IP_Slave, settingRow(ParamSlaveIpMode), value);
        // The list's rule runs whatever the unit reported, as a change of the list would.
        slaveAddressModeChanged();
        break;
    case ParamSlaveAddress:
        m_ui->JvIPAddress_IP_Slave->setText(QString::fromStdString(addressText(bytes())));
        break;
    case ParamMasterAddress:
        m_ui->JvIPAddress_IP_Master->setText(QString::fromStdString(addressText(bytes())));
        break;
    case ParamGatewayAddress:
        m_ui->JvGateway->setText(QString::fromStdString(addressText(bytes())));
        break;
    case ParamWifiChannel:
        showInList(m_ui->ComboBox_Wi_Fi_channel, settingRow(ParamWifiChannel), value);
        break;
    case ParamWifiSecurity:
        showInList(m_ui->ComboBox_Security_WI_FI, settingRow(ParamWifiSecurity), value);
        securityChanged();
        break;
    case ParamWifiLinkState:
        showLinkState(m_ui->Panel_Wi_Fi_State_connection, std::get<int>(value) != 0, 270, 280);
        break;
    case ParamMasterLinkState:
        showLinkState(m_ui->Panel_Master_State_connection, std::get<int>(value) != 0, 290, 300);
        break;
    default:
        return false;
    }
    return true;
}

void WifiPage::showLinksLost()
{
    showLinkState(m_ui->Panel_Wi_Fi_State_connection, false, 270, 280);
    showLinkState(m_ui->Panel_Master_State_connection, false, 290, 300);
}

void WifiPage::showLinkState(QLabel* panel, bool connected, int connectedText, int disconnectedText)
{
    panel->setText(textIn(connected ? connectedText : disconnectedText, m_languageIndex));
    setBackgroundColour(panel, connected ? kStatusLime : kStatusRed);
}

SettingValues WifiPage::form() const
{
    SettingValues form;
    const auto setAddress = [&form](std::uint8_t code, const Ipv4AddressEdit* field) {
        const auto octets = field->octets();
        form.set(code, std::string(octets.begin(), octets.end()));
    };
    form.set(ParamWifiName, nameBytesToSend());
    form.set(ParamWifiPassword, bytesToSend(m_passwordFromUnit, m_ui->Edit_Password->text().toStdString()));
    form.setHeld(ParamWifiChannel, valueInList(m_ui->ComboBox_Wi_Fi_channel, settingRow(ParamWifiChannel)));
    form.setHeld(ParamWifiSecurity, valueInList(m_ui->ComboBox_Security_WI_FI, settingRow(ParamWifiSecurity)));
    form.setHeld(ParamSlaveNumber, valueInList(m_ui->ComboBox_Number_Slave, settingRow(ParamSlaveNumber)));
    form.setHeld(ParamSlaveIpMode, valueInList(m_ui->ComboBox_IP_Slave, settingRow(ParamSlaveIpMode)));
    setAddress(ParamMasterAddress, m_ui->JvIPAddress_IP_Master);
    setAddress(ParamSlaveAddress, m_ui->JvIPAddress_IP_Slave);
    setAddress(ParamGatewayAddress, m_ui->JvGateway);
    return form;
}

bool WifiPage::showsSetting(std::uint8_t code) const
{
    const std::pair<std::uint8_t, const QWidget*> controls[] = {
        {ParamWifiName, m_ui->ComboBox_Wi_Fi_name},
        {ParamWifiPassword, m_ui->Edit_Password},
        {ParamWifiChannel, m_ui->ComboBox_Wi_Fi_channel},
        {ParamWifiSecurity, m_ui->ComboBox_Security_WI_FI},
        {ParamSlaveNumber, m_ui->ComboBox_Number_Slave},
        {ParamSlaveIpMode, m_ui->ComboBox_IP_Slave},
        {ParamSlaveAddress, m_ui->JvIPAddress_IP_Slave},
        {ParamMasterAddress, m_ui->JvIPAddress_IP_Master},
        {ParamGatewayAddress, m_ui->JvGateway},
    };
    for (const auto& [setting, control] : controls)
        if (setting == code)
            return control->isVisibleTo(this);
    return false;
}

std::string WifiPage::nameBytesToSend() const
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

void WifiPage::beginSearch()
{
    if (!m_nameBeforeSearch)
        m_nameBeforeSearch = m_ui->ComboBox_Wi_Fi_name->currentText();
    m_ui->ComboBox_Wi_Fi_name->clear();
    m_ui->ComboBox_Wi_Fi_name->setEditText(textIn(560, m_languageIndex));
}

void WifiPage::showFoundNetwork(const std::string& name)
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

void WifiPage::endSearch()
{
    if (m_nameBeforeSearch)
        showUncut(m_ui->ComboBox_Wi_Fi_name->lineEdit(), *m_nameBeforeSearch);
    m_nameBeforeSearch.reset();
}

void WifiPage::showUncut(QLineEdit* edit, const QString& text)
{
    const int limit = edit->property(kTypingLimit).toInt();
    edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

} // namespace kavlo
