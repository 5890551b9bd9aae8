#include "gui/ui/ipv4_address_edit.h"

#include "gui/ui/crisp_painting.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace kavlo {
namespace {

constexpr int kOctetCount = 4;

bool validIndex(int i)
{
    return i >= 0 && i < kOctetCount;
}

} // namespace

Ipv4AddressEdit::Ipv4AddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The frame is no stop of the Tab key, its first number is; a click on the frame or its
    // caption's access key goes there too (focusInEvent). A focus proxy would do the same but drops
    // the first number out of the Tab key's way.
    setFocusPolicy(Qt::ClickFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);

    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
    for (int i = 0; i < kOctetCount; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setTextFormat(Qt::PlainText);
            dot->setAlignment(Qt::AlignCenter);
            dot->setForegroundRole(QPalette::Text);
            layout->addWidget(dot);
        }
        auto* field = new QLineEdit(QStringLiteral("0"), this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(validator);
        field->setAutoFillBackground(false);
        // The frame fills the ground behind all four numbers and the dots. A number filling its
        // own would cover part of the border at 150 and 175 %, where the border is two device
        // pixels wide and a number starts one and a half in: the border would be notched at the dots.
        QPalette see = field->palette();
        see.setBrush(QPalette::Base, Qt::transparent);
        field->setPalette(see);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i] { onFieldEdited(i); });
        layout->addWidget(field, 1);
        m_fields[static_cast<std::size_t>(i)] = field;
    }
    updateColours();
}

void Ipv4AddressEdit::setText(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != kOctetCount)
        return;
    std::array<std::uint8_t, 4> values{};
    for (int i = 0; i < kOctetCount; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return;
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || part.front() == QLatin1Char('+'))
            return;
        values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(value, 255));
    }
    setOctets(values);
}

std::optional<std::array<std::uint8_t, 4>> Ipv4AddressEdit::parsePasted(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = dotted.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    std::array<std::uint8_t, 4> values{};
    for (int i = 0; i < kOctetCount; ++i) {
        const int value = match.captured(i + 1).toInt();
        if (value > 255)
            return std::nullopt;
        values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    return values;
}

QString Ipv4AddressEdit::text() const
{
    const auto values = octets();
    return QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
}

std::uint8_t Ipv4AddressEdit::octet(int i) const
{
    if (!validIndex(i))
        return 0;
    const int value = m_fields[static_cast<std::size_t>(i)]->text().toInt();
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void Ipv4AddressEdit::setOctet(int i, std::uint8_t value)
{
    if (validIndex(i))
        m_fields[static_cast<std::size_t>(i)]->setText(QString::number(value));
}

std::array<std::uint8_t, 4> Ipv4AddressEdit::octets() const
{
    return {octet(0), octet(1), octet(2), octet(3)};
}

void Ipv4AddressEdit::setOctets(const std::array<std::uint8_t, 4>& values)
{
    for (int i = 0; i < kOctetCount; ++i)
        setOctet(i, values[static_cast<std::size_t>(i)]);
}

QLineEdit* Ipv4AddressEdit::field(int i) const
{
    return validIndex(i) ? m_fields[static_cast<std::size_t>(i)] : nullptr;
}

void Ipv4AddressEdit::onFieldEdited(int i)
{
    QLineEdit* field = m_fields[static_cast<std::size_t>(i)];
    if (field->text().toInt() > 255)
        field->setText(QStringLiteral("255"));
    // A full octet moves on to the next field, as address fields usually do.
    if (field->text().size() == 3 && field->cursorPosition() == 3 && i + 1 < kOctetCount) {
        QLineEdit* next = m_fields[static_cast<std::size_t>(i + 1)];
        next->setFocus(Qt::OtherFocusReason);
        next->selectAll();
        m_movedOnTo = i + 1;
    }
}

// A pasted address fills all four numbers, whichever number takes the paste; anything else pasted
// would end up as a scrap in one number, so it changes nothing.
void Ipv4AddressEdit::paste(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (const auto values = parsePasted(clipboard->text(mode)))
        setOctets(*values);
}

// The field's own menu, whose Paste takes a whole address as the keys do. The toolkit names none of
// its items; Paste is the one that shows the paste keys, in whatever language.
bool Ipv4AddressEdit::showContextMenu(QLineEdit* field, const QPoint& where)
{
    QMenu* menu = field->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (pasteKeys.isEmpty() || !action->text().endsWith(QLatin1Char('\t') + pasteKeys))
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { paste(QClipboard::Clipboard); });
        action->setEnabled(!field->isReadOnly()
                           && parsePasted(QGuiApplication::clipboard()->text(QClipboard::Clipboard)).has_value());
    }
    menu->popup(where);
    return true;
}

bool Ipv4AddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(m_fields.begin(), m_fields.end(), watched);
    if (it == m_fields.end())
        return QFrame::eventFilter(watched, event);
    const auto i = static_cast<int>(it - m_fields.begin());

    if (event->type() == QEvent::KeyRelease) {
        emit keyReleased();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QLineEdit* field = *it;
        const bool separator = key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma;
        // Shift, or the key that gives a dot a level up on some layouts, keeps the dot to come.
        if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_AltGr)
            return QFrame::eventFilter(watched, event);
        // The dot typed after a full number belongs to that number: the keyboard has already moved on.
        const bool movedOnBefore = std::exchange(m_movedOnTo, -1) == i;
        if (separator && movedOnBefore)
            return true;
        if (key->matches(QKeySequence::Paste)) {
            paste(QClipboard::Clipboard);
            return true;
        }
        if (separator && i + 1 < kOctetCount) {
            if (!field->text().isEmpty()) {
                m_fields[static_cast<std::size_t>(i + 1)]->setFocus(Qt::OtherFocusReason);
                m_fields[static_cast<std::size_t>(i + 1)]->selectAll();
            }
            return true;
        }
        const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
        const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left) && i > 0 && atStart) {
            QLineEdit* previous = m_fields[static_cast<std::size_t>(i - 1)];
            previous->setFocus(Qt::OtherFocusReason);
            previous->setCursorPosition(static_cast<int>(previous->text().size()));
            return true;
        }
        // The arrows move on from one number to the next, as the text of one field would.
        if (key->key() == Qt::Key_Right && i + 1 < kOctetCount && atEnd) {
            QLineEdit* next = m_fields[static_cast<std::size_t>(i + 1)];
            next->setFocus(Qt::OtherFocusReason);
            next->setCursorPosition(0);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        m_movedOnTo = -1;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The middle button pastes the text selected anywhere on the desktop, where there is such.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            paste(QClipboard::Selection);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        return showContextMenu(*it, static_cast<QContextMenuEvent*>(event)->globalPos());
    } else if (event->type() == QEvent::FocusOut) {
        QLineEdit* field = *it;
        if (field->text().isEmpty())
            field->setText(QStringLiteral("0"));
        if (m_movedOnTo == i)
            m_movedOnTo = -1;
    }
    return QFrame::eventFilter(watched, event);
}

// The style draws the border along half pixels at 125 and 150 %, where it is rounded away on some
// sides; drawn here, it covers whole device pixels at the field's very edge.
void Ipv4AddressEdit::paintEvent(QPaintEvent*)
{
    const QColor border = outlineTone(palette());
    paintCrispEdges(this, 1, border, border);
}

void Ipv4AddressEdit::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    m_fields[0]->setFocus(event->reason());
}

void Ipv4AddressEdit::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        updateColours();
}

// A disabled field shows the button face with grey text, an enabled one the window colours.
void Ipv4AddressEdit::updateColours()
{
    QPalette colours = palette();
    const QColor face = colours.color(QPalette::Active, QPalette::Button);
    if (colours.color(QPalette::Disabled, QPalette::Base) == face
        && colours.color(QPalette::Disabled, QPalette::Text) == QColor(Qt::gray))
        return;
    colours.setColor(QPalette::Disabled, QPalette::Base, face);
    colours.setColor(QPalette::Disabled, QPalette::Window, face);
    colours.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::gray));
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(Qt::gray));
    setPalette(colours);
}

} // namespace kavlo
