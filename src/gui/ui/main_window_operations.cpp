// The buttons that act on the selected unit: the pages read their fields into plain values and
// the session does the rest.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/notifier.h"
#include "gui/ui/setting_controls.h"

#include <QCloseEvent>

namespace kavlo {

SettingValues MainWindow::wifiForm() const
{
    SettingValues form = m_ui->Wi_Fi->form();
    form.setHeld(ParamDeviceMode, valueInPair({m_ui->RadioButton_master, m_ui->RadioButton_slave},
                                              settingRow(ParamDeviceMode)));
    form.setHeld(ParamConnectionType, valueInPair({m_ui->RadioButton_without_router, m_ui->RadioButton_with_router},
                                                  settingRow(ParamConnectionType)));
    return form;
}

// An action that needs a unit: with none listed the list reads "No devices", and asking the user
// to select one would send them looking for a unit that is not there.
void MainWindow::showNoUnit()
{
    showMessage(m_session.units().empty() ? kMessageNoUnit : 550);
}

void MainWindow::readSettings()
{
    if (!m_session.readSettings())
        showNoUnit();
}

void MainWindow::applyWifiSettings()
{
    reportApplyStop(m_session.applyWifi(wifiForm()));
}

void MainWindow::applyFanSettings()
{
    reportApplyStop(m_session.applyFan(m_ui->Fan->form()));
}

void MainWindow::reportApplyStop(std::optional<SettingStop> stop)
{
    if (!stop)
        showNoUnit();
    else if (*stop)
        m_services.notifier.showMessage(fromUtf8(stopMessage(*stop, m_languageIndex)));
}

void MainWindow::searchNetworks()
{
    if (!m_session.selectedDevice()) {
        showNoUnit();
        return;
    }
    m_ui->Wi_Fi->beginSearch();
    m_session.startSearch();
}

void MainWindow::networkFound(const std::string& name)
{
    m_ui->Wi_Fi->showFoundNetwork(name);
}

void MainWindow::searchFoundNothing()
{
    searchEnded();
    showMessage(kMessageNoNetworkFound, MessageKind::Information);
}

void MainWindow::searchEnded()
{
    m_ui->Wi_Fi->endSearch();
}

bool MainWindow::filterTimerShown() const
{
    return isVisible() && m_ui->PageControl->currentWidget() == m_ui->Filter;
}

void MainWindow::resetFilterTimer()
{
    if (!m_session.resetFilterTimer())
        showNoUnit();
}

void MainWindow::restoreDefaults()
{
    if (!m_session.restoreDefaults())
        showNoUnit();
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
