// The buttons that act on the selected unit: the pages read their fields into plain values and
// the session does the rest.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/i18n/text_table.h"
#include "gui/ui/notifier.h"

#include <QCloseEvent>

namespace kavlo {

WifiForm MainWindow::wifiForm() const
{
    WifiForm form = m_ui->Wi_Fi->form();
    form.master = m_ui->RadioButton_master->isChecked();
    form.withRouter = m_ui->RadioButton_with_router->isChecked();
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

void MainWindow::reportApplyStop(std::optional<ApplyStop> stop)
{
    if (!stop) {
        showNoUnit();
        return;
    }
    // A setting without a value is named by the caption the user sees above it.
    auto noValue = [this](int captionId) {
        m_services.notifier.showMessage(textOf(kMessageNoValueChosen) + textOf(captionId));
    };
    switch (*stop) {
    case ApplyStop::None:
        break;
    case ApplyStop::NameEmpty:
        showMessage(570);
        break;
    case ApplyStop::PasswordTooShort:
        showMessage(580);
        break;
    case ApplyStop::NameTooLong:
        showMessage(kavlo::kMessageNameTooLong);
        break;
    case ApplyStop::PasswordTooLong:
        showMessage(kavlo::kMessagePasswordTooLong);
        break;
    case ApplyStop::NoChannel:
        noValue(210);
        break;
    case ApplyStop::NoSlaveNumber:
        noValue(240);
        break;
    case ApplyStop::BadTurnOffTimer:
        noValue(450);
        break;
    case ApplyStop::BadNightTimer:
        noValue(460);
        break;
    case ApplyStop::BadPartyTimer:
        noValue(470);
        break;
    }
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
