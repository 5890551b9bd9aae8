#pragma once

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

private:
    virtual void deliver(const QString& text, MessageKind kind) = 0;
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

    std::function<int()> m_language;
    QWidget* m_parent = nullptr;
};

} // namespace kavlo
