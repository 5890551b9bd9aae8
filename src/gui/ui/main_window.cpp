#include "gui/ui/main_window.h"

#include "core/i18n/language_store.h"
#include "core/i18n/text_table.h"
#include "gui/ui/accessibility.h"
#include "gui/ui/crisp_painting.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/keyboard_access.h"
#include "gui/ui/notifier.h"
#include "gui/ui/window_style.h"
#include "ui_main_window.h"

#include <QCloseEvent>
#include <QIcon>

namespace kavlo {
namespace {

constexpr int kFontPixelSize = 11;

int validLanguage(int index)
{
    return index >= 0 && index < kLanguageCount ? index : kEnglish;
}

} // namespace

MainWindow::MainWindow(const FormServices& services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>()), m_services(services),
      m_languageIndex(validLanguage(services.languageIndex)), m_session(services.controller, services.clock)
{
    installScreenReaderInterfaces();
    m_ui->setupUi(this);
    setUpLook();
    m_keyboard = new KeyboardAccess(this, m_ui->PageControl);

    // The first control of the focus order, not the device list, takes the keyboard at start.
    m_ui->PageControl->setFocus();

    connectSignals();
    startUp();
    m_session.setListener(this);
    m_session.setJournal(services.journal);
    // The status poll runs for the window's whole life; it asks nothing while no unit is selected.
    m_session.startPolling();
}

MainWindow::~MainWindow()
{
    m_session.setListener(nullptr);
}

void MainWindow::setUpLook()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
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
    // "No devices" is the list's text, not a faint hint: it reads as plainly as a unit's entry.
    QPalette listColours = m_ui->ComboBox_Choose_device->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        listColours.setColor(group, QPalette::PlaceholderText, listColours.color(group, QPalette::ButtonText));
    m_ui->ComboBox_Choose_device->setPalette(listColours);
}

void MainWindow::connectSignals()
{
    connect(m_ui->ComboBox_Choose_device, &QComboBox::activated, this, &MainWindow::selectDevice);
    connect(m_ui->Button_Get_current_parameters, &QPushButton::clicked, this, &MainWindow::readSettings);
    connect(m_ui->Button_Restore_default_parameters, &QPushButton::clicked, this,
            &MainWindow::restoreDefaults);
    connect(m_ui->Wi_Fi, &WifiPage::applyClicked, this, &MainWindow::applyWifiSettings);
    connect(m_ui->Wi_Fi, &WifiPage::searchClicked, this, &MainWindow::searchNetworks);
    connect(m_ui->Fan, &FanPage::applyClicked, this, &MainWindow::applyFanSettings);
    connect(m_ui->Filter, &FilterPage::resetClicked, this, &MainWindow::resetFilterTimer);

    // A radio button's rule runs when it becomes checked, by the user or from a report. A slave
    // or a router always allows a password.
    const auto onChecked = [this](QRadioButton* button, bool passwordAllowed) {
        connect(button, &QRadioButton::toggled, this, [this, passwordAllowed](bool checked) {
            if (checked)
                showWifiMode(passwordAllowed);
        });
    };
    onChecked(m_ui->RadioButton_master, false);
    onChecked(m_ui->RadioButton_slave, true);
    onChecked(m_ui->RadioButton_without_router, false);
    onChecked(m_ui->RadioButton_with_router, true);

    connect(m_ui->ComboBox_Language, &QComboBox::activated, this, &MainWindow::changeLanguage);
}

void MainWindow::showWifiMode(bool passwordAllowed)
{
    m_ui->Wi_Fi->showMode(m_ui->RadioButton_master->isChecked(),
                          m_ui->RadioButton_without_router->isChecked(), passwordAllowed);
    // The password's caption and the controls shown change with the mode.
    refreshAccess();
}

void MainWindow::startUp()
{
    m_ui->Information->setProgramVersion(m_services.programVersion);
    // Selecting from code raises no change event, so nothing is stored here.
    m_ui->ComboBox_Language->setCurrentIndex(m_languageIndex);
    applyLanguage();
}

void MainWindow::applyLanguage()
{
    setCaptions({{m_ui->Label_Choose_device, 0},
                 {m_ui->Label_Choose_device_mode, 10},
                 {m_ui->Label_Choose_type_of_connection, 20},
                 {m_ui->RadioButton_master, 30},
                 {m_ui->RadioButton_slave, 40},
                 {m_ui->RadioButton_without_router, 50},
                 {m_ui->RadioButton_with_router, 60},
                 {m_ui->Button_Get_current_parameters, 70},
                 {m_ui->Button_Restore_default_parameters, 80},
                 {m_ui->Label_S_N, 420},
                 {m_ui->Label_Language, 430}},
                m_languageIndex);

    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Wi_Fi), textOf(90));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Fan), textOf(100));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Filter), textOf(110));
    m_ui->PageControl->setTabText(m_ui->PageControl->indexOf(m_ui->Information), textOf(440));

    m_ui->Wi_Fi->applyLanguage(m_languageIndex, m_session.selectedDevice() != nullptr);
    m_ui->Fan->applyLanguage(m_languageIndex);
    m_ui->Filter->applyLanguage(m_languageIndex);
    m_ui->Information->applyLanguage(m_languageIndex);

    paintStatus();
    // Shown while the list has no unit to show.
    m_ui->ComboBox_Choose_device->setPlaceholderText(textOf(540));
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
    const bool stored = m_services.languageStore.write(picked);
    // A choice that cannot be kept is still the user's choice for this run; the message, in the
    // language just picked, says that it will not last.
    m_languageIndex = picked;
    applyLanguage();
    if (!stored)
        showMessage(kMessageLanguageNotSaved, MessageKind::Warning);
}

QString MainWindow::textOf(int id) const
{
    return textIn(id, m_languageIndex);
}

void MainWindow::showMessage(int textId, MessageKind kind)
{
    m_services.notifier.showMessage(textOf(textId), kind);
}

} // namespace kavlo
