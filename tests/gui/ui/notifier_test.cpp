// The message boxes of the program, opened for real and looked at while they wait for OK.
#include "core/i18n/text_table.h"
#include "gui/ui/notifier.h"
#include "support/qt_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace kavlo::test {
namespace {

QString textIn(int id, int language)
{
    const std::string_view value = kavlo::text(id, language);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// What a box showed while it was open.
struct SeenBox {
    bool opened = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons;
    bool buttonHasIcon = false;
    bool modal = false;
    QRect geometry;
    int minimumReadableWidth = 0;
    QFont font;
};

// Shows one message through notifier and presses its OK button once the box is up.
SeenBox showAndClose(const std::function<void()>& show)
{
    SeenBox seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.opened = true;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
            seen.buttonHasIcon = seen.buttonHasIcon || !button->icon().isNull();
        }
        seen.modal = box->isModal();
        seen.geometry = box->frameGeometry();
        seen.minimumReadableWidth = box->fontMetrics().averageCharWidth() * 40;
        seen.font = box->font();
        box->buttons().value(0)->click();
    });
    // Should no box open or the click not close it, the test must still end.
    QTimer::singleShot(10000, [] {
        if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    show();
    return seen;
}

TEST(MessageBox, IconTitleTextAndOneOkButtonWithoutIcon)
{
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    QWidget window;
    window.setGeometry(100, 80, 670, 480);
    window.show();
    for (const Case& c : cases) {
        MessageBoxNotifier notifier([] { return kEnglish; });
        notifier.setParent(&window);
        const SeenBox seen = showAndClose([&] { notifier.showMessage(QStringLiteral("Select device"), c.kind); });
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.title, QStringLiteral("KAVLO RX 4"));
        EXPECT_EQ(seen.text, QStringLiteral("Select device"));
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
        EXPECT_FALSE(seen.buttonHasIcon);
        EXPECT_TRUE(seen.modal);
        // A short message still gets a box that reads as one, not a strip around the text.
        EXPECT_GE(seen.geometry.width(), seen.minimumReadableWidth);
        EXPECT_LE(std::abs(seen.geometry.center().x() - window.frameGeometry().center().x()), 1);
        EXPECT_LE(std::abs(seen.geometry.center().y() - window.frameGeometry().center().y()), 1);
    }
}

// A message and a question are set in the font of the window they belong to, as its controls are.
TEST(MessageBox, BoxesTakeTheirWindowsFont)
{
    QWidget window;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(17);
    window.setFont(font);
    window.show();
    MessageBoxNotifier boxes([] { return kEnglish; });
    boxes.setParent(&window);
    Notifier& notifier = boxes;
    const std::function<void()> shows[] = {
        [&] { notifier.showMessage(QStringLiteral("Select device")); },
        [&] { notifier.ask(QStringLiteral("Restore?")); },
    };
    for (const auto& show : shows) {
        const SeenBox seen = showAndClose(show);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.font.family(), font.family());
        EXPECT_EQ(seen.font.pixelSize(), 17);
    }
}

TEST(MessageBox, AWarningUnlessTheCallerSaysOtherwise)
{
    MessageBoxNotifier boxes([] { return kEnglish; });
    Notifier& notifier = boxes;
    const SeenBox seen = showAndClose([&] { notifier.showMessage(QStringLiteral("Select device")); });
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// The OK button speaks the language in use when the box opens, which may have changed since the
// notifier was made.
TEST(MessageBox, OkIsInTheLanguageOfTheMoment)
{
    int language = kEnglish;
    MessageBoxNotifier notifier([&language] { return language; });
    for (const int column : {0, 2, 3, 9}) {
        language = column;
        const SeenBox seen = showAndClose([&] { notifier.showMessage(textIn(550, column)); });
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.buttons, QStringList{textIn(kMessageOk, column)}) << column;
        EXPECT_EQ(seen.text, textIn(550, column));
    }
}

// A question before something that cannot be undone: only a deliberate Yes goes ahead. Enter,
// Space on the button that has the focus, Escape and closing the box all answer No.
TEST(MessageBox, AQuestionGoesAheadOnlyOnYes)
{
    struct Case {
        const char* label;
        std::function<void(QMessageBox&)> answer;
        bool expected;
    };
    // The key goes to the button that has the keyboard as the box opens: its default button.
    const auto press = [](Qt::Key key) {
        return [key](QMessageBox& box) { QTest::keyClick(box.defaultButton(), key); };
    };
    const auto yesButton = [](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::YesRole)
                return button;
        return static_cast<QAbstractButton*>(nullptr);
    };
    const Case cases[] = {
        {"Enter", press(Qt::Key_Return), false},
        {"Space", press(Qt::Key_Space), false},
        {"Escape", press(Qt::Key_Escape), false},
        {"closed", [](QMessageBox& box) { box.close(); }, false},
        {"Yes clicked", [&](QMessageBox& box) { yesButton(box)->click(); }, true},
        {"Tab to Yes, then Space", [&](QMessageBox& box) {
             yesButton(box)->setFocus();
             QTest::keyClick(yesButton(box), Qt::Key_Space);
         }, true},
    };
    QWidget window;
    window.setGeometry(100, 80, 670, 480);
    window.show();
    for (const int language : {kEnglish, 4, 2}) {
        MessageBoxNotifier boxes([language] { return language; });
        boxes.setParent(&window);
        Notifier& notifier = boxes;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + std::to_string(language));
            SeenBox seen;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seen.opened = true;
                seen.icon = box->icon();
                seen.text = box->text();
                for (QAbstractButton* button : box->buttons())
                    seen.buttons << button->text();
                EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->escapeButton());
                c.answer(*box);
            });
            // Should the answer not close the box, the test must still end, and fail.
            bool leftOpen = false;
            QTimer stuck;
            stuck.setSingleShot(true);
            QObject::connect(&stuck, &QTimer::timeout, [&leftOpen] {
                if (QWidget* left = QApplication::activeModalWidget()) {
                    leftOpen = true;
                    left->close();
                }
            });
            stuck.start(10000);
            const bool answered = notifier.ask(textIn(kMessageConfirmRestore, language));
            ASSERT_TRUE(seen.opened);
            EXPECT_FALSE(leftOpen);
            EXPECT_EQ(answered, c.expected);
            EXPECT_EQ(seen.icon, QMessageBox::Question);
            EXPECT_EQ(seen.text, textIn(kMessageConfirmRestore, language));
            EXPECT_EQ(seen.buttons.size(), 2);
            EXPECT_TRUE(seen.buttons.contains(textIn(kMessageYes, language)));
            EXPECT_TRUE(seen.buttons.contains(textIn(kMessageNo, language)));
        }
    }
}

} // namespace
} // namespace kavlo::test
