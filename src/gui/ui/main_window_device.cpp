// The list of units and what the selected unit reports, as the session hands them over.
#include "gui/ui/main_window.h"
#include "ui_main_window.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "gui/ui/form_painting.h"
#include "gui/ui/setting_controls.h"
#include "gui/ui/window_style.h"

#include <QTimer>

#include <algorithm>

namespace kavlo {
namespace {

// Payload text: each byte as the character U+0000..U+00FF.
QString fromPayload(std::string_view payload)
{
    QString text;
    text.reserve(static_cast<qsizetype>(payload.size()));
    for (const char byte : payload)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(byte))));
    return text;
}

} // namespace

void MainWindow::unitsChanged()
{
    QComboBox* list = m_ui->ComboBox_Choose_device;
    list->clear();
    const auto& units = m_session.units();
    for (std::size_t i = 0; i < units.size(); ++i) {
        list->addItem(QStringLiteral("%1. KAVLO RX 4").arg(i + 1));
        describeUnitEntry(static_cast<int>(i));
    }
    // An apply or a restore waiting for a unit that is gone is answered by nothing.
    if (m_pending && std::ranges::none_of(units, [this](const UnitEntry& unit) { return unit.id == m_pending->unit; })) {
        m_pending.reset();
        showStatus(0);
    }
    if (!units.empty()) {
        list->setCurrentIndex(m_session.selectedIndex());
        showSelectedUnit();
    } else {
        setBackgroundColour(list, kStatusRed);
        m_ui->Label_Serial_number->clear();
        m_ui->Wi_Fi->showLinksLost();
        m_ui->Filter->showFilterTimer(0);
    }
    emit deviceChangeHandled();
}

// Every entry reads "N. KAVLO RX 4"; its model, and its serial number once the unit has told it,
// tell two units apart for the mouse and for a screen reader.
void MainWindow::describeUnitEntry(int index)
{
    const auto& units = m_session.units();
    if (index < 0 || index >= static_cast<int>(units.size()))
        return;
    const UnitEntry& unit = units[static_cast<std::size_t>(index)];
    QString description = QString::fromLatin1(modelName(unit.model));
    if (const auto serial = m_serials.find(unit.id); serial != m_serials.end() && !serial->second.isEmpty())
        description += QStringLiteral(", ") + textOf(420).trimmed() + QLatin1Char(' ') + serial->second;
    QComboBox* list = m_ui->ComboBox_Choose_device;
    list->setItemData(index, description, Qt::ToolTipRole);
    list->setItemData(index, description, Qt::AccessibleDescriptionRole);
}

void MainWindow::unitNotAccessible()
{
    // Not from inside the rebuild: the message box runs its own event loop.
    QTimer::singleShot(0, this, [this] { showMessage(kMessageNoAccess, MessageKind::Error); });
}

void MainWindow::unitInUse()
{
    if (m_pending)
        m_pending->refused = true;
    // A search refused with it has ended.
    searchEnded();
    QTimer::singleShot(0, this, [this] { showMessage(kMessageUnitInUse, MessageKind::Error); });
}

void MainWindow::writeTimedOut()
{
    if (m_pending)
        m_pending->refused = true;
    searchEnded();
    QTimer::singleShot(0, this, [this] { showMessage(kMessageWriteTimedOut, MessageKind::Error); });
}

void MainWindow::selectDevice()
{
    m_session.select(m_ui->ComboBox_Choose_device->currentIndex());
    // What the status line says is about the unit before.
    if (const UnitEntry* unit = m_session.selectedUnit(); m_pending && unit && unit->id != m_pending->unit)
        m_pending.reset();
    showStatus(0);
    showSelectedUnit();
}

void MainWindow::showSelectedUnit()
{
    const UnitEntry* unit = m_session.selectedUnit();
    if (!unit)
        return;
    // Another unit may have come on the node of the one shown: its serial number is not this one's.
    if (m_shownUnit != 0 && unit->id != m_shownUnit)
        m_ui->Label_Serial_number->clear();
    m_shownUnit = unit->id;
    setBackgroundColour(m_ui->ComboBox_Choose_device, kStatusLime);
    m_ui->Fan->showModel(unit->model);
}

void MainWindow::formChanged(const std::vector<FormUpdate>& updates)
{
    for (const FormUpdate& update : updates) {
        showUpdate(update);
        if (update.code == ParamFilterTimer)
            filterTimerReported(std::get<int>(update.value));
    }
    // The last answer of the read chain: every setting has come in.
    for (const FormUpdate& update : updates)
        if (update.code == std::end(kReadChain)[-1]) {
            settingsReceived();
            break;
        }
}

// The role, connection type and serial number sit above the tabs; every other field belongs to
// one page.
void MainWindow::showUpdate(const FormUpdate& update)
{
    switch (update.code) {
    case ParamDeviceMode:
        showInPair({m_ui->RadioButton_master, m_ui->RadioButton_slave}, settingRow(ParamDeviceMode), update.value);
        break;
    case ParamConnectionType:
        showInPair({m_ui->RadioButton_without_router, m_ui->RadioButton_with_router}, settingRow(ParamConnectionType),
                   update.value);
        break;
    case ParamSerialNumber: {
        const std::string& serial = std::get<std::string>(update.value);
        m_ui->Label_Serial_number->setText(fromPayload(serial));
        if (const UnitEntry* unit = m_session.selectedUnit()) {
            m_serials[unit->id] = fromPayload(serial);
            describeUnitEntry(m_session.selectedIndex());
        }
        break;
    }
    default:
        if (!m_ui->Wi_Fi->showUpdate(update) && !m_ui->Fan->showUpdate(update))
            m_ui->Filter->showUpdate(update);
        break;
    }
}

} // namespace kavlo
