/*
 * Tests of the main window's own behaviour against a fake controller: its starting state and
 * layout, its lists and field limits, the password reveal and icons, the slider readouts, the
 * captions in every language, language changes and how they are stored, and whether controller
 * events still reach a destroyed window. Each test builds a FormHarness, sometimes with a start
 * language and a version string, and reads controls by object name through control and find.
 * Expected captions come from the text table through textIn, so no language's strings are written
 * out except the English composed ones.
 */
#include "core/device/frames.h"
#include "core/device/param_codes.h"
#include "core/i18n/mnemonics.h"
#include "core/i18n/text_table.h"
#include "support/form_harness.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/window_style.h"
#include "support/window_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace kavlo::test {
namespace {

QString textIn(int id, int language)
{
    // The value is converted with its length given explicitly, because a string_view need not end
    // in a null.
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Both ends are included: numbers(1, 13) gives "1" through "13".
QStringList numbers(int first, int last)
{
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << QString::number(i);
    return items;
}

// A caption as it reads, without its access key.
QString shown(const QString& caption)
{
    return QString::fromStdString(withoutMnemonic(caption.toStdString()));
}

// The caption of a label, button or tab page.
QString captionOf(const MainWindow& form, const QString& name)
{
    // Labels and buttons give their text without the access key. Anything else is looked up as a
    // page of PageControl, and a name found nowhere yields a marker naming it, so the mismatch
    // shows in the failure message.
    QWidget* widget = form.findChild<QWidget*>(name);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return shown(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return shown(button->text());
    const int tab = control<QTabWidget>(&form, "PageControl")->indexOf(widget);
    return tab >= 0 ? control<QTabWidget>(&form, "PageControl")->tabText(tab) : QStringLiteral("<no control %1>").arg(name);
}

TEST(MainWindow, StartsInTheStateOfTheForm)
{
    FormHarness h;
    MainWindow& form = *h.form;

    EXPECT_EQ(form.windowTitle(), QStringLiteral("KAVLO RX 4"));
    // Equal minimum and maximum sizes fix the window's size, and the maximize hint is off to
    // match.
    EXPECT_EQ(form.minimumSize(), QSize(728, 488));
    EXPECT_EQ(form.maximumSize(), QSize(728, 488));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const char* name : {"Panel_Wi_Fi_name", "Panel_IP_Master", "Panel_Number_of_slave", "Panel_IP_Slave",
                             "Panel_Master_State_connection", "Panel_Wi_Fi_State_connection",
                             "Panel_Direction_Fan_DUO", "Label_User_Manual"})
        EXPECT_TRUE(h.find<QWidget>(name)->isHidden()) << name;
    for (const char* name : {"Panel_Password", "Panel_Wi_Fi_channel", "Label_type_security", "ComboBox_Security_WI_FI",
                             "Label_Password", "Edit_Password", "Label_Gateway", "JvGateway",
                             "Panel_Direction_Fan_Calyx", "Panel1", "Panel2", "Panel3"})
        EXPECT_FALSE(h.find<QWidget>(name)->isHidden()) << name;

    for (const char* name : {"RadioButton_master", "RadioButton_without_router", "RadioButton_Supply",
                             "RadioButton_Exhaust_DUO"})
        EXPECT_TRUE(h.find<QRadioButton>(name)->isChecked()) << name;
    for (const char* name : {"RadioButton_slave", "RadioButton_with_router", "RadioButton_Exhaust",
                             "RadioButton_Supply_Exhaust_DUO"})
        EXPECT_FALSE(h.find<QRadioButton>(name)->isChecked()) << name;
    for (const char* name : {"CheckBox_Available_OFF_device", "CheckBox_Humidity_sensor", "CheckBox_External_sensor1",
                             "CheckBox_External_sensor2"})
        EXPECT_TRUE(h.find<QCheckBox>(name)->isChecked()) << name;

    EXPECT_EQ(control<QLabel>(&form, "Label_Serial_number")->text(), QString(24, QLatin1Char('F')));
    // Plain-text format keeps a serial from ever being read as markup.
    EXPECT_EQ(control<QLabel>(&form, "Label_Serial_number")->textFormat(), Qt::PlainText);
    EXPECT_EQ(control<QLabel>(&form, "Label_External_sensor2")->text(), QStringLiteral("50 %"));
    EXPECT_EQ(control<QLabel>(&form, "Label_Humidity_sensor")->text(), QStringLiteral("70") + textIn(360, kEnglish));

    EXPECT_EQ(control<Ipv4AddressEdit>(&form, "JvIPAddress_IP_Master")->text(), QStringLiteral("192.168.0.2"));
    EXPECT_EQ(control<Ipv4AddressEdit>(&form, "JvGateway")->text(), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(control<Ipv4AddressEdit>(&form, "JvIPAddress_IP_Slave")->text(), QStringLiteral("192.168.0.3"));
    EXPECT_FALSE(control<Ipv4AddressEdit>(&form, "JvIPAddress_IP_Slave")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(&form, "Edit_Password")->isEnabled());

    for (QTimeEdit* field : {control<QTimeEdit>(&form, "JvTimeEdit_Timer_after_reacting_any_sensor"), control<QTimeEdit>(&form, "JvTimeEdit_Timer_night_mode"),
                             control<QTimeEdit>(&form, "JvTimeEdit_Timer_party_mode")})
        EXPECT_EQ(field->text(), QStringLiteral("00:00")) << field->objectName().toStdString();

    // At start only the poll timer runs; both search timers are stopped.
    EXPECT_FALSE(form.session().searchRepeatTimer().isOn());
    EXPECT_FALSE(form.session().searchFinishTimer().isOn());
    EXPECT_TRUE(form.session().pollTimer().isOn());
    EXPECT_EQ(form.session().searchRepeatTimer().interval().count(), 2000);
    EXPECT_EQ(form.session().searchFinishTimer().interval().count(), 1500);
    EXPECT_EQ(form.session().pollTimer().interval().count(), 1000);

    EXPECT_EQ(form.session().selectedDevice(), nullptr);
    EXPECT_EQ(form.session().record(), SettingsRecord{});

    QTabWidget* pages = control<QTabWidget>(&form, "PageControl");
    ASSERT_EQ(pages->count(), 4);
    const char* pageNames[] = {"Wi_Fi", "Fan", "Filter", "Information"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages->widget(i)->objectName(), QString::fromLatin1(pageNames[i]));
    EXPECT_EQ(pages->currentWidget(), control<QWidget>(&form, "Wi_Fi"));
}

// Controls that stand in a row or a column on the Fan tab share the edge or middle that lines them
// up: a pixel off shows, twice as wide at 200 %.
TEST(MainWindow, TheFanTabsRowsAndColumnsLineUp)
{
    FormHarness h;
    enum class Line { Left, Top, MiddleAcross };
    struct Case {
        Line line;
        std::vector<const char*> controls;
    };
    const Case cases[] = {
        {Line::Top, {"RadioButton_Supply", "RadioButton_Exhaust"}},
        {Line::Top, {"Label_Turn_off_timer", "Label_Timer_night_mode", "Label_Timer_party_mode"}},
        {Line::Top, {"JvTimeEdit_Timer_after_reacting_any_sensor", "JvTimeEdit_Timer_night_mode",
                     "JvTimeEdit_Timer_party_mode"}},
        {Line::Left, {"CheckBox_Humidity_sensor", "CheckBox_External_sensor1", "CheckBox_External_sensor2"}},
        {Line::Left, {"TrackBar_Humidity_sensor", "TrackBar_External_sensor2"}},
        {Line::Left, {"Label_Humidity_sensor", "Label_External_sensor2"}},
        {Line::MiddleAcross, {"Label_Turn_off_timer", "JvTimeEdit_Timer_after_reacting_any_sensor"}},
        {Line::MiddleAcross, {"Label_Timer_night_mode", "JvTimeEdit_Timer_night_mode"}},
        {Line::MiddleAcross, {"Label_Timer_party_mode", "JvTimeEdit_Timer_party_mode"}},
    };
    for (const Case& c : cases) {
        std::vector<int> at;
        for (const char* name : c.controls) {
            const QRect place = h.find<QWidget>(name)->geometry();
            // Middles in half pixels, so that widths of either parity compare.
            at.push_back(c.line == Line::Left ? place.left() * 2
                         : c.line == Line::Top ? place.top() * 2
                                               : place.left() * 2 + place.width());
        }
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_LE(std::abs(at[i] - at[0]), 1) << c.controls[i] << " against " << c.controls[0];
    }
}

TEST(MainWindow, ListsHoldTheirItemsAndStartSelection)
{
    // Starts in language 7, which matches the index the language list is expected to show.
    FormHarness h(7);
    struct Case {
        const char* name;
        QStringList items;
        int index;
        bool editable;
    };
    const Case cases[] = {
        // In Norwegian, the window's language here.
        {"ComboBox_Security_WI_FI", {"Åpen", "WPA_PSK", "WPA2_PSK", "WPA_WPA2_PSK"}, 3, false},
        {"ComboBox_Wi_Fi_channel", numbers(1, 13), 10, false},
        {"ComboBox_Number_Slave", numbers(1, 32), 0, false},
        {"ComboBox_IP_Slave", {"DHCP", "Statisk"}, 0, false},
        {"ComboBox_Language",
         {"РУС", "ENG", "中文", "УКР", "DEU", "DAN", "POL", "NOR", "SWE", "FIN"}, 7, false},
        {"ComboBox_Choose_device", {}, -1, false},
        {"ComboBox_Wi_Fi_name", {}, -1, true},
    };
    for (const Case& c : cases) {
        const auto* list = h.find<QComboBox>(c.name);
        EXPECT_EQ(itemsOf(list), c.items) << c.name;
        EXPECT_EQ(list->currentIndex(), c.index) << c.name;
        EXPECT_EQ(list->isEditable(), c.editable) << c.name;
    }
    // Selecting the start language is not a choice of the user: nothing is stored.
    EXPECT_TRUE(h.languageStore.writes.empty());

    // The empty unit list shows the no-devices text in the window's language, on red.
    EXPECT_EQ(shownText(control<QComboBox>(&*h.form, "ComboBox_Choose_device")), textIn(540, 7));
    EXPECT_EQ(backgroundColour(control<QComboBox>(&*h.form, "ComboBox_Choose_device")), kStatusRed);
    EXPECT_EQ(backgroundColour(control<QLabel>(&*h.form, "Panel_Wi_Fi_State_connection")), kStatusRed);
    EXPECT_EQ(backgroundColour(control<QLabel>(&*h.form, "Panel_Master_State_connection")), kStatusRed);
}

TEST(MainWindow, TypedTextStopsAtTheFieldLimits)
{
    FormHarness h;
    QLineEdit* name = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->lineEdit();
    QTest::keyClicks(name, QString(40, QLatin1Char('n')));
    // Typing stops at 32 characters for the name; the password stops at 60.
    EXPECT_EQ(name->text(), QString(32, QLatin1Char('n')));

    QLineEdit* password = control<QLineEdit>(&*h.form, "Edit_Password");
    QTest::keyClicks(password, QString(70, QLatin1Char('p')));
    EXPECT_EQ(password->text(), QString(60, QLatin1Char('p')));
}

TEST(MainWindow, TextSetFromCodeIsNotCutAndCanBeShortened)
{
    FormHarness h;
    QLineEdit* name = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->lineEdit();
    const QString reported(40, QLatin1Char('r'));
    // The first byte decides which field the report fills: with 6 the name takes all 40
    // characters, and with 7, below, the password does.
    std::uint8_t data[] = {6, 40, 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r',
                                 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r',
                                 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r', 'r'};
    FakeHidDevice& unit = h.controller.plug(0x0483, 0x5750, "Calyx");
    h.controller.raiseChange();
    h.form->session().deviceData(unit, data);
    EXPECT_EQ(name->text(), reported);
    name->end(false);
    QTest::keyClick(name, Qt::Key_Backspace);
    // The limit applies only to typing: set text stays at 40 characters and a backspace shortens
    // it to 39. Typing is still refused afterwards, because 39 is above the 32-character limit.
    EXPECT_EQ(name->text(), QString(39, QLatin1Char('r')));
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(name->text(), QString(39, QLatin1Char('r'))) << "no growth past the limit";

    data[0] = 7;
    h.form->session().deviceData(unit, data);
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), reported);
}

TEST(MainWindow, PasswordIsMaskedUntilTheUserRevealsIt)
{
    FormHarness h;
    QLineEdit* password = control<QLineEdit>(&*h.form, "Edit_Password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* reveal = password->findChild<QAction*>(QStringLiteral("Action_Reveal_password"));
    ASSERT_NE(reveal, nullptr);
    // The reveal action toggles the echo mode each time it is triggered.
    reveal->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    reveal->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// The icons come from pixels drawn at build time: a lost icon or size would show a blank.
TEST(MainWindow, WindowAndRevealButtonShowTheirIcons)
{
    FormHarness h;
    const QList<QSize> sizes = h.form->windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48, 64})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;

    auto* reveal = control<QLineEdit>(&*h.form, "Edit_Password")->findChild<QAction*>(QStringLiteral("Action_Reveal_password"));
    ASSERT_NE(reveal, nullptr);
    const QImage eye = reveal->icon().pixmap(16, 16).toImage();
    // Counts the pixels with nonzero alpha; an icon that drew nothing, or filled every pixel,
    // would fail one of the two bounds.
    int inked = 0;
    for (int y = 0; y < eye.height(); ++y)
        for (int x = 0; x < eye.width(); ++x)
            inked += qAlpha(eye.pixel(x, y)) > 0;
    EXPECT_GT(inked, 16);
    EXPECT_LT(inked, 16 * 16) << "an eye, not a filled square";

    // An unknown name gives a null icon rather than a placeholder image.
    EXPECT_TRUE(builtInIcon(QStringLiteral("no such icon")).isNull());
}

TEST(MainWindow, SliderReadoutsFollowThePositionWithinTheRange)
{
    FormHarness h;
    QSlider* humidity = control<QSlider>(&*h.form, "TrackBar_Humidity_sensor");
    QSlider* voltage = control<QSlider>(&*h.form, "TrackBar_External_sensor2");
    EXPECT_EQ(std::make_pair(humidity->minimum(), humidity->maximum()), std::make_pair(8, 16));
    EXPECT_EQ(std::make_pair(voltage->minimum(), voltage->maximum()), std::make_pair(1, 20));

    struct Case {
        QSlider* slider;
        int set;
        QLabel* readout;
        QString expected;
    };
    const QString rh = textIn(360, kEnglish);
    // Humidity reads 5 % per step: 8 gives 40. QSlider clamps 100 to 16 and 0 to 8, so they read
    // 80 and 40. Voltage follows the same scale: 20 gives 100, while -3 and 50 are clamped to 1
    // and 20 and read 5 and 100.
    const Case cases[] = {
        {humidity, 8, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "40" + rh},
        {humidity, 100, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "80" + rh},
        {humidity, 0, control<QLabel>(&*h.form, "Label_Humidity_sensor"), "40" + rh},
        {voltage, 20, control<QLabel>(&*h.form, "Label_External_sensor2"), "100 %"},
        {voltage, -3, control<QLabel>(&*h.form, "Label_External_sensor2"), "5 %"},
        {voltage, 50, control<QLabel>(&*h.form, "Label_External_sensor2"), "100 %"},
    };
    for (const Case& c : cases) {
        c.slider->setValue(c.set);
        EXPECT_EQ(c.readout->text(), c.expected) << c.set;
    }
}

// Every caption that the language sets, as control -> message id.
const std::map<QString, int> kCaptionIds{
    {"Label_Choose_device", 0},
    {"Label_Choose_device_mode", 10},
    {"Label_Choose_type_of_connection", 20},
    {"RadioButton_master", 30},
    {"RadioButton_slave", 40},
    {"RadioButton_without_router", 50},
    {"RadioButton_with_router", 60},
    {"Button_Get_current_parameters", 70},
    {"Button_Restore_default_parameters", 80},
    {"Wi_Fi", 90},
    {"Fan", 100},
    {"Filter", 110},
    {"Label_Wi_Fi_name", 130},
    {"Label_type_security", 140},
    {"Label_Wi_Fi_channel", 210},
    {"Label_IP_Master", 220},
    {"Label_IP_Slave", 230},
    {"Label_Number_Slave", 240},
    {"Panel_Wi_Fi_State_connection", 280},
    {"Panel_Master_State_connection", 300},
    {"Button_Apply_Save_Wi_Fi", 310},
    {"Button_Apply_Save_Fan", 310},
    {"CheckBox_Available_OFF_device", 320},
    {"Label_Direction", 330},
    {"RadioButton_Supply", 340},
    {"RadioButton_Exhaust", 350},
    {"Button_Reset_filter_timer", 410},
    {"Label_S_N", 420},
    {"Label_Language", 430},
    {"Information", 440},
    {"Label_Turn_off_timer", 450},
    {"Label_Timer_night_mode", 460},
    {"Label_Timer_party_mode", 470},
    {"CheckBox_Humidity_sensor", 480},
    {"CheckBox_External_sensor1", 490},
    {"CheckBox_External_sensor2", 500},
    {"Label_Create_By", 520},
    {"Label_User_Manual", 530},
    {"RadioButton_Supply_Exhaust_DUO", 600},
    {"RadioButton_Exhaust_DUO", 610},
    {"Label_Direction_DUO", 620},
    {"Label_Gateway", 630},
};

TEST(MainWindow, EveryLanguageSetsEveryCaption)
{
    // A new harness per language checks the captions as set at start, not after a switch.
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        FormHarness h(language);
        const MainWindow& form = *h.form;
        for (const auto& [name, id] : kCaptionIds)
            EXPECT_EQ(captionOf(form, name), textIn(id, language)) << name.toStdString();

        QString search = shown(control<QPushButton>(&form, "Button_Search_Wi_Fi")->text());
        // The search caption is split over two lines on the button, so the line break is replaced
        // with a space before it is compared with the single-line text.
        EXPECT_EQ(search.replace(QLatin1Char('\n'), QLatin1Char(' ')), textIn(120, language));
        EXPECT_EQ(shown(control<QLabel>(&form, "Label_Password")->text()), textIn(190, language));
        EXPECT_EQ(control<QLabel>(&form, "Label_Humidity_sensor")->text(), QStringLiteral("70") + textIn(360, language));
        EXPECT_EQ(control<QLabel>(&form, "Label_Timer_filter")->text(),
                  QString::fromStdString(filterTimerText(0, language)));
        EXPECT_EQ(control<QLabel>(&form, "Label_Versio_of_program")->text(), textIn(510, language) + QStringLiteral("1.0.0"));
        EXPECT_EQ(shownText(control<QComboBox>(&form, "ComboBox_Choose_device")), textIn(540, language));
        EXPECT_TRUE(control<QLabel>(&form, "Label_User_Manual")->isHidden());
        // The captions give the limits; what they mean in bytes is said beside them.
        for (const char* name : {"Label_Wi_Fi_name", "ComboBox_Wi_Fi_name"})
            EXPECT_EQ(control<QWidget>(&form, name)->toolTip(), textIn(kMessageBytesPerLetter, language)) << name;
        for (const char* name : {"Label_Password", "Edit_Password"})
            EXPECT_EQ(control<QWidget>(&form, name)->toolTip(), textIn(kMessagePasswordBytes, language)) << name;
    }
}

TEST(MainWindow, ComposedCaptionsReadWholeInEnglish)
{
    FormHarness h;
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Timer_filter")->text(),
              QStringLiteral("Days: 00    Hours: 00    Minutes: 00    Seconds: 00"));
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Versio_of_program")->text(), QStringLiteral("Version: 1.0.0"));
    EXPECT_EQ(shownText(control<QComboBox>(&*h.form, "ComboBox_Choose_device")), QStringLiteral("   No devices"));

    // With no version string, the caption is the prefix alone.
    FormHarness unversioned(kEnglish, QString());
    EXPECT_EQ(control<QLabel>(&*unversioned.form, "Label_Versio_of_program")->text(), QStringLiteral("Version: "));
}

TEST(MainWindow, PasswordCaptionFollowsTheModeWhenTheLanguageIsApplied)
{
    struct Case {
        const char* role;
        const char* connection;
        int id;
    };
    const Case cases[] = {
        {"RadioButton_master", "RadioButton_without_router", 190},
        {"RadioButton_master", "RadioButton_with_router", 200},
        {"RadioButton_slave", "RadioButton_without_router", 200},
        {"RadioButton_slave", "RadioButton_with_router", 200},
    };
    // One harness serves all four cases. Each sets the role and connection and then reapplies the
    // language, so the caption reflects the pair at that moment; only master without router takes
    // id 190.
    FormHarness h;
    for (const Case& c : cases) {
        h.find<QRadioButton>(c.role)->setChecked(true);
        h.find<QRadioButton>(c.connection)->setChecked(true);
        h.form->showLanguage(kEnglish);
        EXPECT_EQ(shown(control<QLabel>(&*h.form, "Label_Password")->text()), textIn(c.id, kEnglish)) << c.role << " " << c.connection;
    }
}

TEST(MainWindow, LanguageLeavesAlonePanelsAndListOfASelectedUnit)
{
    FormHarness h;
    FakeHidDevice& unit = h.controller.plug(0x0483, 0x5750, "Calyx");
    MainWindow& form = *h.form;
    h.controller.raiseChange();
    ASSERT_EQ(form.session().selectedDevice(), &unit);
    control<QLabel>(&form, "Panel_Wi_Fi_State_connection")->setText(QStringLiteral("connected"));
    control<QLabel>(&form, "Panel_Master_State_connection")->setText(QStringLiteral("linked"));
    // The panel texts and the list colour are set by hand, so any change the language switch makes
    // to them would show.
    setBackgroundColour(control<QComboBox>(&form, "ComboBox_Choose_device"), kStatusLime);

    // The hidden state of every child widget is recorded, so the switch can be shown to hide or
    // reveal nothing.
    std::map<const QWidget*, bool> hidden;
    for (const QWidget* widget : form.findChildren<QWidget*>())
        hidden[widget] = widget->isHidden();

    control<QComboBox>(&form, "ComboBox_Language")->setCurrentIndex(4);
    emit control<QComboBox>(&form, "ComboBox_Language")->activated(4);

    EXPECT_EQ(form.languageIndex(), 4);
    EXPECT_EQ(control<QLabel>(&form, "Panel_Wi_Fi_State_connection")->text(), QStringLiteral("connected"));
    EXPECT_EQ(control<QLabel>(&form, "Panel_Master_State_connection")->text(), QStringLiteral("linked"));
    EXPECT_EQ(control<QComboBox>(&form, "ComboBox_Choose_device")->currentText(), QStringLiteral("1. KAVLO RX 4"));
    EXPECT_EQ(backgroundColour(control<QComboBox>(&form, "ComboBox_Choose_device")), kStatusLime);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KAVLO RX 4"));
    for (const auto& [widget, wasHidden] : hidden)
        EXPECT_EQ(widget->isHidden(), wasHidden) << widget->objectName().toStdString();
}

TEST(MainWindow, PickingALanguageStoresItAndRewritesTheCaptions)
{
    FormHarness h;
    MainWindow& form = *h.form;
    // Position 12 reads 60 at 5 % per step; the check below shows that the readout keeps that
    // number when its unit text is rewritten.
    control<QSlider>(&form, "TrackBar_Humidity_sensor")->setValue(12);

    control<QComboBox>(&form, "ComboBox_Language")->setCurrentIndex(4);
    emit control<QComboBox>(&form, "ComboBox_Language")->activated(4);

    // A choice the user makes is stored exactly once, with the picked index.
    EXPECT_EQ(h.languageStore.writes, std::vector<int>{4});
    EXPECT_EQ(form.languageIndex(), 4);
    EXPECT_EQ(control<QLabel>(&form, "Label_Humidity_sensor")->text(), QStringLiteral("60") + textIn(360, 4));
    EXPECT_EQ(shown(control<QLabel>(&form, "Label_Choose_device")->text()), textIn(0, 4));
    EXPECT_TRUE(h.notifier.messages.isEmpty());
}

TEST(MainWindow, ALanguageThatCannotBeStoredIsTakenForThisRunAndSaysSo)
{
    FormHarness h(kEnglish);
    // Writes to the store fail from now on; the language still changes for this run.
    h.languageStore.failWrites = true;
    MainWindow& form = *h.form;

    control<QComboBox>(&form, "ComboBox_Language")->setCurrentIndex(9);
    emit control<QComboBox>(&form, "ComboBox_Language")->activated(9);

    EXPECT_EQ(form.languageIndex(), 9);
    EXPECT_EQ(control<QComboBox>(&form, "ComboBox_Language")->currentIndex(), 9);
    EXPECT_EQ(shown(control<QLabel>(&form, "Label_Choose_device")->text()), textIn(0, 9));
    // Told in the language now on screen, as a warning: nothing failed that the user must mend.
    EXPECT_EQ(h.notifier.messages, QStringList{textIn(kMessageLanguageNotSaved, 9)});
    EXPECT_EQ(h.notifier.kinds, std::vector<MessageKind>{MessageKind::Warning});
}

TEST(MainWindow, AStartLanguageOutsideTheTableIsEnglish)
{
    // -1, 10 and 255 all fall outside the ten entries of the language list, and each falls back to
    // English.
    for (int language : {-1, 10, 255}) {
        FormHarness h(language);
        EXPECT_EQ(h.form->languageIndex(), kEnglish) << language;
        EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Language")->currentIndex(), kEnglish) << language;
    }
}

TEST(MainWindow, ControllerEventsReachTheWindowOnlyWhileItExists)
{
    FormHarness h;
    // The spy counts each handled device change.
    QSignalSpy rebuilt(h.form.get(), &MainWindow::deviceChangeHandled);
    h.controller.raiseChange();
    EXPECT_EQ(rebuilt.count(), 1);

    FakeHidDevice& unit = h.controller.plug(0x0483, 0x5750, "Calyx DUO");
    // The window is destroyed while the controller and the plugged device remain.
    h.form.reset();
    const std::uint8_t report[] = {5, 1, 0};
    // Both would call into a destroyed window if it had not unhooked itself.
    h.controller.raiseChange();
    // The test passes if neither call reaches the destroyed window; there is nothing left to
    // assert.
    h.controller.deliver(unit, 1, report);
}

} // namespace
} // namespace kavlo::test
