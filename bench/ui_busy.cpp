// How long the window's thread stays away from its event loop while an operation talks to a unit:
// the program as users run it, one simulated unit whose bus takes 1 ms per report each way. For
// each operation, the longest stretch between the event loop waking and going back to wait, from
// the click until the unit session is idle and the answers are in. A window that stays longer
// than a frame (16 ms) away from its loop stutters, and a pause between writes must never be one.
//   bench_ui_busy [--runs N]
#include "bench/stats.h"
#include "gui/app/startup.h"
#include "gui/ui/main_window.h"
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
    Run(kavlo::MainWindow& window, int runs) : m_window(window), m_runs(runs), m_watch(&window) {}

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
        std::printf("  %-34s %s\n", "target <= 16 ms (median of each):", holds ? "holds" : "DOES NOT HOLD");
    }

private:
    void next()
    {
        if (m_index == m_operations.size()) {
            m_index = 0;
            if (++m_round == m_runs) {
                QApplication::exit(0);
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

    kavlo::MainWindow& m_window;
    int m_runs;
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
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    std::unique_ptr<Run> run;
    kavlo::ProgramOptions options;
    options.makeController = [] {
        auto sim = std::make_unique<kavlo::sim::SimController>();
        sim->setUsbDelay(1ms);
        sim->setOutputDelay(1ms);
        sim->plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
        return sim;
    };
    options.onRunning = [&](kavlo::MainWindow& window) {
        run = std::make_unique<Run>(window, runs);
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
