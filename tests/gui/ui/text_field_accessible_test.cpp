#include "support/qt_application.h"
#include "gui/ui/ipv4_address_edit.h"
#include "gui/ui/text_field_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

using Kind = QAccessible::TextBoundaryType;

struct Answer {
    QString piece;
    int start;
    int end;
};

bool operator==(const Answer& a, const Answer& b)
{
    return a.piece == b.piece && a.start == b.start && a.end == b.end;
}

void PrintTo(const Answer& a, std::ostream* out)
{
    *out << '"' << a.piece.toStdString() << "\" " << a.start << ".." << a.end;
}

// A piece at, before or after an offset, as a screen reader asks for it.
TEST(TextPieces, EveryQuestionHasAnAnswerInsideTheText)
{
    enum Where { At, Before, After };
    struct Case {
        const char* text;
        int offset;
        Kind kind;
        Where where;
        Answer answer;
    };
    const Case cases[] = {
        // A word with the gap after it; a gap before the first word on its own.
        {"Home net 5G", 0, QAccessible::WordBoundary, At, {"Home ", 0, 5}},
        {"Home net 5G", 4, QAccessible::WordBoundary, At, {"Home ", 0, 5}},
        {"Home net 5G", 6, QAccessible::WordBoundary, Before, {"Home ", 0, 5}},
        {"Home net 5G", 6, QAccessible::WordBoundary, After, {"5G", 9, 11}},
        {"  two  spaces", 1, QAccessible::WordBoundary, At, {"  ", 0, 2}},
        {"  two  spaces", 1, QAccessible::WordBoundary, After, {"two  ", 2, 7}},
        {"a--b c", 2, QAccessible::WordBoundary, At, {"a--", 0, 3}},
        // At the end, where the toolkit's own answer loops: the last word; nothing after it.
        {"Home net 5G", 11, QAccessible::WordBoundary, At, {"5G", 9, 11}},
        {"Home net 5G", -1, QAccessible::WordBoundary, At, {"5G", 9, 11}},
        {"Home net 5G", 11, QAccessible::WordBoundary, Before, {"net ", 5, 9}},
        {"Home net 5G", 11, QAccessible::WordBoundary, After, {"", 11, 11}},
        // Numbers joined by dots are one word, an address too.
        {"192.168.4.1", 11, QAccessible::WordBoundary, At, {"192.168.4.1", 0, 11}},
        // Characters: none at the end, the last one before it.
        {"net", 1, QAccessible::CharBoundary, At, {"e", 1, 2}},
        {"net", 3, QAccessible::CharBoundary, At, {"", 3, 3}},
        {"net", 3, QAccessible::CharBoundary, Before, {"t", 2, 3}},
        {"net", 0, QAccessible::CharBoundary, Before, {"", 0, 0}},
        {"net", 2, QAccessible::CharBoundary, After, {"", 2, 2}},
        // A line, a sentence and the whole text are all of a one-line field.
        {"Hi there. Go on.", 3, QAccessible::LineBoundary, At, {"Hi there. Go on.", 0, 16}},
        {"Hi there. Go on.", 16, QAccessible::NoBoundary, At, {"Hi there. Go on.", 0, 16}},
        {"Hi there. Go on.", 11, QAccessible::SentenceBoundary, At, {"Go on.", 10, 16}},
        {"Hi there. Go on.", 1, QAccessible::SentenceBoundary, After, {"Go on.", 10, 16}},
        // Outside the text, or an empty one.
        {"net", 4, QAccessible::WordBoundary, At, {"", -1, -1}},
        {"net", -3, QAccessible::CharBoundary, Before, {"", -1, -1}},
        {"", 0, QAccessible::WordBoundary, At, {"", 0, 0}},
        {"", -1, QAccessible::LineBoundary, After, {"", 0, 0}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        Answer got{{}, -7, -7};
        const auto ask = c.where == At ? textPieceAt : c.where == Before ? textPieceBefore : textPieceAfter;
        got.piece = ask(text, c.offset, c.kind, &got.start, &got.end);
        EXPECT_EQ(got, c.answer) << c.text << " at " << c.offset << " kind " << c.kind << " where " << c.where;
    }
}

class AddressAsOneText : public ::testing::Test {
protected:
    // Before the field exists: an interface made by the toolkit's own factory is kept for good.
    static void SetUpTestSuite() { installTextFieldInterfaces(); }

    void SetUp() override
    {
        edit.setText(QStringLiteral("192.168.4.1"));
        edit.setAccessibleName(QStringLiteral("Master IP address"));
        edit.show();
        QApplication::setActiveWindow(&edit);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        face = QAccessible::queryAccessibleInterface(&edit);
        ASSERT_NE(face, nullptr);
        text = face->textInterface();
        ASSERT_NE(text, nullptr);
    }

    Ipv4AddressEdit edit;
    QAccessibleInterface* face = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

// An address field is one text with its caption: the whole address, the caret and the selection
// of the number being edited placed in it. Its numbers are no objects of their own.
TEST_F(AddressAsOneText, ReadsTheWholeAddressWithTheNumberBeingEdited)
{
    EXPECT_EQ(face->role(), QAccessible::EditableText);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Master IP address"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("192.168.4.1"));
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("192.168.4.1"));
    EXPECT_EQ(face->childCount(), 0);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* number = QAccessible::queryAccessibleInterface(edit.field(i));
        EXPECT_TRUE(number == nullptr || !number->isValid()) << "number " << i + 1;
    }

    // The keyboard in the third number, "4" selected as the field moved on to it.
    edit.field(2)->setFocus(Qt::OtherFocusReason);
    edit.field(2)->selectAll();
    EXPECT_TRUE(face->state().focused);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(8, 9));
    EXPECT_EQ(text->cursorPosition(), 9);

    // A number emptied while it is edited leaves its place in the text.
    edit.field(1)->setFocus(Qt::OtherFocusReason);
    edit.field(1)->clear();
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("192..4.1"));
    EXPECT_EQ(text->cursorPosition(), 4);
    EXPECT_EQ(text->selectionCount(), 0);

    // A screen reader moving the caret moves the keyboard to the number it falls in.
    text->setCursorPosition(6);
    EXPECT_TRUE(edit.field(2)->hasFocus());
    EXPECT_EQ(edit.field(2)->cursorPosition(), 1);
    text->setSelection(0, 0, 8);
    EXPECT_TRUE(edit.field(0)->hasFocus());
    EXPECT_EQ(edit.field(0)->selectedText(), QStringLiteral("192"));
    EXPECT_EQ(text->cursorPosition(), 3);
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("."));

    edit.field(0)->clearFocus();
    EXPECT_FALSE(face->state().focused);
}

// A line edit's text as it shows it: a hidden password as stars, never its characters.
TEST(LineEditText, HidesAPasswordAndTakesOnlyWhatItsKeysWould)
{
    installTextFieldInterfaces();
    QLineEdit field;
    field.setMaxLength(8);
    field.setText(QStringLiteral("secret"));
    field.setEchoMode(QLineEdit::Password);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->textInterface(), nullptr);
    EXPECT_TRUE(face->state().passwordEdit);
    EXPECT_EQ(face->textInterface()->text(0, -1), QStringLiteral("******"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("******"));

    field.setEchoMode(QLineEdit::Normal);
    EXPECT_EQ(face->textInterface()->text(0, -1), QStringLiteral("secret"));
    ASSERT_NE(face->editableTextInterface(), nullptr);
    face->editableTextInterface()->insertText(6, QStringLiteral("12"));
    EXPECT_EQ(field.text(), QStringLiteral("secret12"));
    face->editableTextInterface()->insertText(0, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("secret12")) << "longer than the field takes";
}

} // namespace
} // namespace kavlo::test
