/*
 * Checks what a screen reader gets from the main form, through Qt's accessibility interfaces, in
 * every language of the text table. Each test builds the form with FormHarness, drives widgets
 * directly or with simulated keys, then compares accessible names, values, roles and descriptions
 * with captions looked up by text id. The shared helper expectNamesIn does the full naming check
 * and is reused after a language or mode change. Helpers read texts with kavlo::text and
 * accessible strings with QAccessible::queryAccessibleInterface.
 */
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "support/form_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kavlo::test {
namespace {

QString textIn(int id, int language)
{
    // The table returns a string_view that need not be null-terminated, so the explicit size is
    // passed to fromUtf8.
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// "Version: " and "S/N:" as names.
QString heading(int id, int language)
{
    // Trimming first lets a trailing colon be seen even when the caption ends in spaces. The loop
    // then drops any run of ASCII or full-width (U+FF1A) colons, so "Version:" becomes "Version".
    QString name = textIn(id, language).trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name;
}

QString accessible(QObject* object, QAccessible::Text kind)
{
    // A missing interface yields a marker string instead of a null dereference, so the EXPECT that
    // follows fails and shows the marker.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(kind) : QStringLiteral("<no interface>");
}

// What a screen reader calls a control.
QString readerName(QWidget* control)
{
    return accessible(control, QAccessible::Name);
}

// What each control is called: the text of its caption in the table.
struct Named {
    // objectName the control is looked up by with findChild.
    const char* control;
    // Text-table id whose text, in the language under test, must equal the accessible name
    // exactly.
    int id;
};
// Several controls share one caption id, such as 230 for the slave IP list and its address edit,
// and 480 for the humidity check box and its slider.
const Named kNames[] = {
    {"ComboBox_Choose_device", 0},
    {"RadioButton_master", 30},
    {"RadioButton_slave", 40},
    {"RadioButton_without_router", 50},
    {"RadioButton_with_router", 60},
    {"Button_Get_current_parameters", 70},
    {"Button_Restore_default_parameters", 80},
    {"ComboBox_Language", 430},
    {"Button_Search_Wi_Fi", 120},
    {"ComboBox_Wi_Fi_name", 130},
    {"ComboBox_Security_WI_FI", 140},
    {"Edit_Password", 190},
    {"Button_Reveal_password", kMessageShowPassword},
    {"ComboBox_Wi_Fi_channel", 210},
    {"ComboBox_Number_Slave", 240},
    {"ComboBox_IP_Slave", 230},
    {"JvIPAddress_IP_Slave", 230},
    {"JvIPAddress_IP_Master", 220},
    {"JvGateway", 630},
    {"Button_Apply_Save_Wi_Fi", 310},
    {"CheckBox_Available_OFF_device", 320},
    {"RadioButton_Supply", 340},
    {"RadioButton_Exhaust", 350},
    {"RadioButton_Exhaust_DUO", 610},
    {"RadioButton_Supply_Exhaust_DUO", 600},
    {"JvTimeEdit_Timer_after_reacting_any_sensor", 450},
    {"JvTimeEdit_Timer_night_mode", 460},
    {"JvTimeEdit_Timer_party_mode", 470},
    {"CheckBox_Humidity_sensor", 480},
    {"TrackBar_Humidity_sensor", 480},
    {"CheckBox_External_sensor1", 490},
    {"CheckBox_External_sensor2", 500},
    {"TrackBar_External_sensor2", 500},
    {"Button_Apply_Save_Fan", 310},
    {"Button_Reset_filter_timer", 410},
};

// The read-outs: a name, and their text as value.
const Named kReadOuts[] = {
    {"Label_Serial_number", 420},
    {"Panel_Wi_Fi_State_connection", kMessageWifiLinkName},
    {"Panel_Master_State_connection", kMessageMasterLinkName},
    {"Label_Timer_filter", kMessageFilterTimerName},
    {"Label_Versio_of_program", 510},
    {"Label_Humidity_sensor", 480},
    {"Label_External_sensor2", 500},
};

// Fails fatally, and stops checking, on the first control or label that the form lacks.
void expectNamesIn(const MainWindow& form, int language)
{
    std::set<const QWidget*> named;
    for (const Named& n : kNames) {
        auto* control = form.findChild<QWidget*>(QLatin1String(n.control));
        ASSERT_NE(control, nullptr) << n.control;
        EXPECT_EQ(readerName(control).toStdString(), textIn(n.id, language).toStdString()) << n.control;
        named.insert(control);
        // An address edit has four octet fields, and each must be named by the caption plus its
        // position, e.g. "<caption> 1" through "<caption> 4".
        if (auto* address = qobject_cast<Ipv4AddressEdit*>(control)) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(accessible(address->field(i), QAccessible::Name),
                          textIn(n.id, language) + QLatin1Char(' ') + QString::number(i + 1))
                    << n.control;
                named.insert(address->field(i));
            }
        }
    }
    for (const Named& n : kReadOuts) {
        auto* label = form.findChild<QLabel*>(QLatin1String(n.control));
        ASSERT_NE(label, nullptr) << n.control;
        // A read-out's name is its caption without the trailing colon, while its value is the text
        // it currently shows.
        EXPECT_EQ(accessible(label, QAccessible::Name), heading(n.id, language)) << n.control;
        // The filter timer is spoken in whole words (below).
        if (n.id != kMessageFilterTimerName) {
            EXPECT_EQ(accessible(label, QAccessible::Value), label->text()) << n.control;
        }
    }
    const auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    // Tab names come from the tab bar's interface, because the tab widget hands keyboard focus to
    // that bar.
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(pages->tabBar());
    ASSERT_NE(tabs, nullptr);
    // The table has four tab ids indexed by page position, so this check assumes the form has at
    // most four pages.
    const int tabIds[] = {90, 100, 110, 440};
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(tabs->child(i)->text(QAccessible::Name), textIn(tabIds[i], language));

    // No control the keyboard reaches goes without a name.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // The tab set hands the keyboard to its tab bar (above); a list's drop-down is a window of its own.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QTabBar*>(w) || w->window() != &form)
            continue;
        // Reports the class, objectName and parent of each focusable widget left unnamed, so the
        // failure points at the widget.
        EXPECT_FALSE(readerName(w).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
            << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : "");
    }
}

TEST(ScreenReader, EveryControlIsNamedByItsCaptionInEveryLanguage)
{
    // A fresh form is built for each language, so every language is checked from the state a new
    // window starts in.
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        FormHarness h(language);
        expectNamesIn(*h.form, language);
    }
}

TEST(ScreenReader, AChangeOfLanguageOrModeRenamesTheControls)
{
    FormHarness h;
    // setCurrentIndex alone does not emit activated, which only fires on user interaction, so the
    // signal is emitted by hand to run the form's language-change handling.
    control<QComboBox>(&*h.form, "ComboBox_Language")->setCurrentIndex(4);
    emit control<QComboBox>(&*h.form, "ComboBox_Language")->activated(4);
    expectNamesIn(*h.form, 4);
    // Switching back directly checks that renaming also works through showLanguage, not just
    // through the list.
    h.form->showLanguage(0);
    expectNamesIn(*h.form, 0);

    // In slave mode the password edit takes caption 200 in place of 190.
    h.find<QRadioButton>("RadioButton_slave")->setChecked(true);
    EXPECT_EQ(readerName(h.find<QLineEdit>("Edit_Password")), textIn(200, 0));
}

// A panel is a group named by its heading, never a window (a screen reader drops the controls of
// what it takes for a window that is not active).
TEST(ScreenReader, PanelsAreGroupsNamedByTheirHeading)
{
    FormHarness h(4);
    const std::map<std::string, int> headings = {
        {"Panel3", 0},           {"Panel1", 10},           {"Panel2", 20},
        {"Panel_Wi_Fi_name", 130}, {"Panel_Wi_Fi_channel", 210}, {"Panel_Number_of_slave", 240},
        {"Panel_Direction_Fan_Calyx", 330}, {"Panel_Direction_Fan_DUO", 620},
    };
    // Counts every non-label widget whose objectName starts with "Panel", 11 in all. Only those
    // listed in headings have their name checked. Read-out labels sharing the prefix are left out.
    int groups = 0;
    for (QWidget* w : h.form->findChildren<QWidget*>()) {
        const bool panel = w->objectName().startsWith(QLatin1String("Panel")) && !qobject_cast<QLabel*>(w);
        if (!panel)
            continue;
        ++groups;
        SCOPED_TRACE(w->objectName().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Grouping);
        const auto heading = headings.find(w->objectName().toStdString());
        if (heading != headings.end()) {
            // Unlike heading(), this removes every colon, not only trailing ones, before trimming.
            EXPECT_EQ(face->text(QAccessible::Name), textIn(heading->second, 4).remove(QLatin1Char(':')).trimmed());
        }
    }
    EXPECT_EQ(groups, 11);
}

// A list speaks the item it shows, a slider the value its read-out shows in the setting's unit, a
// timer its hours and minutes in words of the window's language.
TEST(ScreenReader, ListsSlidersAndTimersGiveTheValueTheyShow)
{
    FormHarness h(4);
    const auto value = [](QWidget* control) { return accessible(control, QAccessible::Value); };
    auto* channel = h.find<QComboBox>("ComboBox_Wi_Fi_channel");
    // Index 5 shows the sixth item, "6", which must come back both as the value and through the
    // text interface.
    channel->setCurrentIndex(5);
    EXPECT_EQ(value(channel), QStringLiteral("6"));
    EXPECT_EQ(value(h.find<QComboBox>("ComboBox_Language")), QStringLiteral("DEU"));
    EXPECT_EQ(value(h.find<QComboBox>("ComboBox_Choose_device")), textIn(540, 4).trimmed());
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(channel)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("6"));

    struct Slider {
        const char* name;
        int position;
        double shown, minimum, maximum;
        QString withUnit;
    };
    // Each row gives the slider position, the value the read-out shows, the range in the setting's
    // unit and the spoken description. The rows fit five units per position: 9 gives 45, 20 gives
    // 100.
    const Slider sliders[] = {
        {"TrackBar_Humidity_sensor", 9, 45, 40, 80, QStringLiteral("45 %RF")},
        {"TrackBar_External_sensor2", 20, 100, 5, 100, QStringLiteral("100 %")},
    };
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.name);
        auto* slider = h.find<QSlider>(s.name);
        slider->setValue(s.position);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
        ASSERT_NE(face->valueInterface(), nullptr);
        EXPECT_EQ(face->valueInterface()->currentValue().toDouble(), s.shown);
        EXPECT_EQ(face->valueInterface()->minimumValue().toDouble(), s.minimum);
        EXPECT_EQ(face->valueInterface()->maximumValue().toDouble(), s.maximum);
        EXPECT_EQ(face->valueInterface()->minimumStepSize().toDouble(), 5);
        // A screen reader speaks a change of value as a bare number, then the description.
        EXPECT_EQ(face->text(QAccessible::Description), s.withUnit);
        // Setting 60 through the value interface maps back to position 12, since 60 / 5 = 12.
        face->valueInterface()->setCurrentValue(60);
        EXPECT_EQ(slider->value(), 12) << "a value set by a screen reader is in the unit too";
    }

    auto* night = h.find<QTimeEdit>("JvTimeEdit_Timer_night_mode");
    night->setTime(QTime(1, 30));
    QAccessibleInterface* timer = QAccessible::queryAccessibleInterface(night);
    EXPECT_EQ(timer->role(), QAccessible::SpinBox);
    // Whole words, where the window shows short forms ("Std.:").
    EXPECT_EQ(timer->text(QAccessible::Value), QStringLiteral("Stunden 01, Minuten 30"));
    ASSERT_NE(timer->textInterface(), nullptr);
    EXPECT_EQ(timer->textInterface()->text(0, timer->textInterface()->characterCount()),
              QStringLiteral("Stunden 01, Minuten 30"));
    // The numeric value is the total in minutes: 1 h 30 min gives 60 + 30 = 90.
    EXPECT_EQ(timer->valueInterface()->currentValue().toInt(), 90);
    auto* filter = h.find<QLabel>("Label_Timer_filter");
    // The filter timer reads as four zero-padded word parts, while its label shows another form.
    EXPECT_EQ(accessible(filter, QAccessible::Value), QStringLiteral("Tage 00, Stunden 00, Minuten 00, Sekunden 00"));
    // Reading the same interface again after showLanguage shows that the spoken value follows the
    // language currently shown.
    h.form->showLanguage(8);
    EXPECT_EQ(timer->text(QAccessible::Value), QStringLiteral("Timmar 01, Minuter 30"));
    EXPECT_EQ(accessible(filter, QAccessible::Value), QStringLiteral("Dagar 00, Timmar 00, Minuter 00, Sekunder 00"));
    h.form->showLanguage(kEnglish);
    EXPECT_EQ(timer->text(QAccessible::Value), QStringLiteral("Hours 01, Minutes 30"));
}

// A screen reader speaks a slider's new value as a bare number: a value the user sets is said
// again with its unit, as a notice of the status bar; one a unit reports is not.
TEST(ScreenReader, AThresholdTheUserMovesIsSaidWithItsUnit)
{
    FormHarness h(4);
    // The form must be shown and active for focus and keyboard events to reach the slider.
    h.form->show();
    QApplication::setActiveWindow(h.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.form.get()));
    h.find<QTabWidget>("PageControl")->setCurrentWidget(h.find<QWidget>("Fan"));
    auto* slider = h.find<QSlider>("TrackBar_Humidity_sensor");
    const auto said = [&h] {
        // Runs pending events first, so whatever the key press posted is handled before the notice
        // is read. A missing notice counts as nothing said.
        QCoreApplication::processEvents();
        auto* notice = h.form->findChild<QLabel*>(QStringLiteral("Label_Spoken_change"));
        return notice ? accessible(notice, QAccessible::Name) : QString();
    };
    // A change made in code while the slider lacks focus stands in for a value reported by a unit,
    // which must not be announced.
    slider->setValue(12);
    EXPECT_TRUE(said().isEmpty()) << "said while the keyboard is elsewhere";
    slider->setFocus(Qt::TabFocusReason);
    // One step right from position 12 goes to 13, which is 13 × 5 = 65 in the humidity unit.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(said(), QStringLiteral("65 %RF"));
    auto* notice = h.form->findChild<QLabel*>(QStringLiteral("Label_Spoken_change"));
    ASSERT_NE(notice, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
    EXPECT_EQ(face->role(), QAccessible::Notification);
    ASSERT_NE(face->parent(), nullptr);
    EXPECT_EQ(face->parent()->role(), QAccessible::StatusBar);
    // The notice stays hidden on screen and reaches the reader only through its Notification role
    // inside the status bar.
    EXPECT_TRUE(notice->isHidden());
}

TEST(ScreenReader, AReadOutGivesTheTextItShowsNow)
{
    FormHarness h;
    auto* serial = h.find<QLabel>("Label_Serial_number");
    // The value must follow text set after construction, not the text the label was built with.
    serial->setText(QStringLiteral("LX-2403-0001"));
    EXPECT_EQ(accessible(serial, QAccessible::Value), QStringLiteral("LX-2403-0001"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(serial)->role(), QAccessible::StaticText);
}

} // namespace
} // namespace kavlo::test
