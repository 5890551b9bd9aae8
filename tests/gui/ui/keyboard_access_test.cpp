/*
 * Keyboard tests of the main form as a user has it, shown and active: the Tab and Shift+Tab order
 * page by page against a fixed list of control names, radio groups entered at their checked
 * button, the password eye, access keys that are unique, drawn and working in every language,
 * page-switching keys, address and time fields as single stops, Enter and Space on buttons, stray
 * Alt letters, and the focus ring around each kind of control. Focus is always judged by control
 * name: controlOf maps an inner widget, such as one number of an address field or a list's editor,
 * to the named control that holds it.
 */
#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "support/form_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace kavlo::test {
namespace {

// Turns the UTF-8 view from the text table into a QString using its length, so the view needs no
// terminating zero.
QString textIn(int id, int language)
{
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The window shown and active, as a user has it.
struct ShownForm : FormHarness {
    // The form is shown and activated before any test step, since focus only moves within the
    // active window; a window that never becomes active is recorded as a failure but the test goes
    // on.
    explicit ShownForm(int language = kEnglish) : FormHarness(language)
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QTabWidget* pages() const { return find<QTabWidget>("PageControl"); }
};

// The control that a focused widget belongs to, by the name the form gives it.
QString controlOf(const QWidget* focus)
{
    // Walks up from the focused widget: any tab bar counts as the tab set, otherwise the first
    // widget with a name of its own not beginning with qt_, the prefix Qt gives its inner widgets;
    // with none found, <unnamed>.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QTabBar*>(w))
            return QStringLiteral("PageControl");
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    }
    return QStringLiteral("<unnamed>");
}

// The focus order of the form: the tab set, its pages' controls, then the top of the window.
const char* const kFocusOrder[] = {
    "PageControl",
    "ComboBox_IP_Slave", "JvIPAddress_IP_Slave", "Button_Apply_Save_Wi_Fi", "ComboBox_Security_WI_FI",
    "Edit_Password", "Button_Reveal_password", "Button_Search_Wi_Fi", "ComboBox_Wi_Fi_name", "ComboBox_Wi_Fi_channel",
    "JvIPAddress_IP_Master", "JvGateway", "ComboBox_Number_Slave",
    "Panel_Wi_Fi_State_connection", "Panel_Master_State_connection",
    "CheckBox_Available_OFF_device", "Button_Apply_Save_Fan", "TrackBar_Humidity_sensor",
    "JvTimeEdit_Timer_after_reacting_any_sensor", "JvTimeEdit_Timer_night_mode", "JvTimeEdit_Timer_party_mode",
    "CheckBox_Humidity_sensor", "CheckBox_External_sensor1", "TrackBar_External_sensor2", "CheckBox_External_sensor2",
    "RadioButton_Supply", "RadioButton_Exhaust", "RadioButton_Exhaust_DUO", "RadioButton_Supply_Exhaust_DUO",
    "Button_Reset_filter_timer", "Label_Timer_filter",
    "Label_Versio_of_program",
    "RadioButton_master", "RadioButton_slave", "RadioButton_without_router", "RadioButton_with_router",
    "ComboBox_Choose_device", "Button_Get_current_parameters", "Button_Restore_default_parameters",
    "ComboBox_Language",
};

// Tab from the tab set round to it again; each control once however many fields it has.
QStringList tabRound(ShownForm& h, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Presses Tab (or Shift+Tab) from the tab bar until the tab bar has focus again, at most 80
    // times, twice the 40 names of the focus list, so a cycle that never returns still ends. Only
    // a change of control is recorded, so the four numbers of an address field count once; a
    // control met again after another one is recorded again and fails the comparison.
    h.pages()->tabBar()->setFocus(Qt::TabFocusReason);
    QStringList seen;
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        const QString control = controlOf(QApplication::focusWidget());
        if (control == QLatin1String("PageControl"))
            break;
        if (seen.isEmpty() || seen.back() != control)
            seen << control;
    }
    return seen;
}

QStringList reachable(ShownForm& h)
{
    // Expected stops in the list's order: each named control that is shown and enabled, a radio
    // button only when checked. A name with no widget fails the check and is left out.
    QStringList expected;
    for (const char* name : kFocusOrder) {
        if (name == QLatin1String("PageControl"))
            continue;
        QWidget* control = h.form->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        // A group of radio buttons is one stop, at the button that is checked.
        const auto* radio = qobject_cast<QRadioButton*>(control);
        if (control && control->isVisible() && control->isEnabled() && (!radio || radio->isChecked()))
            expected << QLatin1String(name);
    }
    return expected;
}

TEST(Keyboard, TabReachesEveryShownControlInTheFormsOrder)
{
    ShownForm h;
    struct Layout {
        const char* role;
        const char* connection;
    };
    // Three settings of the role and connection radio buttons; under each, every page is checked
    // forward and back.
    for (const Layout layout : {Layout{"RadioButton_master", "RadioButton_without_router"},
                                Layout{"RadioButton_slave", "RadioButton_with_router"},
                                Layout{"RadioButton_master", "RadioButton_with_router"}}) {
        h.find<QRadioButton>(layout.role)->setChecked(true);
        h.find<QRadioButton>(layout.connection)->setChecked(true);
        for (int page = 0; page < h.pages()->count(); ++page) {
            SCOPED_TRACE(testing::Message() << layout.role << " " << layout.connection << " page " << page);
            h.pages()->setCurrentIndex(page);
            const QStringList expected = reachable(h);
            // Both sides are joined into one line of names so a failure prints the whole sequence.
            EXPECT_EQ(tabRound(h).join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
            // Shift+Tab must visit the same stops exactly in reverse.
            QStringList backwards = expected;
            std::reverse(backwards.begin(), backwards.end());
            EXPECT_EQ(tabRound(h, Qt::ShiftModifier).join(QLatin1Char(' ')).toStdString(),
                      backwards.join(QLatin1Char(' ')).toStdString());
        }
    }
}

// The controls that took the keyboard, in order: a screen reader is told of each as it takes it
// (the last it is told of is the one it names).
struct FocusEvents {
    // Records the widget given focus at each change, a null pointer when focus leaves the
    // application; the connection is tied to context, so it ends when the struct is destroyed.
    FocusEvents()
    {
        QObject::connect(qApp, &QApplication::focusChanged, &context,
                         [this](QWidget*, QWidget* now) { seen.push_back(now); });
    }
    QObject context;
    std::vector<QWidget*> seen;
};

// A radio button checked from code (a unit's report) is the one Tab and screen readers come to:
// the keyboard never passes through the other button of its group, whose name a screen reader
// would then speak while the keyboard is on the checked one; and a check from code while the
// keyboard is on the other button takes the keyboard with it.
TEST(Keyboard, ARadioGroupCheckedFromCodeIsEnteredAtItsCheckedButton)
{
    struct Case {
        const char* checked;
        const char* other;
        const char* beside; // the stop after the group
    };
    const Case cases[] = {
        {"RadioButton_slave", "RadioButton_master", "RadioButton_without_router"},
        {"RadioButton_with_router", "RadioButton_without_router", "ComboBox_Choose_device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        ShownForm h;
        auto* checked = h.find<QRadioButton>(c.checked);
        auto* other = h.find<QRadioButton>(c.other);
        {
            FocusEvents events;
            checked->setChecked(true);
            // Lets any queued reaction to the check run before the keyboard is placed after the
            // group.
            QCoreApplication::processEvents();
            h.find<QWidget>(c.beside)->setFocus(Qt::OtherFocusReason);
            // Only the focus changes caused by the Backtab are judged.
            events.seen.clear();
            // Backtab from the stop after the group must land on the checked button and never pass
            // through the other one, not even for a single focus event.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), checked);
            ASSERT_FALSE(events.seen.empty());
            EXPECT_EQ(events.seen.back(), checked);
            EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), other), 0);
        }
        {
            FocusEvents events;
            // The keyboard is on the checked button here; checking the other one from code must
            // move focus to it, with that change reported last.
            other->setChecked(true);
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), other) << "the keyboard stays behind";
            ASSERT_FALSE(events.seen.empty());
            EXPECT_EQ(events.seen.back(), other);
        }
    }
}

TEST(Keyboard, ThePasswordEyeIsAButtonOfTheKeyboardWithATooltipInTheLanguage)
{
    // The tooltip is the table's text for kMessageShowPassword in each language tried.
    for (int language : {kEnglish, 0, 2}) {
        ShownForm h(language);
        auto* eye = h.find<QToolButton>("Button_Reveal_password");
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->toolTip(), textIn(kMessageShowPassword, language));
        auto* password = h.find<QLineEdit>("Edit_Password");
        eye->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(eye->hasFocus());
        // The first Space shows the password in plain text, the second hides it again.
        QTest::keyClick(eye, Qt::Key_Space);
        EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
        QTest::keyClick(eye, Qt::Key_Space);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    }
}

// Captions that carry an access key in one view: the always shown part and one page.
QList<QWidget*> keyed(const MainWindow& form, int page)
{
    // A widget outside the tab widget is always in view; one inside it only when it lies on the
    // given page. Hidden controls on that page count too, as visibility is not checked. A label
    // counts only with a buddy, a button only with text.
    const auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QList<QWidget*> controls;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const bool inView = pages->isAncestorOf(w) ? pages->widget(page)->isAncestorOf(w) : true;
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if (inView && ((label && label->buddy()) || (button && !button->text().isEmpty())))
            controls << w;
    }
    return controls;
}

QString caption(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    // Anything that is not a label is cast to a button unchecked; keyed returns only labels and
    // buttons.
    return static_cast<const QAbstractButton*>(w)->text();
}

void expectKeysUnique(const MainWindow& form, const std::string& state)
{
    const auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    for (int page = 0; page < pages->count(); ++page) {
        // A fresh map per page, since keys only need to differ within one view.
        std::map<QKeySequence, QString> owners;
        for (const QWidget* w : keyed(form, page)) {
            const QKeySequence key = QKeySequence::mnemonic(caption(w));
            EXPECT_FALSE(key.isEmpty()) << state << " page " << page << ": " << w->objectName().toStdString()
                                        << " \"" << caption(w).toStdString() << "\" has no access key";
            if (key.isEmpty())
                continue;
            // On a duplicate, emplace keeps the first owner and returns it, so the message names
            // both controls.
            const auto [owner, added] = owners.emplace(key, w->objectName());
            EXPECT_TRUE(added) << state << " page " << page << ": " << w->objectName().toStdString() << " and "
                               << owner->second.toStdString() << " share " << key.toString().toStdString();
        }
    }
}

TEST(Keyboard, EveryViewHasItsOwnAccessKeyOnEveryCaptionInEveryLanguage)
{
    // Lists and fields are reached through the caption that leads to them.
    const char* const fields[] = {"ComboBox_Choose_device", "ComboBox_Language", "ComboBox_Wi_Fi_name",
                                  "ComboBox_Security_WI_FI", "Edit_Password", "ComboBox_Wi_Fi_channel",
                                  "JvIPAddress_IP_Master", "JvGateway", "ComboBox_Number_Slave", "ComboBox_IP_Slave",
                                  "JvTimeEdit_Timer_after_reacting_any_sensor", "JvTimeEdit_Timer_night_mode",
                                  "JvTimeEdit_Timer_party_mode"};
    for (int language = 0; language < kLanguageCount; ++language) {
        FormHarness h(language);
        // Maps each buddy's name to a label leading to it; only presence is checked.
        std::map<QString, const QLabel*> leadsTo;
        for (const QLabel* label : h.form->findChildren<QLabel*>())
            if (label->buddy())
                leadsTo[label->buddy()->objectName()] = label;
        for (const char* field : fields)
            EXPECT_TRUE(leadsTo.contains(QLatin1String(field))) << language << ": no caption leads to " << field;

        // Checked first in the form's default state; the slave state follows below.
        expectKeysUnique(*h.form, "language " + std::to_string(language));
        // The password caption is rewritten with the mode, and keeps a key of its own.
        h.find<QRadioButton>("RadioButton_slave")->setChecked(true);
        expectKeysUnique(*h.form, "slave, language " + std::to_string(language));
        // In slave mode the password caption, read through withoutMnemonic, must equal text 200 of
        // the table in the same language.
        EXPECT_EQ(withoutMnemonic(caption(h.find<QLabel>("Label_Password")).toStdString()),
                  textIn(200, language).toStdString());
    }
}

// A heading is underlined in full; the one that leads to a list shows its access key beneath that
// line, under the key's letter alone.
TEST(Keyboard, AHeadingShowsItsAccessKeyBelowItsUnderline)
{
    ShownForm h;
    // Columns of the heading's picture with ink below the row that underlines it in full.
    const auto belowUnderline = [](QLabel* heading) {
        // The heading is grabbed as a picture; a pixel is ink when its gray level is below 128.
        const QImage image = heading->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto ink = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        // The underline is the row with the most ink.
        int underline = 0;
        int most = 0;
        for (int y = 0; y < image.height(); ++y) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                count += ink(x, y) ? 1 : 0;
            // Strict greater-than keeps the first row on a tie.
            if (count > most) {
                most = count;
                underline = y;
            }
        }
        QList<int> columns;
        // Each column with ink at least two rows below the underline is listed once, in rising x.
        for (int x = 0; x < image.width(); ++x)
            for (int y = underline + 2; y < image.height(); ++y)
                if (ink(x, y)) {
                    columns << x;
                    break;
                }
        return std::pair{columns, static_cast<int>(image.width())};
    };
    const auto [keyed, width] = belowUnderline(h.find<QLabel>("Label_Choose_device"));
    ASSERT_FALSE(keyed.isEmpty()) << "no mark under the access key";
    // Columns rise in x, so last minus first is the mark's span; for a heading 160 pixels wide it
    // must stay under 20.
    EXPECT_LT(keyed.back() - keyed.front(), width / 8) << "the mark is wider than a letter";
    EXPECT_TRUE(belowUnderline(h.find<QLabel>("Label_Choose_device_mode")).first.isEmpty())
        << "a heading without a key has nothing below its line";
}

// Alt and the letter of a caption, as the keyboard of its script types it.
void pressAccessKey(const QString& caption)
{
    // Takes the first key of the caption's mnemonic, Alt plus the letter. Qt's key codes for
    // letters are the upper-case Unicode values, so lowering that value gives the character the
    // key types, in any script.
    const QKeyCombination key = QKeySequence::mnemonic(caption)[0];
    ASSERT_NE(key.key(), Qt::Key_unknown) << caption.toStdString();
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key.key(),
                        QString(QChar(static_cast<char16_t>(key.key()))).toLower(), key.keyboardModifiers());
}

TEST(Keyboard, AnAccessKeyTakesTheKeyboardToItsControl)
{
    for (int language : {kEnglish, 0, 2, 4}) {
        ShownForm h(language);
        for (const char* name : {"Label_type_security", "Label_Password", "Label_Wi_Fi_channel", "Label_Language",
                                 "Label_Choose_device"}) {
            const QLabel* label = h.find<QLabel>(name);
            // Starting from the tab bar each time, only the access key can move focus to the
            // buddy.
            h.pages()->tabBar()->setFocus();
            pressAccessKey(label->text());
            EXPECT_EQ(controlOf(QApplication::focusWidget()), label->buddy()->objectName())
                << language << " " << name << " " << label->text().toStdString();
        }
        // A button's key presses it.
        QSignalSpy clicks(h.find<QPushButton>("Button_Get_current_parameters"), &QPushButton::clicked);
        pressAccessKey(h.find<QPushButton>("Button_Get_current_parameters")->text());
        // The click may arrive after the key event returns, so the spy is polled for up to 2000
        // ms; exactly one click is expected.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 2000)) << language;
    }
}

TEST(Keyboard, PageKeysSwitchTabsFromEveryControlAndLeaveListsAlone)
{
    ShownForm h;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    // Ctrl+Tab and Ctrl+PageDown go one page on; Ctrl+Shift+Tab, sent as Backtab or as Tab, and
    // Ctrl+PageUp go one back.
    const Key keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    struct Start {
        int page;
        const char* control;
        const char* connection; // the lists of the Wi-Fi page differ by connection type
    };
    const char* const without = "RadioButton_without_router";
    const char* const with = "RadioButton_with_router";
    const Start starts[] = {
        {0, "PageControl", without}, {0, "ComboBox_Security_WI_FI", without}, {0, "Edit_Password", without},
        {0, "ComboBox_Wi_Fi_channel", without}, {0, "ComboBox_Wi_Fi_name", with}, {0, "JvIPAddress_IP_Master", with},
        {0, "Button_Reveal_password", without}, {1, "TrackBar_Humidity_sensor", without},
        {1, "JvTimeEdit_Timer_night_mode", without}, {1, "CheckBox_Humidity_sensor", without},
        {1, "RadioButton_Supply", without}, {2, "Button_Reset_filter_timer", without},
        {3, "ComboBox_Language", without}, {3, "ComboBox_Choose_device", without}, {3, "RadioButton_master", without},
        {0, "Button_Get_current_parameters", with},
    };
    const auto lists = h.form->findChildren<QComboBox*>();
    const auto sliders = h.form->findChildren<QSlider*>();
    for (const Start& start : starts) {
        for (const Key& key : keys) {
            SCOPED_TRACE(testing::Message() << start.control << " key " << key.key << " step " << key.step);
            // Connection and page are set again before each key, as the previous key moved to
            // another page.
            h.find<QRadioButton>(start.connection)->setChecked(true);
            h.pages()->setCurrentIndex(start.page);
            QWidget* control = h.form->findChild<QWidget*>(QLatin1String(start.control));
            ASSERT_NE(control, nullptr);
            // For the tab set the keyboard sits on its tab bar.
            if (control == h.pages())
                control = h.pages()->tabBar();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(controlOf(QApplication::focusWidget()), QLatin1String(start.control));
            // A snapshot of every list's index and every slider's value, to show the key changed
            // none of them.
            std::map<const QWidget*, int> before;
            for (const QComboBox* list : lists)
                before[list] = list->currentIndex();
            for (const QSlider* slider : sliders)
                before[slider] = slider->value();
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
            // Pages wrap round four: from page 0 a step of -1 gives (0 - 1 + 4) % 4 = 3, and from
            // page 3 a step of 1 gives 0.
            EXPECT_EQ(h.pages()->currentIndex(), (start.page + key.step + 4) % 4);
            for (const QComboBox* list : lists)
                EXPECT_EQ(list->currentIndex(), before[list]) << list->objectName().toStdString();
            for (const QSlider* slider : sliders)
                EXPECT_EQ(slider->value(), before[slider]) << slider->objectName().toStdString();
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // Focus must not stay on a widget of the page that was left.
            EXPECT_TRUE(QApplication::focusWidget()->isVisible());
        }
    }
}

// An address field is one stop, entered at its first number from either side; the dot and the
// arrow keys go from number to number inside it.
TEST(Keyboard, AnAddressFieldIsOneStopEnteredAtItsFirstNumber)
{
    ShownForm h;
    h.find<QRadioButton>("RadioButton_with_router")->setChecked(true);
    auto* master = h.find<Ipv4AddressEdit>("JvIPAddress_IP_Master");
    auto* gateway = h.find<Ipv4AddressEdit>("JvGateway");
    struct Case {
        const char* label;
        QWidget* from;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
    };
    // Tab from the master address's first or last number goes on to the gateway's first number,
    // and Shift+Tab from any gateway number back to the master's first, so the field is left and
    // entered whole.
    const Case cases[] = {
        {"Tab into the master address", h.find<QWidget>("ComboBox_Wi_Fi_name"), Qt::NoModifier, master->field(0)},
        {"Tab from its first number to the gateway", master->field(0), Qt::NoModifier, gateway->field(0)},
        {"Tab from its last number to the gateway", master->field(3), Qt::NoModifier, gateway->field(0)},
        {"Shift+Tab from the gateway", gateway->field(0), Qt::ShiftModifier, master->field(0)},
        {"Shift+Tab from the gateway's third number", gateway->field(2), Qt::ShiftModifier, master->field(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(c.from, Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.to);
    }

    master->setText(QStringLiteral("10.1.2.50"));
    master->field(0)->setFocus(Qt::TabFocusReason);
    // With "10" in the first number, position 2 is its end, so Right moves on to the start of the
    // next number.
    master->field(0)->setCursorPosition(2);
    QTest::keyClick(master->field(0), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), master->field(1)) << "Right at the end of a number";
    EXPECT_EQ(master->field(1)->cursorPosition(), 0);
    QTest::keyClick(master->field(1), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), master->field(0)) << "Left at the start of a number";
    // Left at the start of a number goes back with the cursor at the end of the previous one, 2
    // for "10".
    EXPECT_EQ(master->field(0)->cursorPosition(), 2);
    QTest::keyClick(master->field(0), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), master->field(0)) << "Left inside a number";
    // The dot moves on as well, without being typed into either number.
    QTest::keyClick(master->field(0), Qt::Key_Period);
    EXPECT_EQ(QApplication::focusWidget(), master->field(1)) << "the dot";
    EXPECT_EQ(master->text(), QStringLiteral("10.1.2.50"));

    // The caption's access key goes to the first number as well.
    h.pages()->tabBar()->setFocus();
    pressAccessKey(h.find<QLabel>("Label_Gateway")->text());
    EXPECT_EQ(QApplication::focusWidget(), gateway->field(0));
}

// A timer is one stop too: Tab leaves it from its hours as from its minutes.
TEST(Keyboard, ATimeFieldIsOneStop)
{
    ShownForm h;
    // On this page the focus list runs through the three timers as after reacting, night, party.
    h.pages()->setCurrentIndex(1);
    auto* turnOff = h.find<QTimeEdit>("JvTimeEdit_Timer_after_reacting_any_sensor");
    auto* night = h.find<QTimeEdit>("JvTimeEdit_Timer_night_mode");
    auto* party = h.find<QTimeEdit>("JvTimeEdit_Timer_party_mode");
    // From the hours and from the minutes alike, Tab goes to the party timer and Shift+Tab to the
    // turn-off timer, with no stop at the other section.
    for (const QDateTimeEdit::Section section : {QDateTimeEdit::HourSection, QDateTimeEdit::MinuteSection}) {
        SCOPED_TRACE(section);
        night->setFocus(Qt::OtherFocusReason);
        night->setCurrentSection(section);
        QTest::keyClick(night, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), party);
        night->setFocus(Qt::OtherFocusReason);
        night->setCurrentSection(section);
        QTest::keyClick(night, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), turnOff);
    }
}

TEST(Keyboard, EnterAndSpacePressTheButtonThatHasTheKeyboard)
{
    ShownForm h;
    auto* apply = h.find<QPushButton>("Button_Apply_Save_Wi_Fi");
    auto* password = h.find<QLineEdit>("Edit_Password");
    auto* eye = h.find<QToolButton>("Button_Reveal_password");
    // Return, keypad Enter and Space each press the focused button: one click of apply, one change
    // of the password's echo mode through the eye, each polled for up to 2000 ms as the press may
    // be delivered later.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        QSignalSpy clicks(apply, &QPushButton::clicked);
        apply->setFocus(Qt::TabFocusReason);
        QTest::keyClick(apply, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 2000));

        const QLineEdit::EchoMode before = password->echoMode();
        eye->setFocus(Qt::TabFocusReason);
        QTest::keyClick(eye, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return password->echoMode() != before; }, 2000));
    }
}

// Alt with a letter that is no access key in view does nothing: a text field must not take the
// letter as typed, nor a list as a jump to an item.
TEST(Keyboard, AnAltLetterThatIsNoAccessKeyDoesNothing)
{
    ShownForm h;
    h.find<QRadioButton>("RadioButton_slave")->setChecked(true);
    auto* password = h.find<QLineEdit>("Edit_Password");
    auto* name = h.find<QComboBox>("ComboBox_Wi_Fi_name");
    // The access keys in view on page 0, each as toString writes it and lowered, such as alt+p;
    // whenever a key is in view, the letters a, l and t count as taken.
    const QString keysInView = [&] {
        QString keys;
        for (QWidget* w : keyed(*h.form, 0))
            keys += QKeySequence::mnemonic(caption(w)).toString().toLower();
        return keys;
    }();
    QChar unused;
    // The first letter from a to z not among them; Qt's letter keys run in order from Key_A, so
    // its key is Key_A plus the letter's offset.
    for (char16_t letter = u'a'; letter <= u'z' && unused.isNull(); ++letter)
        if (!keysInView.contains(QChar(letter)))
            unused = QChar(letter);
    ASSERT_FALSE(unused.isNull());
    const auto key = static_cast<Qt::Key>(Qt::Key_A + (unused.unicode() - u'a'));
    for (QLineEdit* field : {password, name->lineEdit()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setText(QStringLiteral("password"));
        field->setFocus(Qt::TabFocusReason);
        // Cursor at the end, so a typed letter would be appended.
        field->end(false);
        QTest::keyClick(field, key, Qt::AltModifier);
        EXPECT_EQ(field->text(), QStringLiteral("password"));
        QTest::keyClick(field, key);
        EXPECT_EQ(field->text(), QStringLiteral("password") + unused) << "a plain letter is still typed";
    }
}

// The focus mark: a ring in the selection colour all round the control, outside what it shows.
TEST(Keyboard, TheFocusMarkRingsEveryKindOfControl)
{
    ShownForm h;
    struct Case {
        int page;
        const char* control;
        bool router;
    };
    const Case cases[] = {
        {0, "PageControl", false}, {0, "Button_Apply_Save_Wi_Fi", false}, {0, "ComboBox_Security_WI_FI", false},
        {0, "Edit_Password", false}, {0, "Button_Reveal_password", false}, {0, "ComboBox_Wi_Fi_name", true},
        {0, "JvIPAddress_IP_Master", true}, {1, "TrackBar_Humidity_sensor", false},
        {1, "CheckBox_External_sensor1", false}, {1, "RadioButton_Supply", false},
        {1, "JvTimeEdit_Timer_party_mode", false}, {2, "RadioButton_master", false},
        {3, "ComboBox_Choose_device", false}, {3, "ComboBox_Language", false},
    };
    // QColor reports a gray's hue as -1, which enters the hue difference below as it is.
    const QColor window = h.form->palette().color(QPalette::Base);
    const QColor ring = h.form->palette().color(QPalette::Active, QPalette::Highlight);
    // Seen at a glance: far from the window's own colour.
    EXPECT_GT(std::abs(window.lightness() - ring.lightness()) + std::abs(window.hue() - ring.hue()), 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The connection is set per case, as the Wi-Fi name list and the master address are
        // checked with a router.
        h.find<QRadioButton>(c.router ? "RadioButton_with_router" : "RadioButton_without_router")->setChecked(true);
        h.pages()->setCurrentIndex(c.page);
        QWidget* control = h.form->findChild<QWidget*>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr);
        QRect area = control->rect();
        // For the tab set the keyboard and the ring are on the current tab, so that tab's
        // rectangle on the tab bar is used.
        if (control == h.pages()) {
            control = h.pages()->tabBar();
            area = h.pages()->tabBar()->tabRect(c.page);
        }
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage image = h.form->grab().toImage();
        // Points are in window coordinates; multiplying by the picture's pixel ratio finds the
        // pixel, so at ratio 2 the point 50,10 reads pixel 100,20.
        const qreal scale = image.devicePixelRatio();
        const QRect onWindow(control->mapTo(h.form.get(), area.topLeft()), area.size());
        // The middle of each side, two pixels outside the control.
        const QPoint outside[] = {
            {onWindow.center().x(), onWindow.top() - 2},  {onWindow.center().x(), onWindow.bottom() + 2},
            {onWindow.left() - 2, onWindow.center().y()}, {onWindow.right() + 2, onWindow.center().y()},
        };
        // A tab's ring is open below, where the page's frame begins.
        const bool tab = qobject_cast<QTabBar*>(control) != nullptr;
        // QRect's bottom and right are its last row and column inside, so +2 there is the second
        // pixel outside, as -2 is at the top and left.
        for (const QPoint& point : outside) {
            if (!tab || point != outside[1]) {
                EXPECT_EQ(image.pixelColor((QPointF(point) * scale).toPoint()), ring)
                    << "at " << point.x() << "," << point.y();
            }
        }
        for (int below = 1; tab && below <= 3; ++below)
            EXPECT_NE(image.pixelColor((QPointF(onWindow.center().x(), onWindow.bottom() + below) * scale).toPoint()), ring)
                << "the ring covers the page's frame " << below << " below the tab";
        // Gone from a control once it loses the keyboard.
        h.find<QWidget>("Button_Get_current_parameters")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage after = h.form->grab().toImage();
        // Only the top point is checked once focus has moved to another button.
        EXPECT_NE(after.pixelColor((QPointF(outside[0]) * scale).toPoint()), ring);
    }
}

} // namespace
} // namespace kavlo::test
