#include "support/qt_application.h"
#include "gui/ui/ipv4_address_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kavlo::test {
namespace {

using Octets = std::array<std::uint8_t, 4>;

// Numbers above 255 are clamped (300 reads 255) and leading zeros dropped, but anything but four
// runs of one to three plain digits leaves the value as it was: four digits, signs, empty parts,
// letters, too few or too many parts.
TEST(Ipv4AddressEdit, TakesDottedDecimalAndIgnoresOtherShapes)
{
    struct Case {
        const char* text;
        Octets expected;
    };
    const Case cases[] = {
        {"10.1.2.50", {10, 1, 2, 50}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.255.255.255", {255, 255, 255, 255}},
        {"300.1.999.4", {255, 1, 255, 4}},
        {"010.001.2.3", {10, 1, 2, 3}},
        // Left as they were:
        {"1.2.3", {192, 168, 0, 2}},
        {"1.2.3.4.5", {192, 168, 0, 2}},
        {"1..3.4", {192, 168, 0, 2}},
        {"a.b.c.d", {192, 168, 0, 2}},
        {"1.2.3.-4", {192, 168, 0, 2}},
        {"1.2.3.+4", {192, 168, 0, 2}},
        {"1.2.3.1000", {192, 168, 0, 2}},
        {"", {192, 168, 0, 2}},
    };
    for (const Case& c : cases) {
        Ipv4AddressEdit edit;
        edit.setText(QStringLiteral("192.168.0.2"));
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.octets(), c.expected) << c.text;
    }
}

TEST(Ipv4AddressEdit, SingleOctetsReadAndWriteInPlace)
{
    Ipv4AddressEdit edit;
    edit.setText(QStringLiteral("192.168.0.1"));
    edit.setOctet(0, 10);
    edit.setOctet(3, 254);
    // Indexes 4 and -1 are out of range and change nothing; reading index 4 gives 0.
    edit.setOctet(4, 7);
    edit.setOctet(-1, 7);
    EXPECT_EQ(edit.text(), QStringLiteral("10.168.0.254"));
    EXPECT_EQ(edit.octet(1), 168);
    EXPECT_EQ(edit.octet(4), 0);
}

TEST(Ipv4AddressEdit, TypingKeepsTheValueCurrentAndReportsKeyReleases)
{
    Ipv4AddressEdit edit;
    edit.setText(QStringLiteral("192.168.0.2"));
    QSignalSpy released(&edit, &Ipv4AddressEdit::keyReleased);

    QLineEdit* last = edit.field(3);
    last->clear();
    // The value follows each key while the keyboard stays in the field, and each key's release is
    // reported once, so two digits give two keyReleased signals.
    QTest::keyClicks(last, QStringLiteral("50"));
    EXPECT_EQ(edit.octet(3), 50);
    EXPECT_EQ(released.count(), 2);

    // A number above 255 cannot be typed; letters are refused.
    QLineEdit* first = edit.field(0);
    first->clear();
    // The x is dropped, leaving 39; typed 300 is then held as 255.
    QTest::keyClicks(first, QStringLiteral("3x9"));
    EXPECT_EQ(edit.octet(0), 39);
    first->clear();
    QTest::keyClicks(first, QStringLiteral("300"));
    EXPECT_EQ(edit.octet(0), 255);

    // An emptied field reads 0 while it is empty.
    edit.field(2)->clear();
    // The cleared third number reads 0 in the whole address; the others keep 255, 168 and 50 from
    // above.
    EXPECT_EQ(edit.text(), QStringLiteral("255.168.0.50"));
}

// The keys go wherever the keyboard is, as a user's do: the field moves on by itself.
void typeInto(const QString& keys)
{
    // Each character is sent by its Latin-1 code to whatever widget has focus at that moment, so
    // when a field moves the keyboard on by itself the next key lands in the next number.
    for (const QChar key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
}

// The ways input reaches a field: typed keys, Ctrl+V, Shift+Insert, the context menu's paste, and
// the middle button's paste of the selection.
enum class Entry { Typed, CtrlV, ShiftInsert, Menu, MiddleButton };

// What a user types or pastes into a field that holds 192.168.0.2, starting at the first number
// as Tab enters it (the number selected) or, for a paste, at the third; what each number holds then.
TEST(Ipv4AddressEdit, TypedAndPastedAddressesFillTheNumbersAsPeopleMeanThem)
{
    struct Case {
        Entry entry;
        const char* input;
        // Expected text of each of the four fields, kept as strings so leading zeros such as 001
        // can be checked.
        std::array<const char*, 4> numbers;
    };
    const Case cases[] = {
        // A dot right after a full number, which moved the keyboard on by itself, is swallowed.
        {Entry::Typed, "192.168.100.1", {"192", "168", "100", "1"}},
        {Entry::Typed, "172.16.5.10", {"172", "16", "5", "10"}},
        {Entry::Typed, "192.168.1.1", {"192", "168", "1", "1"}},
        {Entry::Typed, "10.0.0.254", {"10", "0", "0", "254"}},
        {Entry::Typed, "255.255.255.255", {"255", "255", "255", "255"}},
        {Entry::Typed, "1,2,3,4", {"1", "2", "3", "4"}},
        // Typed without dots, the numbers still fill one after another.
        {Entry::Typed, "192168001002", {"192", "168", "001", "002"}},
        // Only the one dot after moving on is swallowed: a second one moves on again.
        {Entry::Typed, "192..7", {"192", "168", "7", "2"}},
        {Entry::Typed, "300.1", {"255", "1", "0", "2"}},
        {Entry::Typed, "1.2", {"1", "2", "0", "2"}},
        // A whole address pasted into any number fills all four.
        {Entry::CtrlV, "10.20.30.40", {"10", "20", "30", "40"}},
        {Entry::CtrlV, " 172.16.5.10\n", {"172", "16", "5", "10"}},
        {Entry::ShiftInsert, "10.20.30.40", {"10", "20", "30", "40"}},
        {Entry::Menu, "10.20.30.40", {"10", "20", "30", "40"}},
        {Entry::MiddleButton, "10.20.30.40", {"10", "20", "30", "40"}},
        // A paste that is no address changes nothing.
        {Entry::CtrlV, "7", {"192", "168", "0", "2"}},
        {Entry::CtrlV, "10.20.30", {"192", "168", "0", "2"}},
        {Entry::CtrlV, "10.20.30.256", {"192", "168", "0", "2"}},
        {Entry::CtrlV, "10.20.30.40.50", {"192", "168", "0", "2"}},
        {Entry::CtrlV, "net 10.20.30.40", {"192", "168", "0", "2"}},
        {Entry::Menu, "1.2.3", {"192", "168", "0", "2"}},
        {Entry::MiddleButton, "abc", {"192", "168", "0", "2"}},
    };
    // One clipboard serves every case; each paste case writes its own text before pasting.
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Ipv4AddressEdit edit;
        edit.setText(QStringLiteral("192.168.0.2"));
        edit.show();
        QApplication::setActiveWindow(&edit);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        const QString input = QString::fromLatin1(c.input);
        QLineEdit* third = edit.field(2);
        switch (c.entry) {
        case Entry::Typed:
            // Tab focus with the first number selected, so the first typed digit replaces 192.
            edit.field(0)->setFocus(Qt::TabFocusReason);
            edit.field(0)->selectAll();
            typeInto(input);
            break;
        case Entry::CtrlV:
        case Entry::ShiftInsert:
            clipboard->setText(input);
            // Paste cases start in the third number, so a full address must fill all four fields
            // from there and not only the ones after it.
            third->setFocus(Qt::MouseFocusReason);
            if (c.entry == Entry::CtrlV)
                QTest::keyClick(third, Qt::Key_V, Qt::ControlModifier);
            else
                QTest::keyClick(third, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Entry::Menu: {
            clipboard->setText(input);
            // A mouse context-menu event at the field's centre opens its menu; the paste entry is
            // found by its text beginning with &Paste, triggered only when enabled, and the menu
            // is closed so no popup is left for the next case.
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, third->rect().center(), third->mapToGlobal(third->rect().center()));
            QApplication::sendEvent(third, &menuEvent);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const QList<QAction*> items = menu->actions();
            const auto paste = std::find_if(items.begin(), items.end(), [](const QAction* item) {
                return item->text().startsWith(QLatin1String("&Paste"));
            });
            ASSERT_NE(paste, items.end());
            if ((*paste)->isEnabled())
                (*paste)->trigger();
            menu->close();
            break;
        }
        case Entry::MiddleButton:
            // Where the platform has no selection clipboard this case is skipped without any
            // check.
            if (!clipboard->supportsSelection())
                continue;
            clipboard->setText(input, QClipboard::Selection);
            QTest::mouseClick(third, Qt::MiddleButton, {}, third->rect().center());
            break;
        }
        // The fields' own text is read rather than octets(), so leading zeros and untouched
        // numbers are checked as shown.
        const std::array<QString, 4> held{edit.field(0)->text(), edit.field(1)->text(), edit.field(2)->text(),
                                          edit.field(3)->text()};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(held[static_cast<std::size_t>(i)], QString::fromLatin1(c.numbers[static_cast<std::size_t>(i)]))
                << "number " << i + 1;
    }
}

// Disabled, the edit's base takes the application's button colour and its text gray, and its first
// field carries the same gray; enabled again, base and text return to the application's own
// colours.
TEST(Ipv4AddressEdit, DisabledFieldIsGreyOnButtonFace)
{
    Ipv4AddressEdit edit;
    const QPalette application = QApplication::palette();

    edit.setEnabled(false);
    const QPalette disabled = edit.palette();
    EXPECT_EQ(disabled.color(QPalette::Disabled, QPalette::Base), application.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(disabled.color(QPalette::Disabled, QPalette::Text), QColor(Qt::gray));
    EXPECT_EQ(edit.field(0)->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::gray));

    edit.setEnabled(true);
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), application.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), application.color(QPalette::Active, QPalette::Text));
}

} // namespace
} // namespace kavlo::test
