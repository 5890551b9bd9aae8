#include "gui/ui/keyboard_access.h"

#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace kavlo {
namespace {

constexpr char kRevealButton[] = "Button_Reveal_password";

// The focus order: the tab set, then the controls of each page, then the top of the window.
constexpr const char* kFocusOrder[] = {
    "PageControl",
    // Wi-Fi
    "ComboBox_IP_Slave", "JvIPAddress_IP_Slave", "Button_Apply_Save_Wi_Fi", "ComboBox_Security_WI_FI",
    "Edit_Password", kRevealButton, "Button_Search_Wi_Fi", "ComboBox_Wi_Fi_name", "ComboBox_Wi_Fi_channel",
    "JvIPAddress_IP_Master", "JvGateway", "ComboBox_Number_Slave",
    "Panel_Wi_Fi_State_connection", "Panel_Master_State_connection",
    // Fan
    "CheckBox_Available_OFF_device", "Button_Apply_Save_Fan", "TrackBar_Humidity_sensor",
    "JvTimeEdit_Timer_after_reacting_any_sensor", "JvTimeEdit_Timer_night_mode", "JvTimeEdit_Timer_party_mode",
    "CheckBox_Humidity_sensor", "CheckBox_External_sensor1", "TrackBar_External_sensor2", "CheckBox_External_sensor2",
    "RadioButton_Supply", "RadioButton_Exhaust", "RadioButton_Exhaust_DUO", "RadioButton_Supply_Exhaust_DUO",
    // Filter
    "Button_Reset_filter_timer", "Label_Timer_filter",
    // Information
    "Label_Versio_of_program",
    // top
    "RadioButton_master", "RadioButton_slave", "RadioButton_without_router", "RadioButton_with_router",
    "ComboBox_Choose_device", "Button_Get_current_parameters", "Button_Restore_default_parameters",
    "ComboBox_Language",
};

constexpr const char* kReadOnlyStops[] = {
    "Panel_Wi_Fi_State_connection", "Panel_Master_State_connection", "Label_Timer_filter", "Label_Versio_of_program",
};

// Captions that lead to the control they name.
struct Buddy {
    const char* label;
    const char* control;
};
constexpr Buddy kBuddies[] = {
    {"Label_Choose_device", "ComboBox_Choose_device"},
    {"Label_Language", "ComboBox_Language"},
    {"Label_Wi_Fi_name", "ComboBox_Wi_Fi_name"},
    {"Label_type_security", "ComboBox_Security_WI_FI"},
    {"Label_Password", "Edit_Password"},
    {"Label_Wi_Fi_channel", "ComboBox_Wi_Fi_channel"},
    {"Label_IP_Master", "JvIPAddress_IP_Master"},
    {"Label_Gateway", "JvGateway"},
    {"Label_Number_Slave", "ComboBox_Number_Slave"},
    {"Label_IP_Slave", "ComboBox_IP_Slave"},
    {"Label_Turn_off_timer", "JvTimeEdit_Timer_after_reacting_any_sensor"},
    {"Label_Timer_night_mode", "JvTimeEdit_Timer_night_mode"},
    {"Label_Timer_party_mode", "JvTimeEdit_Timer_party_mode"},
};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString captionText(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return static_cast<const QAbstractButton*>(control)->text();
}

void setCaptionText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else
        static_cast<QAbstractButton*>(control)->setText(text);
}

// The English caption of a caption in the given language, for a letter a Chinese caption can take.
std::string englishOf(const QString& caption, int languageIndex)
{
    QString plain = caption;
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (int id = 0; id < kMessageCount * kLanguageCount; id += kLanguageCount)
        if (fromUtf8(text(id, languageIndex)) == plain)
            return std::string(text(id, kEnglish));
    return {};
}

// The tab set is marked at its current tab, a field inside a composed control at the whole control.
QWidget* markedControl(QWidget* focus)
{
    for (QWidget* up = focus->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<Ipv4AddressEdit*>(up))
            return up;
    return focus;
}

} // namespace

// A ring around the control that has the keyboard, drawn over the window in the selection colour
// and thick enough to be seen at a glance on every kind of control. It lies just outside the
// control, so it covers none of what the control shows.
class FocusMark : public QWidget {
public:
    explicit FocusMark(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("FocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        connect(qApp, &QApplication::focusChanged, this, &FocusMark::follow);
    }

    void follow()
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* window = parentWidget();
        if (!focus || !window->isAncestorOf(focus) || !focus->isVisible()) {
            watch(nullptr);
            hide();
            return;
        }
        QWidget* target = markedControl(focus);
        watch(target);
        QRect area = target->rect();
        // A tab opens into its page: the ring is open below it, where it would cover the top line
        // of the page's frame.
        const auto* tabs = qobject_cast<QTabBar*>(target);
        if (tabs && tabs->currentIndex() >= 0)
            area = tabs->tabRect(tabs->currentIndex());
        const QRect onWindow(target->mapTo(window, area.topLeft()), area.size());
        const int out = kGap + kWidth;
        const int below = tabs ? 0 : out;
        setGeometry(onWindow.adjusted(-out, -out, out, below));
        const QRegion whole(rect());
        setMask(whole.subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, tabs ? 0 : -kWidth))));
        raise();
        show();
        update();
    }

    static constexpr int kWidth = 2;
    static constexpr int kGap = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void watch(QWidget* target)
    {
        if (m_target == target)
            return;
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target;
        if (m_target)
            m_target->installEventFilter(this);
    }

    QPointer<QWidget> m_target;
};

// A heading is underlined in full, which hides the line under its access key. Under the key's
// letter a second line, a line's width below the first, shows the key; the heading is made that
// much taller below its text, which stays where it was.
class HeadingKeyMark : public QObject {
public:
    explicit HeadingKeyMark(QLabel* heading) : QObject(heading), m_textHeight(heading->height())
    {
        const QFontMetrics metrics(heading->font());
        heading->setAlignment((heading->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        m_textTop = (m_textHeight - metrics.height()) / 2;
        heading->setContentsMargins(0, m_textTop, 0, 0);
        heading->resize(heading->width(), std::max(heading->height(), m_textTop + metrics.ascent()
                                                                          + metrics.underlinePos() + 3 * lineOf(metrics)));
        heading->installEventFilter(this);
    }

    static int lineOf(const QFontMetrics& metrics) { return std::max(1, metrics.lineWidth()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* heading = static_cast<QLabel*>(watched);
        static_cast<QObject*>(heading)->event(event);
        const QString caption = heading->text();
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= caption.size())
            return true;
        const QFontMetrics metrics(heading->font());
        const QString plain = QString(caption).remove(amp, 1);
        const QRect text = heading->style()->itemTextRect(metrics, heading->contentsRect(), heading->alignment(),
                                                          heading->isEnabled(), plain);
        const int left = text.left() + metrics.horizontalAdvance(plain.left(amp));
        const int width = metrics.horizontalAdvance(plain.mid(amp, 1));
        const int line = lineOf(metrics);
        QPainter painter(heading);
        painter.fillRect(QRect(left, text.top() + metrics.ascent() + metrics.underlinePos() + 2 * line, width, line),
                         heading->palette().color(heading->foregroundRole()));
        return true;
    }

private:
    int m_textHeight;
    int m_textTop = 0;
};

KeyboardAccess::KeyboardAccess(QWidget* window, QTabWidget* pages)
    : QObject(window), m_window(window), m_pages(pages), m_mark(new FocusMark(window))
{
    // The eye of the password field is a button of its own in the focus order.
    if (auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit_Password"))) {
        if (auto* eye = edit->findChild<QToolButton*>()) {
            eye->setObjectName(QLatin1String(kRevealButton));
            eye->setFocusPolicy(Qt::TabFocus);
        }
    }
    setBuddies();
    setFocusOrder();
    findKeyedControls();
    for (QRadioButton* radio : window->findChildren<QRadioButton*>()) {
        if (!radio->autoExclusive())
            continue;
        connect(radio, &QAbstractButton::toggled, this, [this, radio](bool checked) {
            if (checked)
                followCheck(radio);
        });
        if (radio->isChecked())
            followCheck(radio);
    }
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && label->font().underline())
            new HeadingKeyMark(label);
    connect(m_pages, &QTabWidget::currentChanged, m_mark, &FocusMark::follow);
    // Told after the new control has had its focus-in event: there it is still the one before.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { m_focusBefore = now; });
    // Seen before any control, so that no list or field takes the page keys for itself.
    qApp->installEventFilter(this);
}

KeyboardAccess::~KeyboardAccess()
{
    qApp->removeEventFilter(this);
}

QWidget* KeyboardAccess::revealButton(QWidget* window)
{
    return window->findChild<QWidget*>(QLatin1String(kRevealButton));
}

void KeyboardAccess::setBuddies()
{
    for (const Buddy& buddy : kBuddies) {
        auto* label = m_window->findChild<QLabel*>(QLatin1String(buddy.label));
        auto* control = m_window->findChild<QWidget*>(QLatin1String(buddy.control));
        if (label && control)
            label->setBuddy(control);
    }
}

void KeyboardAccess::setFocusOrder()
{
    QList<QWidget*> order;
    for (const char* name : kFocusOrder) {
        QWidget* control = m_window->findChild<QWidget*>(QLatin1String(name));
        if (auto* address = qobject_cast<Ipv4AddressEdit*>(control)) {
            // One stop, at the first number, whichever way Tab comes; the other numbers are
            // reached with the dot and the arrow keys.
            for (int i = 0; i < 4; ++i)
                order << address->field(i);
        } else if (control == m_pages) {
            order << m_pages->tabBar();
        } else if (control) {
            order << control;
        }
    }
    // What the unit and the program report, read-only, is a stop of its own at the end of its page,
    // so that the keyboard alone reaches it and a screen reader reads it.
    for (const char* name : kReadOnlyStops)
        if (QWidget* readOut = m_window->findChild<QWidget*>(QLatin1String(name)))
            readOut->setFocusPolicy(Qt::TabFocus);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Set once the order stands: the toolkit orders only the controls that Tab reaches.
    for (Ipv4AddressEdit* address : m_window->findChildren<Ipv4AddressEdit*>())
        for (int i = 1; i < 4; ++i)
            address->field(i)->setFocusPolicy(Qt::ClickFocus);
}

void KeyboardAccess::findKeyedControls()
{
    for (const char* name : kFocusOrder) {
        QWidget* control = m_window->findChild<QWidget*>(QLatin1String(name));
        if (!control)
            continue;
        QList<QWidget*> keyed;
        for (const Buddy& buddy : kBuddies)
            if (qstrcmp(buddy.control, name) == 0)
                keyed << m_window->findChild<QLabel*>(QLatin1String(buddy.label));
        if (qobject_cast<QAbstractButton*>(control) && control->objectName() != QLatin1String(kRevealButton))
            keyed << control;
        keyed.removeAll(nullptr);
        if (!keyed.isEmpty())
            m_keyed.push_back({control, keyed});
    }
}

QList<QWidget*> KeyboardAccess::keyedControls(int page) const
{
    QWidget* pageWidget = page >= 0 ? m_pages->widget(page) : nullptr;
    if (page >= 0 && !pageWidget)
        return {};
    const auto inView = [&](const QWidget* control) {
        return pageWidget ? pageWidget->isAncestorOf(control) : !m_pages->isAncestorOf(control);
    };
    QList<QWidget*> keyed;
    for (const auto& [control, captions] : m_keyed)
        if (inView(control))
            keyed << captions;
    return keyed;
}

void KeyboardAccess::markCaptions(int languageIndex)
{
    const auto mark = [&](const QList<QWidget*>& controls, std::u32string& taken) {
        std::vector<MnemonicCaption> captions;
        for (const QWidget* control : controls) {
            const QString plain = fromUtf8(withoutMnemonic(captionText(control).toStdString()));
            captions.push_back({plain.toStdString(), englishOf(plain, languageIndex)});
        }
        const std::vector<std::string> marked = markMnemonics(captions, taken);
        for (qsizetype i = 0; i < controls.size(); ++i)
            setCaptionText(controls[i], fromUtf8(marked[static_cast<std::size_t>(i)]));
    };
    std::u32string always;
    mark(keyedControls(-1), always);
    for (int page = 0; page < m_pages->count(); ++page) {
        std::u32string taken = always;
        mark(keyedControls(page), taken);
    }

    if (QWidget* eye = revealButton(m_window)) {
        const QString show = fromUtf8(text(kMessageShowPassword, languageIndex));
        eye->setToolTip(show);
        if (auto* button = qobject_cast<QToolButton*>(eye); button && button->defaultAction())
            button->defaultAction()->setToolTip(show);
    }
}

bool KeyboardAccess::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* radio = qobject_cast<QRadioButton*>(watched))
            tabIntoGroup(radio, static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_window && !m_window->isAncestorOf(widget))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter presses the button that has the keyboard, as Space does.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
        && (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget))) {
        static_cast<QAbstractButton*>(widget)->animateClick();
        return true;
    }
    // An Alt+letter that is the access key of nothing on view reaches the control as a key press,
    // and a text field would take its letter as typed.
    const Qt::KeyboardModifiers chord = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (chord == Qt::AltModifier && !key->text().isEmpty() && key->text().front().isPrint())
        return true;
    // A time field is one stop: Tab leaves it rather than going from its hours to its minutes.
    if (auto* time = qobject_cast<QDateTimeEdit*>(widget); time && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (QWidget* next = stopBeside(time, forward, [time](QWidget* other) { return time->isAncestorOf(other); }))
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Shift+Tab from a later number of an address field leaves the field, as Tab does.
    const bool backtab = key->key() == Qt::Key_Backtab
                         || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (backtab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (auto* address = qobject_cast<Ipv4AddressEdit*>(widget->parentWidget()); address && widget != address->field(0)) {
            if (QWidget* previous = stopBeside(address->field(0), false,
                                               [address](QWidget* other) { return address->isAncestorOf(other); }))
                previous->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & Qt::AltModifier))
        return false;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    int step = 0;
    if (key->key() == Qt::Key_Tab)
        step = shift ? -1 : 1;
    else if (key->key() == Qt::Key_Backtab)
        step = -1;
    else if (key->key() == Qt::Key_PageDown && !shift)
        step = 1;
    else if (key->key() == Qt::Key_PageUp && !shift)
        step = -1;
    if (step == 0)
        return false;
    switchPage(step);
    return true;
}

// A group of radio buttons is one stop for Tab, at the button that is checked, however it came to
// be checked (a unit's report checks one from code). Tab passes over the others, so it never
// enters the group at a button it would leave at once: a screen reader is told of the button the
// keyboard comes to last, and would name the one left behind. A check made from code while the
// keyboard is on another button of the group takes the keyboard with it, as a click does.
void KeyboardAccess::followCheck(QRadioButton* checked)
{
    const auto group = checked->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (QRadioButton* radio : group)
        if (radio->autoExclusive())
            radio->setFocusPolicy(radio == checked ? Qt::FocusPolicy(radio->focusPolicy() | Qt::TabFocus)
                                                   : Qt::FocusPolicy(radio->focusPolicy() & ~Qt::TabFocus));
    // After the event that checked it: an arrow key checks the next button before it moves there.
    QTimer::singleShot(0, checked, [checked, group] {
        QWidget* focus = QApplication::focusWidget();
        if (checked->isChecked() && focus != checked && group.contains(focus))
            checked->setFocus(Qt::OtherFocusReason);
    });
}

// A group of radio buttons is one stop for Tab, at the button that is checked, as the arrow keys
// move within the group.
void KeyboardAccess::tabIntoGroup(QRadioButton* radio, Qt::FocusReason reason)
{
    if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) || !radio->autoExclusive()
        || radio->isChecked() || !m_window->isAncestorOf(radio))
        return;
    const auto group = radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    const auto checked = std::find_if(group.begin(), group.end(), [](const QRadioButton* other) {
        return other->autoExclusive() && other->isChecked() && other->isVisible() && other->isEnabled();
    });
    if (checked == group.end())
        return;
    const bool leaving = std::find(group.begin(), group.end(), m_focusBefore.data()) != group.end();
    if (!leaving) {
        (*checked)->setFocus(reason);
        return;
    }
    // Out of the group past its other buttons, in the direction of the key.
    if (QWidget* next = stopBeside(radio, reason == Qt::TabFocusReason,
                                   [&](QWidget* other) { return group.contains(other); }))
        next->setFocus(reason);
}

QWidget* KeyboardAccess::stopBeside(QWidget* from, bool forward, const std::function<bool(QWidget*)>& within) const
{
    for (QWidget* next = from; (next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) != from;) {
        const bool stop = (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy()
                          && next->isVisible() && next->isEnabled() && m_window->isAncestorOf(next) && !within(next);
        if (stop)
            return next;
    }
    return nullptr;
}

void KeyboardAccess::switchPage(int step)
{
    const int count = m_pages->count();
    if (count == 0)
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool onPage = focus && m_pages->currentWidget() && m_pages->currentWidget()->isAncestorOf(focus);
    int page = m_pages->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        page = (page + step + count) % count;
        if (m_pages->isTabEnabled(page))
            break;
    }
    m_pages->setCurrentIndex(page);
    // A control of the page left behind is hidden now: the keyboard goes to the tabs.
    if (onPage)
        m_pages->tabBar()->setFocus(Qt::TabFocusReason);
}

} // namespace kavlo
