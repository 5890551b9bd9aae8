#include "gui/session/qt_clock.h"

#include <QTimerEvent>

namespace kavlo {

void QtClock::pause(std::chrono::milliseconds duration, Callback callback)
{
    // The pauses between writes are a unit's timing: they must not be stretched to save wake-ups.
    m_pending.emplace(startTimer(duration, Qt::PreciseTimer), std::move(callback));
}

Clock::Id QtClock::callAfter(std::chrono::milliseconds delay, Callback callback)
{
    const int id = startTimer(delay);
    m_pending.emplace(id, std::move(callback));
    return static_cast<Id>(id);
}

void QtClock::cancel(Id id)
{
    const int timerId = static_cast<int>(id);
    if (m_pending.erase(timerId) != 0)
        killTimer(timerId);
}

void QtClock::defer(Callback callback)
{
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

void QtClock::post(Callback work)
{
    // A queued call is an event to this object's thread, whichever thread posts it.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void QtClock::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    killTimer(id);
    const auto found = m_pending.find(id);
    if (found == m_pending.end())
        return;
    Callback callback = std::move(found->second);
    m_pending.erase(found);
    callback();
}

} // namespace kavlo
