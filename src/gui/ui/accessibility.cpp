#include "gui/ui/accessibility.h"

#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/keyboard_access.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kavlo {
namespace {

constexpr char kReadOut[] = "readOut";

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A caption as it is read: without its access key, on one line.
QString spoken(const QString& caption)
{
    QString plain = fromUtf8(withoutMnemonic(caption.toStdString()));
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return plain.trimmed();
}

// "Version: " and "S/N:" name what follows them.
QString heading(int id, int languageIndex)
{
    QString name = fromUtf8(text(id, languageIndex)).trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name;
}

// A label that shows a value: its name says what the value is, and its text is the value.
class ReadOutAccessible : public QAccessibleWidget {
public:
    explicit ReadOutAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* label = static_cast<const QLabel*>(widget());
        switch (kind) {
        case QAccessible::Name:
            return label->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description:
            return label->text();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* readOutInterface(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kReadOut).toBool())
        return new ReadOutAccessible(label);
    return nullptr;
}

template <class Widget>
Widget* child(QWidget* window, const char* name)
{
    return window->findChild<Widget*>(QLatin1String(name));
}

void setName(QWidget* control, const QString& name)
{
    if (!control)
        return;
    control->setAccessibleName(name);
    // The text fields inside lists and time fields are what the keyboard is in.
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(name);
    if (qobject_cast<QAbstractSpinBox*>(control))
        if (auto* field = control->findChild<QLineEdit*>())
            field->setAccessibleName(name);
    if (auto* address = qobject_cast<Ipv4AddressEdit*>(control))
        for (int i = 0; i < 4; ++i)
            address->field(i)->setAccessibleName(name + QLatin1Char(' ') + QString::number(i + 1));
}

} // namespace

void nameControls(QWidget* window, int languageIndex)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(readOutInterface);
        return true;
    }();
    (void)factoryInstalled;

    // Buttons, check boxes and radio buttons say their own caption.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            button->setAccessibleName(spoken(button->text()));

    // Lists and fields say the caption that leads to them.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy()) {
            label->setAccessibleName(spoken(label->text()));
            setName(label->buddy(), spoken(label->text()));
        }
    }

    struct Borrowed {
        const char* control;
        const char* caption;
    };
    for (const Borrowed& borrowed : {Borrowed{"JvIPAddress_IP_Slave", "Label_IP_Slave"},
                                     Borrowed{"TrackBar_Humidity_sensor", "CheckBox_Humidity_sensor"},
                                     Borrowed{"TrackBar_External_sensor2", "CheckBox_External_sensor2"}}) {
        QWidget* caption = child<QWidget>(window, borrowed.caption);
        QString name;
        if (auto* label = qobject_cast<QLabel*>(caption))
            name = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(caption))
            name = button->text();
        setName(child<QWidget>(window, borrowed.control), spoken(name));
    }

    struct ReadOut {
        const char* label;
        QString name;
    };
    const ReadOut readOuts[] = {
        {"Label_Serial_number", heading(420, languageIndex)},
        {"Panel_Wi_Fi_State_connection", heading(kMessageWifiLinkName, languageIndex)},
        {"Panel_Master_State_connection", heading(kMessageMasterLinkName, languageIndex)},
        {"Label_Timer_filter", heading(kMessageFilterTimerName, languageIndex)},
        {"Label_Versio_of_program", heading(510, languageIndex)},
        {"Label_Humidity_sensor", heading(480, languageIndex)},
        {"Label_External_sensor2", heading(500, languageIndex)},
    };
    for (const ReadOut& readOut : readOuts) {
        if (auto* label = child<QLabel>(window, readOut.label)) {
            if (!label->property(kReadOut).toBool()) {
                label->setProperty(kReadOut, true);
                // An interface made before the label was a read-out would be kept for good.
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
            }
            label->setAccessibleName(readOut.name);
        }
    }

    if (QWidget* eye = KeyboardAccess::revealButton(window))
        eye->setAccessibleName(eye->toolTip());
}

} // namespace kavlo
