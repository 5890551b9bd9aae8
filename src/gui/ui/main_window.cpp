#include "gui/ui/main_window.h"

#include "core/i18n/language_store.h"
#include "core/i18n/text_table.h"
#include "gui/ui/accessibility.h"
#include "gui/ui/crisp_painting.h"
#include "gui/ui/keyboard_access.h"
#include "gui/ui/notifier.h"
#include "gui/ui/window_style.h"
#include "ui_main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QTime>

#include <algorithm>

namespace kavlo {
namespace {

constexpr int kFontPixelSize = 11;

constexpr char kTypingLimit[] = "typingLimit";

int validLanguage(int index)
{
    return index >= 0 && index < kLanguageCount ? index : kEnglish;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MainWindow::MainWindow(const FormServices& services, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::MainWindow>()),
      m_services(services),
      m_languageIndex(validLanguage(services.languageIndex)),
      m_session(services.controller, services.clock)
{
    m_ui->setupUi(this);
    setUpLook();
    m_keyboard = new KeyboardAccess(this, m_ui->PageControl);

    // The first control of the focus order, not the device list, takes the keyboard at start.
    m_ui->PageControl->setFocus();

    connectSignals();
    startUp();
    m_session.setListener(this);
    // The status poll runs for the window's whole life; it asks nothing while no unit is selected.
    m_session.startPolling();
}

MainWindow::~MainWindow()
{
    m_session.setListener(nullptr);
}

void MainWindow::setUpLook()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(728, 488);
    setWindowIcon(builtInIcon(QStringLiteral("kavlo")));

    // The window itself is painted in the system's window (text field) colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    QFont windowFont(windowFontFamily());
    windowFont.setPixelSize(kFontPixelSize);
    setFont(windowFont);
    for (QWidget* child : findChildren<QWidget*>()) {
        const QVariant pixels = child->property("fontPixelSize");
        if (pixels.isValid()) {
            QFont font = child->font();
            font.setPixelSize(pixels.toInt());
            child->setFont(font);
        }
    }

    paintCrisply(this);

    setBackgroundColour(m_ui->ComboBox_Choose_device, kStatusRed);
    setBackgroundColour(m_ui->Panel_Wi_Fi_State_connection, kStatusRed);
    setBackgroundColour(m_ui->Panel_Master_State_connection, kStatusRed);

    // The limits are for typing. A unit may report a longer name or password; it is shown whole
    // (showUncut), since cutting it on screen would write the cut value back at the next apply.
    // As the user shortens such a text, the limit follows it down.
    for (const auto& typed : {std::pair{m_ui->ComboBox_Wi_Fi_name->lineEdit(), 32}, std::pair{m_ui->Edit_Password, 60}}) {
        QLineEdit* edit = typed.first;
        const int limit = typed.second;
        edit->setMaxLength(limit);
        edit->setProperty(kTypingLimit, limit);
        connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
            edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
        });
    }
    // The time fields are read back as "HH:mm" in ASCII digits, whatever the system's script.
    for (QTimeEdit* field : {m_ui->JvTimeEdit_Timer_after_reacting_any_sensor, m_ui->JvTimeEdit_Timer_night_mode,
                             m_ui->JvTimeEdit_Timer_party_mode})
        field->setLocale(QLocale::c());

    // The password is masked unless the user asks to see it.
    auto* reveal = m_ui->Edit_Password->addAction(builtInIcon(QStringLiteral("reveal")),
                                                QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("Action_Reveal_password"));
    reveal->setCheckable(true);
    connect(reveal, &QAction::toggled, this, [this](bool shown) {
        m_ui->Edit_Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    m_ui->Label_User_Manual->installEventFilter(this);
}

void MainWindow::connectSignals()
{
    connect(m_ui->ComboBox_Choose_device, &QComboBox::activated, this, &MainWindow::selectDevice);
    connect(m_ui->Button_Get_current_parameters, &QPushButton::clicked, this, &MainWindow::readSettings);
    connect(m_ui->Button_Apply_Save_Wi_Fi, &QPushButton::clicked, this, &MainWindow::applyWifiSettings);
    connect(m_ui->Button_Apply_Save_Fan, &QPushButton::clicked, this, &MainWindow::applyFanSettings);
    connect(m_ui->Button_Search_Wi_Fi, &QPushButton::clicked, this, &MainWindow::searchNetworks);
    connect(m_ui->Button_Restore_default_parameters, &QPushButton::clicked, this, &MainWindow::restoreDefaults);
    connect(m_ui->Button_Reset_filter_timer, &QPushButton::clicked, this, &MainWindow::resetFilterTimer);

    // A radio button's rule runs when it becomes checked, by the user or from a report.
    const auto onChecked = [this](QRadioButton* button, void (MainWindow::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChecked(m_ui->RadioButton_master, &MainWindow::showMasterLayout);
    onChecked(m_ui->RadioButton_slave, &MainWindow::showSlaveLayout);
    onChecked(m_ui->RadioButton_without_router, &MainWindow::showWithoutRouterLayout);
    onChecked(m_ui->RadioButton_with_router, &MainWindow::showWithRouterLayout);

    connect(m_ui->ComboBox_Security_WI_FI, &QComboBox::activated, this, &MainWindow::securityChanged);
    connect(m_ui->ComboBox_IP_Slave, &QComboBox::activated, this, &MainWindow::slaveAddressModeChanged);
    connect(m_ui->ComboBox_Language, &QComboBox::activated, this, &MainWindow::changeLanguage);
    connect(m_ui->JvIPAddress_IP_Master, &Ipv4AddressEdit::keyReleased, this,
            &MainWindow::copyMasterAddressToGateway);
    connect(m_ui->TrackBar_Humidity_sensor, &QSlider::valueChanged, this, &MainWindow::showHumidityThreshold);
    connect(m_ui->TrackBar_External_sensor2, &QSlider::valueChanged, this, &MainWindow::showVoltageThreshold);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The user manual is not part of this program: its label answers a click with nothing.
    if (watched == m_ui->Label_User_Manual && event->type() == QEvent::MouseButtonRelease)
        return true;
    return QWidget::eventFilter(watched, event);
}

void MainWindow::startUp()
{
    for (QTimeEdit* field : {m_ui->JvTimeEdit_Timer_after_reacting_any_sensor, m_ui->JvTimeEdit_Timer_night_mode,
                             m_ui->JvTimeEdit_Timer_party_mode})
        field->setTime(QTime(0, 0));
    m_programVersion = m_services.programVersion;
    // Selecting from code raises no change event, so nothing is stored here.
    m_ui->ComboBox_Language->setCurrentIndex(m_languageIndex);
    applyLanguage();
}

void MainWindow::applyLanguage()
{
    struct Caption {
        QWidget* control;
        int id;
    };
    const Caption captions[] = {
        {m_ui->Label_Choose_device, 0},
        {m_ui->Label_Choose_device_mode, 10},
        {m_ui->Label_Choose_type_of_connection, 20},
        {m_ui->RadioButton_master, 30},
        {m_ui->RadioButton_slave, 40},
        {m_ui->RadioButton_without_router, 50},
        {m_ui->RadioButton_with_router, 60},
        {m_ui->Button_Get_current_parameters, 70},
        {m_ui->Button_Restore_default_parameters, 80},
        {m_ui->Label_Wi_Fi_name, 130},
        {m_ui->Label_type_security, 140},
        {m_ui->Label_Wi_Fi_channel, 210},
        {m_ui->Label_IP_Master, 220},
        {m_ui->Label_IP_Slave, 230},
        {m_ui->Label_Number_Slave, 240},
        {m_ui->Button_Apply_Save_Wi_Fi, 310},
        {m_ui->Button_Apply_Save_Fan, 310},
        {m_ui->CheckBox_Available_OFF_device, 320},
        {m_ui->Label_Direction, 330},
        {m_ui->RadioButton_Supply, 340},
        {m_ui->RadioButton_Exhaust, 350},
        {m_ui->Button_Reset_filter_timer, 410},
        {m_ui->Label_S_N, 420},
        {m_ui->Label_Language, 430},
        {m_ui->Label_Turn_off_timer, 450},
        {m_ui->Label_Timer_night_mode, 460},
        {m_ui->Label_Timer_party_mode, 470},
        {m_ui->CheckBox_Humidity_sensor, 480},
        {m_ui->CheckBox_External_sensor1, 490},
        {m_ui->CheckBox_External_sensor2, 500},
        {m_ui->Label_Create_By, 520},
        {m_ui->Label_User_Manual, 530},
        {m_ui->RadioButton_Supply_Exhaust_DUO, 600},
        {m_ui->RadioButton_Exhaust_DUO, 610},
        {m_ui->Label_Direction_DUO, 620},
        {m_ui->Label_Gateway, 630},
    };
    for (const Caption& caption : captions) {
        if (auto* label = qobject_cast<QLabel*>(caption.control))
            label->setText(textOf(caption.id));
        else if (auto* button = qobject_cast<QAbstractButton*>(caption.control))
            button->setText(textOf(caption.id));
    }

    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Wi_Fi), textOf(90));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Fan), textOf(100));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Filter), textOf(110));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Information), textOf(440));

    // The search button is narrow: a long caption goes onto two lines.
    m_ui->Button_Search_Wi_Fi->setText(
        wrapToWidth(textOf(120), m_ui->Button_Search_Wi_Fi, m_ui->Button_Search_Wi_Fi->width() - 6));

    m_ui->Label_Password->setText(textOf(passwordCaptionId(m_ui->RadioButton_master->isChecked(),
                                                                m_ui->RadioButton_without_router->isChecked())));
    if (!m_session.selectedDevice()) {
        m_ui->Panel_Wi_Fi_State_connection->setText(textOf(280));
        m_ui->Panel_Master_State_connection->setText(textOf(300));
    }
    m_ui->Label_Humidity_sensor->setText(
        fromUtf8(humidityReadout(m_ui->TrackBar_Humidity_sensor->value(), m_languageIndex)));
    m_ui->Label_Timer_filter->setText(fromUtf8(filterTimerText(0, m_languageIndex)));
    m_ui->Label_Versio_of_program->setText(
        fromUtf8(versionCaption(m_programVersion.toStdString(), m_languageIndex)));
    if (m_ui->ComboBox_Choose_device->currentIndex() < 0)
        m_ui->ComboBox_Choose_device->setEditText(textOf(540));
    refreshAccess();
}

void MainWindow::refreshAccess()
{
    if (!m_keyboard)
        return;
    m_keyboard->markCaptions(m_languageIndex);
    nameControls(this, m_languageIndex);
}

void MainWindow::showLanguage(int languageIndex)
{
    m_languageIndex = validLanguage(languageIndex);
    m_ui->ComboBox_Language->setCurrentIndex(m_languageIndex);
    applyLanguage();
}

void MainWindow::changeLanguage()
{
    const int picked = m_ui->ComboBox_Language->currentIndex();
    if (picked < 0 || picked >= kLanguageCount)
        return;
    if (!m_services.languageStore.write(picked)) {
        showMessage(kMessageLanguageNotSaved, MessageKind::Error);
        // The list goes back to the language that is still in use.
        m_ui->ComboBox_Language->setCurrentIndex(m_languageIndex);
        return;
    }
    m_languageIndex = picked;
    applyLanguage();
}

QString MainWindow::textOf(int id) const
{
    return fromUtf8(text(id, m_languageIndex));
}

void MainWindow::showMessage(int textId, MessageKind kind)
{
    m_services.notifier.showMessage(textOf(textId), kind);
}

void MainWindow::showUncut(QLineEdit* edit, const QString& text)
{
    const int limit = edit->property(kTypingLimit).toInt();
    edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

} // namespace kavlo
