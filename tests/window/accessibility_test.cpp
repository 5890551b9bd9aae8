/*
 * Checks what a screen reader hears from the main window. The kNames and kReadOuts tables pair
 * control object names with caption ids, and expectNamesIn compares each control against its
 * caption in one language. It also checks that every tab and every keyboard-reachable control has
 * a name. The tests run those checks for every language, after a change of language, after a mode
 * switch, and for a read-out whose text changes.
 */
#include "core/i18n/text_table.h"
#include "gui/ui/ipv4_address_edit.h"
#include "support/form_harness.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <set>

namespace kavlo::test {
namespace {

QString textIn(int id, int language)
{
    // The table gives a string_view, so its explicit length is passed and no terminating null is
    // relied on.
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// "Version: " and "S/N:" as names.
QString heading(int id, int language)
{
    QString name = textIn(id, language).trimmed();
    // Strips trailing ASCII and fullwidth colons, repeatedly. For example, "Version: " trims to
    // "Version:" and then chops to "Version".
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name;
}

QString accessible(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // A visible placeholder makes a missing interface fail the comparison with readable text
    // instead of dereferencing null.
    return face ? face->text(kind) : QStringLiteral("<no interface>");
}

// What a screen reader calls a control. Qt gives a list its value as name on Linux and its caption
// through the label relation, which the readers there announce with it.
QString readerName(QWidget* control)
{
    // Controls other than lists are heard by their own Name.
    if (!qobject_cast<QComboBox*>(control))
        return accessible(control, QAccessible::Name);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    const auto labels = face->relations(QAccessible::Label);
    // A list's caption is the Name of its first label relation; "<no label>" makes a missing
    // relation show up in the failure.
    return labels.isEmpty() ? QStringLiteral("<no label>") : labels.front().first->text(QAccessible::Name);
}

// What each control is called: the text of its caption in the table.
struct Named {
    const char* control;
    int id;
};
// One caption id may name several controls, such as 480 for both the humidity check box and its
// track bar.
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

void expectNamesIn(const MainWindow& form, int language)
{
    std::set<const QWidget*> named;
    for (const Named& n : kNames) {
        auto* control = form.findChild<QWidget*>(QLatin1String(n.control));
        ASSERT_NE(control, nullptr) << n.control;
        // Both sides are compared as std::string so a failure prints both texts.
        EXPECT_EQ(readerName(control).toStdString(), textIn(n.id, language).toStdString()) << n.control;
        named.insert(control);
        // Each of an address edit's four fields is named by the caption, a space and its 1-based
        // position. For caption id 220, field 0 is "<caption> 1".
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
        // A read-out's Name is its caption with the colon stripped, and its Value is whatever the
        // label shows at that moment.
        EXPECT_EQ(accessible(label, QAccessible::Name), heading(n.id, language)) << n.control;
        EXPECT_EQ(accessible(label, QAccessible::Value), label->text()) << n.control;
    }
    const auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(pages->tabBar());
    ASSERT_NE(tabs, nullptr);
    // These are the caption ids of the tabs, in page order.
    const int tabIds[] = {90, 100, 110, 440};
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(tabs->child(i)->text(QAccessible::Name), textIn(tabIds[i], language));

    // No control the keyboard reaches goes without a name.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // The tab set hands the keyboard to its tab bar (above); a list's drop-down is a window of its own.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QTabBar*>(w) || w->window() != &form)
            continue;
        // Skipped above are widgets the Tab key never reaches, those handing focus to a proxy, the
        // tab bar checked earlier, and widgets in other windows such as open drop-down lists.
        EXPECT_FALSE(readerName(w).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
            << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : "");
    }
}

TEST(ScreenReader, EveryControlIsNamedByItsCaptionInEveryLanguage)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        // A fresh harness per language makes each language's window start from construction, not
        // from a switch.
        FormHarness h(language);
        expectNamesIn(*h.form, language);
    }
}

TEST(ScreenReader, AChangeOfLanguageOrModeRenamesTheControls)
{
    FormHarness h;
    control<QComboBox>(&*h.form, "ComboBox_Language")->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which only a user's pick sends, so it is emitted by
    // hand to make the window switch language.
    emit control<QComboBox>(&*h.form, "ComboBox_Language")->activated(4);
    expectNamesIn(*h.form, 4);
    // This switches back to language 0 directly, without going through the list.
    h.form->showLanguage(0);
    expectNamesIn(*h.form, 0);

    // Slave mode renames the password edit from caption 190, given in kNames, to caption 200.
    h.find<QRadioButton>("RadioButton_slave")->setChecked(true);
    EXPECT_EQ(readerName(h.find<QLineEdit>("Edit_Password")), textIn(200, 0));
}

TEST(ScreenReader, AReadOutGivesTheTextItShowsNow)
{
    FormHarness h;
    auto* serial = h.find<QLabel>("Label_Serial_number");
    serial->setText(QStringLiteral("LX-2403-0001"));
    // The Value follows setText at once, with nothing cached from when the window was built.
    EXPECT_EQ(accessible(serial, QAccessible::Value), QStringLiteral("LX-2403-0001"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(serial)->role(), QAccessible::StaticText);
}

} // namespace
} // namespace kavlo::test
