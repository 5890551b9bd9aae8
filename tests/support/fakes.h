#pragma once

#include "core/i18n/language_store.h"
#include "core/loop/clock.h"
#include "gui/ui/notifier.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <deque>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::test {

// Keeps the messages, and how grave each is, instead of showing boxes; keeps the questions too and
// answers them from answers, then with answer (Yes unless a test says otherwise).
class RecordingNotifier final : public Notifier {
public:
    QStringList messages;
    std::vector<MessageKind> kinds;
    QStringList questions;
    std::deque<bool> answers;
    bool defaultAnswer = true;
    // Runs while a question is open, as the bus goes on behind a box.
    std::function<void()> whileAsked;
    // Questions closed by the window before they were answered.
    int withdrawn = 0;

private:
    void deliver(const QString& text, MessageKind kind) override
    {
        messages << text;
        kinds.push_back(kind);
    }
    bool answer(const QString& question) override
    {
        questions << question;
        const int withdrawnBefore = withdrawn;
        if (whileAsked)
            whileAsked();
        if (withdrawn != withdrawnBefore)
            return false;
        if (answers.empty())
            return defaultAnswer;
        const bool given = answers.front();
        answers.pop_front();
        return given;
    }
    void withdraw() override { ++withdrawn; }
};

// Pauses take no time and are kept in order; timer ticks wait until a test fires them (most tests
// call the session's tick handlers instead).
class InstantClock final : public Clock {
public:
    void pause(std::chrono::milliseconds duration, Callback callback) override
    {
        pauses.push_back(duration);
        callback();
    }
    Id callAfter(std::chrono::milliseconds delay, Callback callback) override
    {
        ticks.emplace(++m_next, Tick{delay, std::move(callback)});
        return m_next;
    }
    void cancel(Id id) override { ticks.erase(id); }
    // Runs every tick that is waiting now, in the order they were asked for.
    void fireWaitingTicks()
    {
        auto waiting = std::move(ticks);
        ticks.clear();
        for (auto& [id, tick] : waiting)
            tick.callback();
    }

    struct Tick {
        std::chrono::milliseconds delay;
        Callback callback;
    };
    std::vector<std::chrono::milliseconds> pauses;
    std::map<Id, Tick> ticks;

private:
    Id m_next = 0;
};

// A control of a window by its object name, as a reader of the form knows it.
template <class Widget>
Widget* control(const QWidget* window, const char* name)
{
    return window->findChild<Widget*>(QString::fromLatin1(name));
}

// What a list shows: its item, or its placeholder while no item is selected.
inline QString shownText(const QComboBox* list)
{
    return list->currentIndex() < 0 && !list->isEditable() ? list->placeholderText() : list->currentText();
}

// The stored language choice in memory; writes can be made to fail.
class FakeLanguageStore final : public LanguageStore {
public:
    std::optional<std::string> read() override { return stored; }
    bool write(int languageIndex) override
    {
        writes.push_back(languageIndex);
        if (failWrites)
            return false;
        stored = std::to_string(languageIndex);
        return true;
    }

    std::optional<std::string> stored;
    bool failWrites = false;
    std::vector<int> writes;
};

} // namespace kavlo::test
