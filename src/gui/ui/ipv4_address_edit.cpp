#include "gui/ui/ipv4_address_edit.h"

#include "gui/ui/crisp_painting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>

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
    }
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
    } else if (event->type() == QEvent::FocusOut) {
        QLineEdit* field = *it;
        if (field->text().isEmpty())
            field->setText(QStringLiteral("0"));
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
