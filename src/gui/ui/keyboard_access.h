#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QRadioButton;
class QTabWidget;
class QWidget;

namespace kavlo {

class FocusMark;

// The window's keyboard use: the focus order, the captions that lead to their controls, the
// Alt-letter access keys, a focus mark seen at a glance and the keys that switch tab pages.
// Everything is found by object name, so the forms stay as they are drawn.
class KeyboardAccess : public QObject {
    Q_OBJECT

public:
    // window: the main window with its controls set up; pages: its tab set.
    KeyboardAccess(QWidget* window, QTabWidget* pages);
    ~KeyboardAccess() override;

    // Marks the access keys in the captions as they now read; run after each change of
    // language and after any caption that carries a key is rewritten.
    void markCaptions(int languageIndex);

    // The controls that carry an access key, in the order they choose one, for the part of the
    // window always shown and for each tab page.
    QList<QWidget*> keyedControls(int page) const;

    // The button that shows the password.
    static QWidget* revealButton(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocusOrder();
    void setBuddies();
    void findKeyedControls();
    void switchPage(int step);
    void followCheck(QRadioButton* checked);
    void tabIntoGroup(QRadioButton* radio, Qt::FocusReason reason);
    // The next control the Tab key stops at from a control, in either direction, passing over the
    // controls within the part it leaves.
    QWidget* stopBeside(QWidget* from, bool forward, const std::function<bool(QWidget*)>& within) const;

    QWidget* m_window;
    QTabWidget* m_pages;
    FocusMark* m_mark;
    // Each control of the focus order that carries an access key or has a caption that does,
    // with those captions, in the order they choose one. The window's controls stay for its life,
    // so they are looked up once: a change of mode marks the captions again mid-read.
    std::vector<std::pair<QWidget*, QList<QWidget*>>> m_keyed;
    // The control that had the keyboard before the one now taking it.
    QPointer<QWidget> m_focusBefore;
};

} // namespace kavlo
