#pragma once

#include "core/i18n/language_store.h"
#include "core/settings/sleeper.h"
#include "gui/ui/notifier.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kavlo::test {

// Keeps the messages, and how grave each is, instead of showing boxes.
class RecordingNotifier final : public Notifier {
public:
    QStringList messages;
    std::vector<MessageKind> kinds;

private:
    void deliver(const QString& text, MessageKind kind) override
    {
        messages << text;
        kinds.push_back(kind);
    }
};

// Takes no time; keeps the pauses asked for.
class InstantSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
    std::vector<std::chrono::milliseconds> pauses;
};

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
