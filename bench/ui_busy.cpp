// How long the window's thread stays away from its event loop while an operation talks to a unit:
// the program as users run it, one simulated unit whose bus takes 1 ms per report each way. For
// each operation, the longest stretch between the event loop waking and going back to wait, from
// the click until the unit session is idle and the answers are in. A window that stays longer
// than a frame (16 ms) away from its loop stutters, and a pause between writes must never be one.
// Last, once: the read chain to a unit that stops taking reports for a while (5 s unless told),
// measured until the unit takes reports again.
//   bench_ui_busy [--runs N] [--stall-ms MS]
#include "bench/stats.h"
#include "gui/app/startup.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 16.0;

// The longest time the window's thread took to answer a ping since the last reset. Another thread
// posts a ping as soon as the last one was answered; a ping waits exactly as long as the thread is
// busy with something else, so the longest wait is the longest stretch away from the event loop.
class BusyWatch {
public:
    explicit BusyWatch(QObject* receiver) : m_receiver(receiver), m_pinger([this] { pingForever(); }) {}
    ~BusyWatch()
    {
        m_stop = true;
        m_pinger.join();
    }
    void reset() { m_longest = 0; }
    double longest() const { return m_longest; }

private:
    void pingForever()
    {
        while (!m_stop) {
            if (!m_outstanding.exchange(true)) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(m_receiver, [this, posted] {
                    m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                    m_outstanding = false;
                }, Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(200us);
        }
    }

    QObject* m_receiver;
    double m_longest = 0; // the window's thread only
    std::atomic<bool> m_outstanding{false};
    std::atomic<bool> m_stop{false};
    std::thread m_pinger;
};

// The user who clicks through the bench: answers Yes to every question, and the message that
// ends a batch to a stalled unit is counted, not shown in a box that would wait for a click.
class BenchUser final : public kavlo::Notifier {
public:
    int messages = 0;

private:
    void deliver(const QString& /*text*/, kavlo::MessageKind /*kind*/) override { ++messages; }
    bool answer(const QString& /*question*/) override { return true; }
};

struct Operation {
    const char* name;
    std::function<void(kavlo::MainWindow&)> start;
};

void click(kavlo::MainWindow& window, const char* button)
{
    window.findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
}

class Run {
public:
    Run(kavlo::MainWindow& window, kavlo::sim::SimUnit& unit, int runs, std::chrono::milliseconds stall)
        : m_window(window), m_unit(unit), m_runs(runs), m_stall(stall), m_watch(&window)
    {
    }

    void begin()
    {
        m_operations = {
            {"read chain", [](auto& w) { click(w, "Button_Get_current_parameters"); }},
            {"Wi-Fi apply", [](auto& w) { click(w, "Button_Apply_Save_Wi_Fi"); }},
            {"fan apply", [](auto& w) { click(w, "Button_Apply_Save_Fan"); }},
            {"search start", [](auto& w) { click(w, "Button_Search_Wi_Fi"); }},
            {"search end", [](auto& w) { w.session().searchFinishTick(); }},
            {"restore", [](auto& w) { click(w, "Button_Restore_default_parameters"); }},
            {"filter reset", [](auto& w) { click(w, "Button_Reset_filter_timer"); }},
            {"status poll", [](auto& w) { w.session().pollTick(); }},
        };
        next();
    }

    void print() const
    {
        using namespace kavlo::bench;
        std::printf("\n");
        printHeader("Longest time away from the event loop (" + std::to_string(m_runs) + " runs)");
        bool holds = true;
        for (const Operation& operation : m_operations) {
            const Summary s = summarise(m_results.at(operation.name));
            printRow(operation.name, s, "ms");
            holds = holds && s.median <= kTargetMs;
        }
        const Summary stalled = summarise({m_stalledResult});
        printRow("read chain, unit stalls " + std::to_string(m_stall.count()) + " ms", stalled, "ms");
        holds = holds && stalled.median <= kTargetMs;
        std::printf("  %-34s %s\n", "target <= 16 ms (median of each):", holds ? "holds" : "DOES NOT HOLD");
    }

private:
    void next()
    {
        if (m_index == m_operations.size()) {
            m_index = 0;
            if (++m_round == m_runs) {
                readFromStalledUnit();
                return;
            }
        }
        const Operation& operation = m_operations[m_index];
        m_watch.reset();
        operation.start(m_window);
        waitUntilQuiet();
    }

    // Done when the session has nothing to send and the last answers have had time to come.
    void waitUntilQuiet()
    {
        QTimer::singleShot(10, &m_window, [this] {
            if (m_window.session().busy()) {
                waitUntilQuiet();
                return;
            }
            QTimer::singleShot(30, &m_window, [this] {
                m_results[m_operations[m_index].name].push_back(m_watch.longest());
                ++m_index;
                next();
            });
        });
    }

    void readFromStalledUnit()
    {
        m_unit.faults().stalledUntil = Clock::now() + m_stall;
        m_watch.reset();
        click(m_window, "Button_Get_current_parameters");
        waitUntilStallIsOver();
    }

    // The session gives the chain up at its write limit; the unit holds the report until the
    // stall ends.
    void waitUntilStallIsOver()
    {
        QTimer::singleShot(10, &m_window, [this] {
            const kavlo::HidDevice* device = m_window.session().selectedDevice();
            if (m_window.session().busy() || (device && device->writing())) {
                waitUntilStallIsOver();
                return;
            }
            m_stalledResult = m_watch.longest();
            QApplication::exit(0);
        });
    }

    kavlo::MainWindow& m_window;
    kavlo::sim::SimUnit& m_unit;
    int m_runs;
    std::chrono::milliseconds m_stall;
    double m_stalledResult = 0;
    BusyWatch m_watch;
    std::vector<Operation> m_operations;
    std::map<std::string, std::vector<double>> m_results;
    std::size_t m_index = 0;
    int m_round = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    int runs = 5;
    std::chrono::milliseconds stall = 5s;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--stall-ms") == 0)
            stall = std::chrono::milliseconds(std::max(1, std::atoi(argv[i + 1])));
    }

    std::unique_ptr<Run> run;
    kavlo::sim::SimUnit* unit = nullptr;
    BenchUser user;
    kavlo::ProgramOptions options;
    options.notifier = &user;
    options.makeController = [&unit](kavlo::EventLoop& loop) {
        auto sim = std::make_unique<kavlo::sim::SimController>(loop);
        sim->bus().setUsbTiming(true);
        unit = &sim->plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
        return sim;
    };
    options.onRunning = [&](kavlo::MainWindow& window) {
        run = std::make_unique<Run>(window, *unit, runs, stall);
        QObject::connect(&window, &kavlo::MainWindow::deviceChangeHandled, &window,
                         [&run] { QTimer::singleShot(100, [&run] { run->begin(); }); },
                         Qt::SingleShotConnection);
    };
    const int code = kavlo::runProgram(argc, argv, options);
    if (!run)
        return code ? code : 1;
    run->print();
    return code;
}
