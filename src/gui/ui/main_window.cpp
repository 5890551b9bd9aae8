#include "gui/ui/main_window.h"

#include "core/device/frames.h"
#include "core/i18n/language_store.h"
#include "core/i18n/text_table.h"
#include "core/settings/sleeper.h"
#include "gui/ui/notifier.h"
#include "gui/ui/window_style.h"
#include "ui_main_window.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kFontPixelSize = 11;

constexpr char kTypingLimit[] = "typingLimit";

int validLanguage(int index)
{
    return index >= 0 && index < kavlo::kLanguageCount ? index : kavlo::kEnglish;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TForm1::TForm1(const kavlo::FormServices& services, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      LanguageIndex(validLanguage(services.languageIndex)),
      Timer1(new QTimer(this)),
      Timer2(new QTimer(this)),
      Timer3(new QTimer(this)),
      JvHidDeviceController1(services.controller),
      m_services(services)
{
    ui->setupUi(this);
    setUpLook();

    Timer1->setInterval(2000);
    Timer2->setInterval(1500);
    Timer3->setInterval(1000);

    // The first control of the focus order, not the device list, takes the keyboard at start.
    ui->PageControl->setFocus();

    connectSignals();
    FormCreate();
    Timer3->start();
}

TForm1::~TForm1()
{
    // The controller outlives the window; it must not call into a window that is gone.
    JvHidDeviceController1.setOnDeviceChange({});
    JvHidDeviceController1.setOnDeviceData({});
    releaseDevices();
}

void TForm1::setUpLook()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(728, 488);
    setWindowIcon(kavlo::builtInIcon(QStringLiteral("kavlo")));

    // The window itself is painted in the system's window (text field) colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    QFont windowFont(kavlo::windowFontFamily());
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

    kavlo::setBackgroundColour(ui->ComboBox_Choose_device, kavlo::kStatusRed);
    kavlo::setBackgroundColour(ui->Panel_Wi_Fi_State_connection, kavlo::kStatusRed);
    kavlo::setBackgroundColour(ui->Panel_Master_State_connection, kavlo::kStatusRed);

    // The limits are for typing. A unit may report a longer name or password; it is shown whole
    // (showUncut), since cutting it on screen would write the cut value back at the next apply.
    // As the user shortens such a text, the limit follows it down.
    for (const auto& typed : {std::pair{ui->ComboBox_Wi_Fi_name->lineEdit(), 32}, std::pair{ui->Edit_Password, 60}}) {
        QLineEdit* edit = typed.first;
        const int limit = typed.second;
        edit->setMaxLength(limit);
        edit->setProperty(kTypingLimit, limit);
        connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
            edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
        });
    }
    // The time fields are read back as "HH:mm" in ASCII digits, whatever the system's script.
    for (QTimeEdit* field : {ui->JvTimeEdit_Timer_after_reacting_any_sensor, ui->JvTimeEdit_Timer_night_mode,
                             ui->JvTimeEdit_Timer_party_mode})
        field->setLocale(QLocale::c());

    // The password is masked unless the user asks to see it.
    auto* reveal = ui->Edit_Password->addAction(kavlo::builtInIcon(QStringLiteral("reveal")),
                                                QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("Action_Reveal_password"));
    reveal->setCheckable(true);
    connect(reveal, &QAction::toggled, this, [this](bool shown) {
        ui->Edit_Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    ui->Label_User_Manual->installEventFilter(this);
}

void TForm1::connectSignals()
{
    connect(ui->ComboBox_Choose_device, &QComboBox::activated, this, &TForm1::ComboBox_Choose_deviceClick);
    connect(ui->Button_Get_current_parameters, &QPushButton::clicked, this,
            &TForm1::Button_Get_current_parametersClick);
    connect(ui->Button_Apply_Save_Wi_Fi, &QPushButton::clicked, this, &TForm1::Button_Apply_Save_Wi_FiClick);
    connect(ui->Button_Apply_Save_Fan, &QPushButton::clicked, this, &TForm1::Button_Apply_Save_FanClick);
    connect(ui->Button_Search_Wi_Fi, &QPushButton::clicked, this, &TForm1::Button_Search_Wi_FiClick);
    connect(ui->Button_Restore_default_parameters, &QPushButton::clicked, this,
            &TForm1::Button_Restore_default_parametersClick);
    connect(ui->Button_Reset_filter_timer, &QPushButton::clicked, this, &TForm1::Button_Reset_filter_timerClick);

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);

    const auto onChecked = [this](QRadioButton* button, void (TForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChecked(ui->RadioButton_master, &TForm1::RadioButton_masterClick);
    onChecked(ui->RadioButton_slave, &TForm1::RadioButton_slaveClick);
    onChecked(ui->RadioButton_without_router, &TForm1::RadioButton_without_routerClick);
    onChecked(ui->RadioButton_with_router, &TForm1::RadioButton_with_routerClick);

    connect(ui->ComboBox_Security_WI_FI, &QComboBox::activated, this, &TForm1::ComboBox_Security_WI_FIChange);
    connect(ui->ComboBox_IP_Slave, &QComboBox::activated, this, &TForm1::ComboBox_IP_SlaveChange);
    connect(ui->ComboBox_Language, &QComboBox::activated, this, &TForm1::ComboBox_LanguageChange);
    connect(ui->JvIPAddress_IP_Master, &kavlo::Ipv4AddressEdit::keyReleased, this,
            &TForm1::JvIPAddress_IP_MasterKeyUp);
    connect(ui->TrackBar_Humidity_sensor, &QSlider::valueChanged, this, &TForm1::TrackBar_Humidity_sensorChange);
    connect(ui->TrackBar_External_sensor2, &QSlider::valueChanged, this,
            &TForm1::TrackBar_External_sensor2Change);

    // The controller calls the enumerate handler itself during the rebuild of the device list.
    JvHidDeviceController1.setOnDeviceChange([this] {
        JvHidDeviceController1DeviceChange();
        emit deviceChangeHandled();
    });
    JvHidDeviceController1.setOnDeviceData(
        [this](kavlo::HidDevice& device, std::uint8_t reportId, std::span<const std::uint8_t> report) {
            JvHidDeviceController1DeviceData(device, reportId, report);
        });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Label_User_Manual && event->type() == QEvent::MouseButtonRelease)
        Label_User_ManualClick();
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate()
{
    for (QTimeEdit* field : {ui->JvTimeEdit_Timer_after_reacting_any_sensor, ui->JvTimeEdit_Timer_night_mode,
                             ui->JvTimeEdit_Timer_party_mode})
        field->setTime(QTime(0, 0));
    ProgramVersion = m_services.programVersion;
    // Selecting from code raises no change event, so nothing is stored here.
    ui->ComboBox_Language->setCurrentIndex(LanguageIndex);
    ApplyLanguage();
}

void TForm1::ApplyLanguage()
{
    struct Caption {
        QWidget* control;
        int id;
    };
    const Caption captions[] = {
        {ui->Label_Choose_device, 0},
        {ui->Label_Choose_device_mode, 10},
        {ui->Label_Choose_type_of_connection, 20},
        {ui->RadioButton_master, 30},
        {ui->RadioButton_slave, 40},
        {ui->RadioButton_without_router, 50},
        {ui->RadioButton_with_router, 60},
        {ui->Button_Get_current_parameters, 70},
        {ui->Button_Restore_default_parameters, 80},
        {ui->Label_Wi_Fi_name, 130},
        {ui->Label_type_security, 140},
        {ui->Label_Wi_Fi_channel, 210},
        {ui->Label_IP_Master, 220},
        {ui->Label_IP_Slave, 230},
        {ui->Label_Number_Slave, 240},
        {ui->Button_Apply_Save_Wi_Fi, 310},
        {ui->Button_Apply_Save_Fan, 310},
        {ui->CheckBox_Available_OFF_device, 320},
        {ui->Label_Direction, 330},
        {ui->RadioButton_Supply, 340},
        {ui->RadioButton_Exhaust, 350},
        {ui->Button_Reset_filter_timer, 410},
        {ui->Label_S_N, 420},
        {ui->Label_Language, 430},
        {ui->Label_Turn_off_timer, 450},
        {ui->Label_Timer_night_mode, 460},
        {ui->Label_Timer_party_mode, 470},
        {ui->CheckBox_Humidity_sensor, 480},
        {ui->CheckBox_External_sensor1, 490},
        {ui->CheckBox_External_sensor2, 500},
        {ui->Label_Create_By, 520},
        {ui->Label_User_Manual, 530},
        {ui->RadioButton_Supply_Exhaust_DUO, 600},
        {ui->RadioButton_Exhaust_DUO, 610},
        {ui->Label_Direction_DUO, 620},
        {ui->Label_Gateway, 630},
    };
    for (const Caption& caption : captions) {
        if (auto* label = qobject_cast<QLabel*>(caption.control))
            label->setText(textOf(caption.id));
        else if (auto* button = qobject_cast<QAbstractButton*>(caption.control))
            button->setText(textOf(caption.id));
    }

    ui->PageControl->setTabText(ui->PageControl->indexOf(ui->Wi_Fi), textOf(90));
    ui->PageControl->setTabText(ui->PageControl->indexOf(ui->Fan), textOf(100));
    ui->PageControl->setTabText(ui->PageControl->indexOf(ui->Filter), textOf(110));
    ui->PageControl->setTabText(ui->PageControl->indexOf(ui->Information), textOf(440));

    // The search button is narrow: a long caption goes onto two lines.
    ui->Button_Search_Wi_Fi->setText(
        kavlo::wrapToWidth(textOf(120), ui->Button_Search_Wi_Fi, ui->Button_Search_Wi_Fi->width() - 6));

    ui->Label_Password->setText(textOf(kavlo::passwordCaptionId(ui->RadioButton_master->isChecked(),
                                                                ui->RadioButton_without_router->isChecked())));
    if (!CurrentDevice) {
        ui->Panel_Wi_Fi_State_connection->setText(textOf(280));
        ui->Panel_Master_State_connection->setText(textOf(300));
    }
    ui->Label_Humidity_sensor->setText(
        fromUtf8(kavlo::humidityReadout(ui->TrackBar_Humidity_sensor->value(), LanguageIndex)));
    ui->Label_Timer_filter->setText(fromUtf8(kavlo::filterTimerText(0, LanguageIndex)));
    ui->Label_Versio_of_program->setText(
        fromUtf8(kavlo::versionCaption(ProgramVersion.toStdString(), LanguageIndex)));
    if (ui->ComboBox_Choose_device->currentIndex() < 0)
        ui->ComboBox_Choose_device->setEditText(textOf(540));
}

void TForm1::ComboBox_LanguageChange()
{
    const int picked = ui->ComboBox_Language->currentIndex();
    if (picked < 0 || picked >= kavlo::kLanguageCount)
        return;
    if (!m_services.languageStore.write(picked)) {
        showMessage(kavlo::kMessageLanguageNotSaved, kavlo::MessageKind::Error);
        // The list goes back to the language that is still in use.
        ui->ComboBox_Language->setCurrentIndex(LanguageIndex);
        return;
    }
    LanguageIndex = picked;
    ApplyLanguage();
}

void TForm1::Label_User_ManualClick()
{
}

void TForm1::SendParameter(std::uint8_t code, std::string_view payload)
{
    kavlo::sendParameter(CurrentDevice, code, payload);
}

std::string TForm1::toPayload(const QString& text)
{
    std::string payload;
    payload.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar unit : text)
        payload.push_back(static_cast<char>(unit.unicode() & 0xFF));
    return payload;
}

QString TForm1::fromPayload(std::string_view payload)
{
    QString text;
    text.reserve(static_cast<qsizetype>(payload.size()));
    for (const char byte : payload)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(byte))));
    return text;
}

void TForm1::pause(int milliseconds)
{
    m_services.sleeper.sleep(std::chrono::milliseconds(milliseconds));
}

kavlo::ParameterSink& TForm1::sink()
{
    return m_sink;
}

QString TForm1::textOf(int id) const
{
    return fromUtf8(kavlo::text(id, LanguageIndex));
}

void TForm1::showMessage(int textId, kavlo::MessageKind kind)
{
    m_services.notifier.showMessage(textOf(textId), kind);
}

void TForm1::FormSink::send(std::uint8_t code, std::string_view payload)
{
    m_form.SendParameter(code, payload);
}

void TForm1::FormSink::pause(std::chrono::milliseconds duration)
{
    m_form.m_services.sleeper.sleep(duration);
}

bool TForm1::TimerSwitch::isOn() const
{
    return m_timer->isActive();
}

void TForm1::TimerSwitch::switchOn()
{
    if (!m_timer->isActive())
        m_timer->start();
}

void TForm1::TimerSwitch::switchOff()
{
    m_timer->stop();
}

void TForm1::showUncut(QLineEdit* edit, const QString& text)
{
    const int limit = edit->property(kTypingLimit).toInt();
    edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
    edit->setText(text);
}
