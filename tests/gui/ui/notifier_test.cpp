// The message boxes of the program, opened for real and looked at while they wait for OK.
#include "core/i18n/text_table.h"
#include "gui/ui/notifier.h"
#include "support/qt_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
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

} // namespace
} // namespace kavlo::test
