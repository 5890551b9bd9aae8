// The buttons that act on the selected unit: the pages read their fields into plain values and
// the session does the rest.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "core/settings/operations.h"
#include "gui/ui/accessibility.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/notifier.h"
#include "gui/ui/setting_controls.h"

#include <QCloseEvent>
#include <QLabel>

#include <algorithm>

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

SettingValues MainWindow::formOf(SettingTab tab) const
{
    return tab == SettingTab::Wifi ? wifiForm() : m_ui->Fan->form();
}

void MainWindow::applyWifiSettings()
{
    apply(SettingTab::Wifi);
}

void MainWindow::applyFanSettings()
{
    apply(SettingTab::Fan);
}

std::vector<const SettingRow*> MainWindow::rowsOf(SettingTab tab, bool shown) const
{
    const SettingValues wifi = wifiForm();
    const WifiLayout layout = wifiLayout(wifi.number(ParamDeviceMode).value_or(1),
                                         wifi.number(ParamConnectionType).value_or(2));
    const UnitEntry* unit = m_session.selectedUnit();
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : settingRows()) {
        const bool onTab = (row.layouts & layout) != 0 && (!unit || appliesTo(row.models, unit->model));
        if (row.tab == tab && onTab == shown)
            rows.push_back(&row);
    }
    return rows;
}

namespace {

// A caption as a list names it: without the limits in brackets or the colon that leads on.
QString settingName(const QString& caption)
{
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(')')) || name.endsWith(QChar(0xFF09)))
        if (const qsizetype open = std::max(name.lastIndexOf(QLatin1Char('(')), name.lastIndexOf(QChar(0xFF08))); open > 0)
            name.truncate(open);
    name = name.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name.trimmed();
}

} // namespace

bool MainWindow::confirmUnreceivedApply(SettingTab tab, std::uint64_t unitId)
{
    if (unitId == m_receivedUnit)
        return true;
    QString question = textOf(kMessageApplyUnread);
    QStringList hidden;
    for (const SettingRow* row : rowsOf(tab, false))
        if (const QString name = settingName(textOf(row->captionId)); !hidden.contains(name))
            hidden << name;
    if (!hidden.isEmpty())
        question += QStringLiteral("\n\n") + textOf(kMessageApplyHidden) + QStringLiteral("\n") + hidden.join(QLatin1Char('\n'));
    question += QStringLiteral("\n\n") + textOf(kMessageApplyAnyway);
    return askAbout(unitId, question);
}

// The box waits for the user while the bus goes on: a Yes counts only for the unit it was asked
// about, still selected.
bool MainWindow::askAbout(std::uint64_t unitId, const QString& question)
{
    if (!m_services.notifier.ask(question))
        return false;
    const UnitEntry* unit = m_session.selectedUnit();
    return unit && unit->id == unitId;
}

// An apply writes a tab's settings, then reads the unit back: the status line says whether the
// unit holds what the tab shows.
void MainWindow::apply(SettingTab tab)
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit) {
        showNoUnit();
        return;
    }
    const std::uint64_t id = unit->id;
    // A form the unit cannot take is told before anything is asked.
    const SettingValues form = formOf(tab);
    if (const SettingStop refused = tab == SettingTab::Wifi ? validateWifi(form) : validateFan(form)) {
        reportApplyStop(refused);
        return;
    }
    if (!confirmUnreceivedApply(tab, id))
        return;
    const std::optional<SettingStop> stop = tab == SettingTab::Wifi ? m_session.applyWifi(form) : m_session.applyFan(form);
    reportApplyStop(stop);
    if (!stop || *stop)
        return;
    Pending pending{tab == SettingTab::Wifi ? Done::WifiApply : Done::FanApply, id, {}, {}};
    for (const SettingRow* row : rowsOf(tab, true))
        if (const SettingValue* value = form.find(row->code))
            pending.written.set(row->code, *value);
    showStatus(0);
    m_session.readSettings();
    awaitDone(std::move(pending));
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
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit) {
        showNoUnit();
        return;
    }
    const std::uint64_t id = unit->id;
    if (!askAbout(id, textOf(kMessageConfirmFilterReset)))
        return;
    showStatus(0);
    m_session.resetFilterTimer();
    m_session.readFilterTimer();
    awaitDone({Done::FilterReset, id, {}, {}});
}

void MainWindow::restoreDefaults()
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit) {
        showNoUnit();
        return;
    }
    const std::uint64_t id = unit->id;
    if (!askAbout(id, textOf(kMessageConfirmRestore)))
        return;
    showStatus(0);
    m_session.restoreDefaults();
    awaitDone({Done::Restore, id, {}, {}});
}

// Taken once the session has the work in hand: a batch may go out and end within the call that
// queued it, and the idle that follows belongs to no one then.
void MainWindow::awaitDone(Pending pending)
{
    m_pending = std::move(pending);
    if (!m_session.busy())
        idle();
}

void MainWindow::settingsReceived()
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit)
        return;
    m_receivedUnit = unit->id;
    if (!m_pending || m_pending->unit != unit->id || m_pending->done == Done::FilterReset)
        return;
    const Pending done = std::move(*m_pending);
    m_pending.reset();
    if (done.done == Done::Restore) {
        showStatus(kStatusRestored);
        recordVerdict(Outcome::Held);
        return;
    }
    // The tab as it shows the unit's values now, against what it wrote.
    const SettingTab tab = done.done == Done::WifiApply ? SettingTab::Wifi : SettingTab::Fan;
    const SettingValues now = formOf(tab);
    std::vector<int> differ;
    std::vector<std::string> differingKeys;
    for (const auto& [code, value] : done.written.all()) {
        const SettingValue* read = now.find(code);
        const int caption = settingRow(code).captionId;
        if (!read || *read != value)
            differingKeys.emplace_back(settingRow(code).key);
        if ((!read || *read != value) && std::ranges::find(differ, caption) == differ.end())
            differ.push_back(caption);
    }
    if (!differ.empty())
        showStatus(kStatusReadBackDiffers, differ);
    else
        showStatus(tab == SettingTab::Wifi ? kStatusWifiWritten : kStatusFanWritten);
    recordVerdict(differ.empty() ? Outcome::Held : Outcome::HeldDifferently, std::move(differingKeys));
}

void MainWindow::recordVerdict(Outcome outcome, std::vector<std::string> differing)
{
    Verdict verdict;
    verdict.outcome = outcome;
    verdict.differing = std::move(differing);
    m_session.operationEnded(verdict);
}

void MainWindow::journalNotWritten(const std::string& /*reason*/)
{
    m_status.journalNotWritten = true;
    paintStatus();
}

// The filter timer the unit reports after a reset it was sent.
void MainWindow::filterTimerReported(int seconds)
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (m_pending && m_pending->done == Done::FilterReset && unit && unit->id == m_pending->unit)
        m_pending->filterSeconds = seconds;
}

// Nothing is left to send or wait for: a filter reset has been read back or was not answered, and
// an apply or a restore whose settings did not all come back was not answered.
void MainWindow::idle()
{
    if (!m_pending)
        return;
    const Pending done = std::move(*m_pending);
    m_pending.reset();
    const bool reset = done.filterSeconds && filterTimerWasReset(static_cast<std::uint32_t>(*done.filterSeconds));
    if (done.done != Done::FilterReset)
        showStatus(kStatusNotReadBack);
    else if (!done.filterSeconds)
        showStatus(kStatusFilterNotReadBack);
    else
        showStatus(reset ? kStatusFilterReset : kStatusFilterNotReset);
    if (done.refused)
        recordVerdict(Outcome::NotTaken);
    else if (done.done != Done::FilterReset || !done.filterSeconds)
        recordVerdict(Outcome::Unconfirmed);
    else
        recordVerdict(reset ? Outcome::Held : Outcome::HeldDifferently, reset ? std::vector<std::string>{} : std::vector<std::string>{"filter_timer"});
}

void MainWindow::showStatus(int textId, std::vector<int> captionIds)
{
    m_status = {textId, std::move(captionIds), false};
    paintStatus();
    // Said aloud as it is done, as a sighted user sees the line change; a cleared line is not.
    if (textId != 0)
        announce(m_ui->Label_Status);
}

// The status line in the language of the moment, cut to its width; whole in its tooltip and for
// screen readers.
void MainWindow::paintStatus()
{
    QString full = m_status.textId != 0 ? textOf(m_status.textId) : QString();
    QStringList names;
    for (const int id : m_status.captionIds)
        names << settingName(textOf(id));
    full += names.join(QStringLiteral(", "));
    if (m_status.journalNotWritten)
        full += (full.isEmpty() ? QString() : QStringLiteral(" ")) + textOf(kStatusJournalNotWritten);
    QLabel* line = m_ui->Label_Status;
    const QString shown = line->fontMetrics().elidedText(full, Qt::ElideRight, line->width());
    line->setText(shown);
    line->setToolTip(shown == full ? QString() : full);
    line->setAccessibleName(full);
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
