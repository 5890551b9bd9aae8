#include "gui/ui/text_field_accessible.h"

#include "gui/ui/ipv4_address_edit.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace kavlo {
namespace {

constexpr int kNumbers = 4;

struct Piece {
    int start = 0;
    int end = 0;
};

// The pieces a text falls into for a kind of boundary, in order, covering it whole. The toolkit's
// boundary finder only ever steps forward; the count of steps bounds the walk all the same.
QList<Piece> piecesOf(const QString& text, QAccessible::TextBoundaryType kind)
{
    const int length = static_cast<int>(text.size());
    QList<int> cuts{0};
    const auto cut = [&cuts](int at) {
        if (at > cuts.back())
            cuts << at;
    };
    switch (kind) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const QTextBoundaryFinder::BoundaryType type = kind == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                                       : kind == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                                           : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(type, text);
        for (int step = 0; step <= length; ++step) {
            const auto at = static_cast<int>(finder.toNextBoundary());
            if (at <= cuts.back() || at > length)
                break;
            // A word runs from its start to the start of the next one, the gap after it included, as
            // screen readers move by words; a gap before the first word is a piece of its own.
            if (kind != QAccessible::WordBoundary || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
                cut(at);
        }
        break;
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0; i = text.indexOf(QLatin1Char('\n'), i + 1))
            cut(static_cast<int>(i + 1));
        break;
    case QAccessible::NoBoundary:
        break;
    }
    cut(length);
    QList<Piece> pieces;
    for (qsizetype i = 1; i < cuts.size(); ++i)
        pieces.append({cuts[i - 1], cuts[i]});
    return pieces;
}

// The piece that holds offset. At the very end there is no character, so that place is one past
// the last piece; a word, sentence or line there is the last one.
qsizetype pieceIndex(const QList<Piece>& pieces, int offset, QAccessible::TextBoundaryType kind)
{
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (offset < pieces[i].end)
            return i;
    return kind == QAccessible::CharBoundary || pieces.isEmpty() ? pieces.size() : pieces.size() - 1;
}

// -1 is the end of the text, as clients ask for it.
bool inText(const QString& text, int* offset)
{
    if (*offset == -1)
        *offset = static_cast<int>(text.size());
    return *offset >= 0 && *offset <= text.size();
}

QString pieceOf(const QString& text, const QList<Piece>& pieces, qsizetype index, int emptyAt, int* start, int* end)
{
    if (index < 0 || index >= pieces.size()) {
        *start = *end = emptyAt;
        return {};
    }
    *start = pieces[index].start;
    *end = pieces[index].end;
    return text.mid(*start, *end - *start);
}

QString piece(const QString& text, int offset, QAccessible::TextBoundaryType kind, int step, int* start, int* end)
{
    if (!inText(text, &offset)) {
        *start = *end = -1;
        return {};
    }
    const QList<Piece> pieces = piecesOf(text, kind);
    const qsizetype at = pieceIndex(pieces, offset, kind);
    // Past the end nothing follows, also not after the empty place at the end.
    if (step > 0 && at >= pieces.size())
        return pieceOf(text, pieces, -1, offset, start, end);
    return pieceOf(text, pieces, at + step, offset, start, end);
}

// Where a character of a line edit is drawn, on the screen: measured from the caret, the one place
// whose position the field tells.
QRect characterRectIn(const QLineEdit* edit, int offset)
{
    const QString shown = edit->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics = edit->fontMetrics();
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset))
                  - metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
    const QRect local(x, caret.y(), metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height());
    return {edit->mapToGlobal(local.topLeft()), local.size()};
}

int offsetAtPointIn(const QLineEdit* edit, const QPoint& point)
{
    const auto length = static_cast<int>(edit->displayText().size());
    for (int offset = 0; offset < length; ++offset)
        if (characterRectIn(edit, offset).contains(point))
            return offset;
    return -1;
}

// Tells screen readers that a text became another, as the least that was put in or taken out.
void tellTextChange(QObject* object, const QString& before, const QString& now)
{
    qsizetype head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < now.size() - head
           && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const QString removed = before.mid(head, before.size() - head - tail);
    const QString inserted = now.mid(head, now.size() - head - tail);
    const auto at = static_cast<int>(head);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(object, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(object, at, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(object, at, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

// A one-line text field. The toolkit's own interface answers a question for a word at the end of
// the text by looping for ever, which freezes the window with a screen reader running; this one
// answers every question from pieces cut up front.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown();
        QString said = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && said.isEmpty())
            said = edit()->placeholderText();
        return said;
    }

    void setText(QAccessible::Text kind, const QString& value) override
    {
        if (kind == QAccessible::Value)
            replaceText(0, characterCount(), value);
        else
            QAccessibleWidget::setText(kind, value);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // A hidden password is told as stars, one for each character, as the field shows it.
    QString shown() const
    {
        switch (edit()->echoMode()) {
        case QLineEdit::Normal:
            return edit()->text();
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(edit()->text().size(), QLatin1Char('*'));
        }
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        start = std::clamp(start, 0, characterCount());
        end = std::clamp(end, 0, characterCount());
        edit()->setSelection(start, end - start);
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString text(int start, int end) const override
    {
        const QString all = shown();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end < 0 ? static_cast<int>(all.size()) : end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAt(shown(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceBefore(shown(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAfter(shown(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }

    QRect characterRect(int offset) const override { return characterRectIn(edit(), offset); }
    int offsetAtPoint(const QPoint& point) const override { return offsetAtPointIn(edit(), point); }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // A change from a screen reader is held to what the field takes from the keyboard.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        QString next = edit()->text();
        start = std::clamp(start, 0, static_cast<int>(next.size()));
        end = std::clamp(end, start, static_cast<int>(next.size()));
        next.replace(start, end - start, text);
        if (next.size() > edit()->maxLength())
            return;
        if (const QValidator* validator = edit()->validator()) {
            int position = 0;
            if (validator->validate(next, position) == QValidator::Invalid)
                return;
        }
        edit()->setText(next);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

// A number of an address field is no object of its own to screen readers: the address field is
// one text. Its own events, which the toolkit sends for every key, would be read as scraps ("192
// selected"), and its selection dropped on leaving as "text unselected" at the next control; an
// interface that is not valid keeps them off the bus.
class AddressNumberAccessible : public QAccessibleWidget {
public:
    explicit AddressNumberAccessible(QLineEdit* number) : QAccessibleWidget(number, QAccessible::EditableText) {}
    bool isValid() const override { return false; }
};

// An address field as one text of its four numbers and the dots between them, as the field shows
// it. The caret and the selection are those of the number being edited; screen readers hear of
// them while the keyboard is in the field, and of the field itself when the keyboard comes to it.
class AddressAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AddressAccessible(Ipv4AddressEdit* address)
        : QAccessibleWidget(address, QAccessible::EditableText), m_teller(new QObject(address))
    {
        m_told = now();
        for (int i = 0; i < kNumbers; ++i) {
            QLineEdit* number = address->field(i);
            QObject::connect(number, &QLineEdit::textChanged, m_teller, [this] { tellSoon(); });
            QObject::connect(number, &QLineEdit::cursorPositionChanged, m_teller, [this] { tellSoon(); });
            QObject::connect(number, &QLineEdit::selectionChanged, m_teller, [this] { tellSoon(); });
        }
        QObject::connect(qApp, &QApplication::focusChanged, m_teller, [this](QWidget* from, QWidget* to) {
            if (holds(to) && !holds(from))
                m_entered = true;
            if (holds(to) || holds(from))
                tellSoon();
        });
    }

    ~AddressAccessible() override { delete m_teller.data(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? whole() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = keyboardInside();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // The numbers are inside the one text, not objects beside it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override
    {
        return keyboardInside() ? const_cast<AddressAccessible*>(this) : nullptr;
    }

    void selection(int index, int* start, int* end) const override
    {
        const Told told = now();
        *start = *end = 0;
        if (index == 0 && told.selectionStart >= 0) {
            *start = told.selectionStart;
            *end = told.selectionEnd;
        }
    }
    int selectionCount() const override { return now().selectionStart >= 0 ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            number(editedNumber())->deselect();
    }
    // A selection stays within one number, where the start falls.
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        const auto [i, from] = numberAt(start);
        const int to = std::clamp(end - numberStart(i), from, static_cast<int>(number(i)->text().size()));
        moveInto(i);
        number(i)->setSelection(from, to - from);
    }

    int cursorPosition() const override { return now().caret; }
    void setCursorPosition(int position) override
    {
        const auto [i, at] = numberAt(position);
        moveInto(i);
        number(i)->setCursorPosition(at);
    }

    QString text(int start, int end) const override
    {
        const QString all = whole();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end < 0 ? static_cast<int>(all.size()) : end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(whole().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAt(whole(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceBefore(whole(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override
    {
        return textPieceAfter(whole(), offset == -2 ? cursorPosition() : offset, kind, start, end);
    }

    // A dot is drawn between the numbers it parts.
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        const auto [i, at] = numberAt(offset);
        if (at < number(i)->text().size())
            return characterRectIn(number(i), at);
        const QRect left = number(i)->geometry();
        const QRect right = number(std::min(i + 1, kNumbers - 1))->geometry();
        const QRect dot(left.right() + 1, left.top(), std::max(1, right.left() - left.right() - 1), left.height());
        return {address()->mapToGlobal(dot.topLeft()), dot.size()};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        for (int offset = 0; offset < characterCount(); ++offset)
            if (characterRect(offset).contains(point))
                return offset;
        return -1;
    }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // What screen readers were last told of.
    struct Told {
        QString text;
        int caret = 0;
        int selectionStart = -1;
        int selectionEnd = -1;
        bool inside = false;
    };

    Ipv4AddressEdit* address() const { return static_cast<Ipv4AddressEdit*>(widget()); }
    QLineEdit* number(int i) const { return address()->field(i); }

    bool holds(const QWidget* widget) const
    {
        for (int i = 0; i < kNumbers; ++i)
            if (widget && widget == number(i))
                return true;
        return false;
    }
    bool keyboardInside() const { return holds(QApplication::focusWidget()); }

    QString whole() const
    {
        QStringList numbers;
        for (int i = 0; i < kNumbers; ++i)
            numbers << number(i)->text();
        return numbers.join(QLatin1Char('.'));
    }

    int numberStart(int i) const
    {
        int start = 0;
        for (int j = 0; j < i; ++j)
            start += static_cast<int>(number(j)->text().size()) + 1;
        return start;
    }

    // The number an offset of the whole text falls in, and the offset within it; a dot belongs to
    // the number before it.
    std::pair<int, int> numberAt(int offset) const
    {
        int start = 0;
        for (int i = 0; i < kNumbers; ++i) {
            const auto length = static_cast<int>(number(i)->text().size());
            if (offset <= start + length || i + 1 == kNumbers)
                return {i, std::clamp(offset - start, 0, length)};
            start += length + 1;
        }
        return {0, 0};
    }

    // The number with the keyboard, or else the one that had it last.
    int editedNumber() const
    {
        const QWidget* last = QApplication::focusWidget();
        if (!holds(last))
            last = address()->focusWidget();
        for (int i = 0; i < kNumbers; ++i)
            if (last == number(i))
                return i;
        return 0;
    }

    // A screen reader moving the caret to another number takes the keyboard there only if it is
    // in the field already.
    void moveInto(int i) const
    {
        if (keyboardInside() && !number(i)->hasFocus())
            number(i)->setFocus(Qt::OtherFocusReason);
    }

    Told now() const
    {
        Told told;
        told.text = whole();
        const int i = editedNumber();
        const int start = numberStart(i);
        told.caret = start + number(i)->cursorPosition();
        if (number(i)->hasSelectedText()) {
            told.selectionStart = start + number(i)->selectionStart();
            told.selectionEnd = start + number(i)->selectionEnd();
        }
        told.inside = keyboardInside();
        return told;
    }

    // A key may move the keyboard, select a number and change its text in one go; screen readers
    // hear of where it all ended, once.
    void tellSoon()
    {
        if (m_tellPending)
            return;
        m_tellPending = true;
        QMetaObject::invokeMethod(m_teller, [this] {
            m_tellPending = false;
            tell();
        }, Qt::QueuedConnection);
    }

    void tell()
    {
        const Told before = std::exchange(m_told, now());
        const bool entered = std::exchange(m_entered, false);
        if (m_told.text != before.text)
            tellTextChange(address(), before.text, m_told.text);
        // A field the keyboard left keeps its selection to itself.
        if (!m_told.inside)
            return;
        if (entered) {
            QAccessibleEvent focus(address(), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
            return;
        }
        if (m_told.selectionStart != before.selectionStart || m_told.selectionEnd != before.selectionEnd) {
            QAccessibleTextSelectionEvent selected(address(), std::max(m_told.selectionStart, 0),
                                                   std::max(m_told.selectionEnd, 0));
            selected.setCursorPosition(m_told.caret);
            QAccessible::updateAccessibility(&selected);
        } else if (m_told.caret != before.caret) {
            QAccessibleTextCursorEvent moved(address(), m_told.caret);
            QAccessible::updateAccessibility(&moved);
        }
    }

    QPointer<QObject> m_teller;
    Told m_told;
    bool m_entered = false;
    bool m_tellPending = false;
};

QAccessibleInterface* textFieldInterface(const QString&, QObject* object)
{
    if (auto* address = qobject_cast<Ipv4AddressEdit*>(object))
        return new AddressAccessible(address);
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit)
        return nullptr;
    if (qobject_cast<Ipv4AddressEdit*>(edit->parentWidget()))
        return new AddressNumberAccessible(edit);
    return new LineEditAccessible(edit);
}

} // namespace

QString textPieceAt(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end)
{
    return piece(text, offset, kind, 0, start, end);
}

QString textPieceBefore(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end)
{
    return piece(text, offset, kind, -1, start, end);
}

QString textPieceAfter(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end)
{
    return piece(text, offset, kind, 1, start, end);
}

void installTextFieldInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(textFieldInterface);
        return true;
    }();
    (void)installed;
}

} // namespace kavlo
