#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace kavlo {

// How grave a message is; it picks the icon of the box.
enum class MessageKind { Information, Warning, Error };

// Every message the user sees goes through here: a modal box with one OK button in the program,
// a recorder in tests.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Most messages say why an operation did not go ahead, hence a warning unless the caller
    // says otherwise.
    void showMessage(const QString& text, MessageKind kind = MessageKind::Warning) { deliver(text, kind); }

    // A question before something that cannot be undone: true only when the user answers Yes.
    // No is what Enter, Escape and closing the box answer.
    bool ask(const QString& question) { return answer(question); }

    // Closes the question that is open, as No: what it asked about is gone. Nothing without one.
    void withdrawQuestion() { withdraw(); }

private:
    virtual void deliver(const QString& text, MessageKind kind) = 0;
    // Where no one can be asked, nothing that cannot be undone goes ahead.
    virtual bool answer(const QString& /*question*/) { return false; }
    virtual void withdraw() {}
};

class MessageBoxNotifier final : public Notifier {
public:
    // language gives the column of the OK caption at the moment a box opens.
    explicit MessageBoxNotifier(std::function<int()> language) : m_language(std::move(language)) {}

    // The window the boxes belong to and are centred over; without one they are centred on the
    // screen.
    void setParent(QWidget* parent) { m_parent = parent; }
    void setLanguage(std::function<int()> language) { m_language = std::move(language); }

private:
    void deliver(const QString& text, MessageKind kind) override;
    bool answer(const QString& question) override;
    void withdraw() override;
    // A caption of the table in the language of the moment.
    QString caption(int id) const;

    std::function<int()> m_language;
    QWidget* m_parent = nullptr;
    QPointer<QMessageBox> m_question;
};

} // namespace kavlo
