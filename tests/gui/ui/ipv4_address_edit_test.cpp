#include "support/qt_application.h"
#include "gui/ui/ipv4_address_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

using Octets = std::array<std::uint8_t, 4>;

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
    QTest::keyClicks(last, QStringLiteral("50"));
    EXPECT_EQ(edit.octet(3), 50);
    EXPECT_EQ(released.count(), 2);

    // A number above 255 cannot be typed; letters are refused.
    QLineEdit* first = edit.field(0);
    first->clear();
    QTest::keyClicks(first, QStringLiteral("3x9"));
    EXPECT_EQ(edit.octet(0), 39);
    first->clear();
    QTest::keyClicks(first, QStringLiteral("300"));
    EXPECT_EQ(edit.octet(0), 255);

    // An emptied field reads 0 while it is empty.
    edit.field(2)->clear();
    EXPECT_EQ(edit.text(), QStringLiteral("255.168.0.50"));
}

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
