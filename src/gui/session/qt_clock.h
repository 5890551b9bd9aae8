#pragma once

#include "core/loop/event_loop.h"

#include <QObject>

#include <unordered_map>

namespace kavlo {

// The session's clock on the Qt event loop: pauses and ticks are timer events, so the window
// stays responsive while a batch waits between two writes.
class QtClock final : public QObject, public EventLoop {
public:
    explicit QtClock(QObject* parent = nullptr) : QObject(parent) {}

    void pause(std::chrono::milliseconds duration, Callback callback) override;
    Id callAfter(std::chrono::milliseconds delay, Callback callback) override;
    void cancel(Id id) override;
    void defer(Callback callback) override;
    void post(Callback work) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::unordered_map<int, Callback> m_pending;
};

} // namespace kavlo
