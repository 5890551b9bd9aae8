#pragma once

#include <QString>

class QWidget;

namespace kavlo {

// Every message the user sees goes through here: a modal box with one OK button in the program,
// a recorder in tests.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void showMessage(const QString& text) = 0;
};

class MessageBoxNotifier final : public Notifier {
public:
    explicit MessageBoxNotifier(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void showMessage(const QString& text) override;

private:
    QWidget* m_parent;
};

} // namespace kavlo
