#include "gui/ui/accessibility.h"

#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/keyboard_access.h"
#include "gui/ui/text_field_accessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeEdit>

#include <algorithm>

namespace kavlo {
namespace {

constexpr char kReadOut[] = "readOut";
constexpr char kNotice[] = "notice";
// On the window: the language in which the fields that compose their spoken value speak it.
constexpr char kSpokenLanguage[] = "spokenLanguage";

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

// A heading as a name, without the colon that leads on to what follows it.
QString withoutColon(QString name)
{
    name = name.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name;
}

// "Version: " and "S/N:" name what follows them.
QString heading(int id, int languageIndex)
{
    return withoutColon(fromUtf8(text(id, languageIndex)));
}

template <class Widget>
Widget* named(const QWidget* window, const char* name)
{
    return window->findChild<Widget*>(QLatin1String(name));
}

// The panels that carry a heading of their own, and the heading. A panel without one (the
// password's, which holds two captions) stays unnamed, and so does a panel whose heading is the
// caption of the address field in it, which says it: a screen reader passes over the panel.
struct Heading {
    const char* panel;
    const char* label;
};
constexpr Heading kHeadings[] = {
    {"Panel3", "Label_Choose_device"},
    {"Panel1", "Label_Choose_device_mode"},
    {"Panel2", "Label_Choose_type_of_connection"},
    {"Panel_Wi_Fi_name", "Label_Wi_Fi_name"},
    {"Panel_Wi_Fi_channel", "Label_Wi_Fi_channel"},
    {"Panel_Number_of_slave", "Label_Number_Slave"},
    {"Panel_Direction_Fan_Calyx", "Label_Direction"},
    {"Panel_Direction_Fan_DUO", "Label_Direction_DUO"},
};

// Each slider and the read-out that shows its value in the setting's unit.
struct SliderReadOut {
    const char* slider;
    const char* readOut;
};
constexpr SliderReadOut kSliderReadOuts[] = {
    {"TrackBar_Humidity_sensor", "Label_Humidity_sensor"},
    {"TrackBar_External_sensor2", "Label_External_sensor2"},
};

// A text that is read, not edited: the value of a list or a time field as a screen reader
// speaks it. Nothing in it is selectable and the caret stays at its start.
class ReadOnlyText : public QAccessibleTextInterface {
public:
    virtual QString spokenText() const = 0;

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return spokenText().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(spokenText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAt(spokenText(), offset, kind, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceBefore(spokenText(), offset, kind, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAfter(spokenText(), offset, kind, start, end);
    }
};

// A label that shows a value: its name says what the value is, and its text is the value. One the
// keyboard reaches is a read-only field, which screen readers speak with its text; they speak a
// plain label by its name alone.
class ReadOutAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit ReadOutAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::Role role() const override
    {
        return reached() ? QAccessible::EditableText : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return widget()->accessibleName();
        case QAccessible::Value:
            return spokenText();
        case QAccessible::Description:
            // A field speaks its text already.
            return reached() ? QString() : spokenText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    using ReadOnlyText::text;

    QString spokenText() const override
    {
        const auto* label = static_cast<const QLabel*>(widget());
        const QVariant spoken = label->property(kSpokenValue);
        return spoken.isValid() ? spoken.toString() : label->text();
    }

private:
    bool reached() const { return (widget()->focusPolicy() & Qt::TabFocus) != 0; }
};

// What the window just did, in the status bar. Screen readers speak a notification when it is
// shown; its name is what it says whole (its text may be cut to its width), and nothing else of it
// is read, so that a cut text or its tooltip is not read after it.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

// A raised panel groups the controls in it. The toolkit reports a plain frame as a top-level
// window, which screen readers take for an inactive window and whose controls they then do not
// speak at all.
class GroupAccessible : public QAccessibleWidget {
public:
    explicit GroupAccessible(QWidget* group) : QAccessibleWidget(group, QAccessible::Grouping) {}
};

// A list speaks its caption as name and the item it shows as value; the toolkit's own gives the
// item as name and no value, and the caption only through a relation.
class ListAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit ListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
        // Screen readers follow a closed list's new item through the selection of its items,
        // which this toolkit does not offer them. The new item told as text put in, and selected
        // whole, is what they speak instead; its removal they would speak as a deletion.
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, list] {
            if (list->isEditable())
                return;
            QAccessibleTextInsertEvent shown(list, 0, spokenText());
            QAccessible::updateAccessibility(&shown);
        });
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value || (kind == QAccessible::Name && widget()->accessibleName().isEmpty()))
            return spokenText();
        // What tells one item from another beside its text: a unit's model and serial number.
        if (kind == QAccessible::Description && list()->currentIndex() >= 0)
            return list()->itemData(list()->currentIndex(), Qt::AccessibleDescriptionRole).toString();
        return QAccessibleWidget::text(kind);
    }
    using ReadOnlyText::text;

    QString spokenText() const override
    {
        const QComboBox* shown = list();
        if (shown->currentIndex() < 0 && !shown->isEditable())
            return shown->placeholderText().trimmed();
        return shown->currentText();
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = 0;
        *end = index == 0 ? characterCount() : 0;
    }
    int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }

    // The field of a list that takes typing is what the keyboard is in.
    int childCount() const override { return list()->lineEdit() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && list()->lineEdit() ? QAccessible::queryAccessibleInterface(list()->lineEdit()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* other) const override
    {
        return other && list()->lineEdit() && other->object() == list()->lineEdit() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view() && list()->view()->isVisible();
        state.editable = list()->isEditable();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

};

void sayInStatusBar(QWidget* window, const QString& words);

// A threshold slider speaks its value as its read-out shows it, in the setting's unit ("70 %RH",
// "50 %"), not as the slider's position (14, 10).
class ThresholdAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ThresholdAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {
        // A screen reader speaks a new value as a bare number, and this toolkit's bridge gives it
        // no text of a value or a changed description to speak instead. A value the user set is
        // said again with its unit as a notice of the window's status bar, as the status line's
        // are, once the page has put the new value in the read-out.
        QObject::connect(
            slider, &QSlider::valueChanged, slider,
            [this, slider] {
                if (slider->hasFocus())
                    sayInStatusBar(slider->window(), shown().text);
            },
            Qt::QueuedConnection);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        // The number with its unit follows the bare number a screen reader speaks.
        if (kind == QAccessible::Description || kind == QAccessible::Value)
            return shown().text;
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return shown().number; }
    void setCurrentValue(const QVariant& value) override
    {
        slider()->setValue(static_cast<int>(std::lround(value.toDouble() / step())));
    }
    QVariant maximumValue() const override { return slider()->maximum() * step(); }
    QVariant minimumValue() const override { return slider()->minimum() * step(); }
    QVariant minimumStepSize() const override { return slider()->singleStep() * step(); }

private:
    struct Shown {
        QString text;
        double number = 0;
        QString unit;
    };

    QSlider* slider() const { return static_cast<QSlider*>(widget()); }

    // The read-out: a number, then its unit.
    Shown shown() const
    {
        const QLabel* readOut = nullptr;
        for (const SliderReadOut& pair : kSliderReadOuts)
            if (slider()->objectName() == QLatin1String(pair.slider))
                readOut = named<QLabel>(slider()->window(), pair.readOut);
        if (!readOut)
            return {QString::number(slider()->value()), static_cast<double>(slider()->value()), {}};
        Shown shown{readOut->text(), 0, {}};
        qsizetype digits = 0;
        while (digits < shown.text.size() && shown.text[digits].isDigit())
            ++digits;
        shown.number = shown.text.left(digits).toDouble();
        shown.unit = shown.text.mid(digits).trimmed();
        return shown;
    }

    // The read-out shows the position times a fixed step.
    double step() const
    {
        const int position = slider()->value();
        return position != 0 ? shown().number / position : 1.0;
    }
};

// A second notice in the status bar, never shown, for what is said of the control that has the
// keyboard: the status line keeps what the window did.
void sayInStatusBar(QWidget* window, const QString& words)
{
    static const QLatin1String kName("Label_Spoken_change");
    auto* notice = window->findChild<QLabel*>(kName);
    if (!notice) {
        QWidget* bar = nullptr;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->property("statusBar").toBool())
                bar = widget;
        if (!bar)
            return;
        notice = new QLabel(bar);
        notice->setObjectName(kName);
        notice->setProperty(kNotice, true);
        notice->setFocusPolicy(Qt::NoFocus);
        notice->hide();
    }
    notice->setAccessibleName(words);
    announce(notice);
}

// A timer is one control that speaks its hours and minutes in words of the window's language,
// not its digits and separator ("01:30") or the toolkit's date value.
class TimerAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public ReadOnlyText {
public:
    explicit TimerAccessible(QTimeEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return spokenText();
        return QAccessibleWidget::text(kind);
    }
    using ReadOnlyText::text;

    QString spokenText() const override
    {
        const QVariant language = widget()->window()->property(kSpokenLanguage);
        const int languageIndex = language.isValid() ? language.toInt() : kEnglish;
        const QTime time = field()->time();
        return fromUtf8(spokenDuration(static_cast<std::uint32_t>(minutesOf(time) * 60), false, languageIndex));
    }

    // Minutes, the field's smallest step.
    QVariant currentValue() const override { return minutesOf(field()->time()); }
    void setCurrentValue(const QVariant& value) override
    {
        field()->setTime(QTime(0, 0).addSecs(value.toInt() * 60));
    }
    QVariant maximumValue() const override { return minutesOf(field()->maximumTime()); }
    QVariant minimumValue() const override { return minutesOf(field()->minimumTime()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    static int minutesOf(const QTime& time) { return time.hour() * 60 + time.minute(); }
    QTimeEdit* field() const { return static_cast<QTimeEdit*>(widget()); }
};

QAccessibleInterface* windowInterface(const QString& className, QObject* object)
{
    if (auto* label = qobject_cast<QLabel*>(object)) {
        if (label->property(kReadOut).toBool())
            return new ReadOutAccessible(label);
        if (label->property(kNotice).toBool())
            return new NoticeAccessible(label);
        return nullptr;
    }
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->property("statusBar").toBool())
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    // A plain frame, not a label or another control that draws a frame; the stack of a tab set's
    // pages, which the toolkit reports as a "layered pane" spoken before each page's first control.
    if (className == QLatin1String("QFrame") || qobject_cast<QStackedWidget*>(object))
        return new GroupAccessible(static_cast<QWidget*>(object));
    if (auto* list = qobject_cast<QComboBox*>(object))
        return new ListAccessible(list);
    if (auto* slider = qobject_cast<QSlider*>(object))
        return new ThresholdAccessible(slider);
    if (auto* field = qobject_cast<QTimeEdit*>(object))
        return new TimerAccessible(field);
    return nullptr;
}

// The toolkit tells screen readers of every name set, changed or not; a window that renamed all
// its controls at once (after a change of role) would flood them, and they drop what comes in a
// flood, such as the status line's notice.
void rename(QWidget* control, const QString& name)
{
    if (control->accessibleName() != name)
        control->setAccessibleName(name);
}

void setName(QWidget* control, const QString& name)
{
    if (!control)
        return;
    rename(control, name);
    // The text fields inside lists and time fields are what the keyboard is in.
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        rename(list->lineEdit(), name);
    if (qobject_cast<QAbstractSpinBox*>(control))
        if (auto* field = control->findChild<QLineEdit*>())
            rename(field, name);
    if (auto* address = qobject_cast<Ipv4AddressEdit*>(control))
        for (int i = 0; i < 4; ++i)
            rename(address->field(i), name + QLatin1Char(' ') + QString::number(i + 1));
}

} // namespace

void announce(QWidget* notice)
{
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void installScreenReaderInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        installTextFieldInterfaces();
        return true;
    }();
    (void)installed;
}

void nameControls(QWidget* window, int languageIndex)
{
    installScreenReaderInterfaces();
    window->setProperty(kSpokenLanguage, languageIndex);

    // Buttons, check boxes and radio buttons say their own caption.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            rename(button, spoken(button->text()));

    // Lists and fields say the caption that leads to them.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy()) {
            rename(label, spoken(label->text()));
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
        QWidget* caption = named<QWidget>(window, borrowed.caption);
        QString name;
        if (auto* label = qobject_cast<QLabel*>(caption))
            name = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(caption))
            name = button->text();
        setName(named<QWidget>(window, borrowed.control), spoken(name));
    }

    for (const Heading& heading : kHeadings) {
        auto* panel = named<QWidget>(window, heading.panel);
        auto* label = named<QLabel>(window, heading.label);
        if (panel && label)
            rename(panel, withoutColon(spoken(label->text())));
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
        if (auto* label = named<QLabel>(window, readOut.label)) {
            if (!label->property(kReadOut).toBool()) {
                label->setProperty(kReadOut, true);
                // An interface made before the label was a read-out would be kept for good.
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
            }
            rename(label, readOut.name);
        }
    }

    if (QWidget* eye = KeyboardAccess::revealButton(window))
        rename(eye, eye->toolTip());
}

} // namespace kavlo
