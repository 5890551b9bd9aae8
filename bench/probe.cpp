// A probe for the benchmark builds of the program and of the bare window. It hooks into the
// application object as it is made, so the program's own code runs unchanged. It reads its orders
// from the environment variable KAVLO_PROBE, since the program refuses options it does not know:
//   startup                  at the first painted window: print paint_ns (CLOCK_MONOTONIC) and the
//                            peak memory so far, then quit.
//   idle=SECONDS[,settle=S]  from S seconds (2 by default) after the first paint, measure the
//                            processor time of the whole process over SECONDS of wall time, print
//                            it and quit.
// Output goes to standard output as one line of key=value pairs.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::int64_t nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in kB; -1 when it cannot be read.
long statusKb(const char* field)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

class Probe final : public QObject {
public:
    Probe(bool startup, int idleSeconds, int settleSeconds, QObject* parent)
        : QObject(parent), m_startup(startup), m_idleSeconds(idleSeconds), m_settleSeconds(settleSeconds)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // The paint pass and the flush to the screen finish before the loop takes the next
            // posted call.
            QTimer::singleShot(0, this, &Probe::firstPaintDone);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void firstPaintDone()
    {
        const std::int64_t paint = nowNs(CLOCK_MONOTONIC);
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_startup) {
            std::printf("paint_ns=%lld hwm_kb=%ld rss_kb=%ld\n", static_cast<long long>(paint),
                        statusKb("VmHWM:"), statusKb("VmRSS:"));
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(m_settleSeconds * 1000, this, [this] {
            m_cpuStart = nowNs(CLOCK_PROCESS_CPUTIME_ID);
            m_wallStart = nowNs(CLOCK_MONOTONIC);
            QTimer::singleShot(m_idleSeconds * 1000, this, &Probe::idleDone);
        });
    }

    void idleDone()
    {
        const std::int64_t cpu = nowNs(CLOCK_PROCESS_CPUTIME_ID) - m_cpuStart;
        const std::int64_t wall = nowNs(CLOCK_MONOTONIC) - m_wallStart;
        std::printf("cpu_ns=%lld wall_ns=%lld hwm_kb=%ld\n", static_cast<long long>(cpu),
                    static_cast<long long>(wall), statusKb("VmHWM:"));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool m_startup;
    int m_idleSeconds;
    int m_settleSeconds;
    bool m_painted = false;
    std::int64_t m_cpuStart = 0;
    std::int64_t m_wallStart = 0;
};

void installProbe()
{
    bool startup = false;
    int idle = 0;
    int settle = 2;
    const QString orders = qEnvironmentVariable("KAVLO_PROBE");
    for (const QString& order : orders.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (order == QLatin1String("startup"))
            startup = true;
        else if (order.startsWith(QLatin1String("idle=")))
            idle = order.mid(5).toInt();
        else if (order.startsWith(QLatin1String("settle=")))
            settle = order.mid(7).toInt();
    }
    if (!startup && idle <= 0)
        return;
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new Probe(startup, idle, settle, app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
