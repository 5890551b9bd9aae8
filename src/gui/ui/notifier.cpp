#include "gui/ui/notifier.h"

#include "core/i18n/text_table.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace kavlo {
namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

// Qt places a box by guessing a title bar of 40 pixels where it knows none, so on some desktops it
// sits well above the middle. This one is centred on its window, once it knows its final size,
// which it takes only as it is shown; without a window Qt centres it on the screen.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QWidget* parent = parentWidget()) {
            // Frames, since move() places the frame.
            QRect frame = frameGeometry();
            frame.moveCenter(parent->window()->frameGeometry().center());
            move(frame.topLeft());
        }
    }
};

// A box is a window of its own, which takes the application's font, not its window's: it is set
// to the window's so that the box reads as part of it.
void takeWindowFont(QMessageBox& box, const QWidget* parent)
{
    if (parent)
        box.setFont(parent->window()->font());
}

// Room around the text, and a width in which a short message does not look squeezed; a long one
// still widens the box and wraps.
void giveRoom(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int margin = box.fontMetrics().height() + 2;
        grid->setContentsMargins(margin, margin, margin, margin * 3 / 4);
        grid->setVerticalSpacing(margin);
        grid->addItem(new QSpacerItem(box.fontMetrics().averageCharWidth() * 48, 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

} // namespace

QString MessageBoxNotifier::caption(int id) const
{
    const std::string_view words = kavlo::text(id, m_language ? m_language() : kEnglish);
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

void MessageBoxNotifier::deliver(const QString& text, MessageKind kind)
{
    CentredMessageBox box(iconOf(kind), QStringLiteral("KAVLO RX 4"), text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    takeWindowFont(box, m_parent);
    // A button of our own: it takes the caption in the program's language, and no icon.
    QPushButton* button = box.addButton(caption(kMessageOk), QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    box.setEscapeButton(button);
    giveRoom(box);
    box.exec();
}

bool MessageBoxNotifier::answer(const QString& question)
{
    CentredMessageBox box(QMessageBox::Question, QStringLiteral("KAVLO RX 4"), question, QMessageBox::NoButton,
                          m_parent);
    box.setTextFormat(Qt::PlainText);
    takeWindowFont(box, m_parent);
    QPushButton* yes = box.addButton(caption(kMessageYes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(caption(kMessageNo), QMessageBox::NoRole);
    // A key pressed without reading, or a box closed, changes nothing.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    giveRoom(box);
    m_question = &box;
    box.exec();
    m_question.clear();
    return box.clickedButton() == yes;
}

void MessageBoxNotifier::withdraw()
{
    // Closed without a button: the answer is not Yes.
    if (m_question)
        m_question->done(QDialog::Rejected);
}

} // namespace kavlo
