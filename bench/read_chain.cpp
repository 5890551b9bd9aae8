// "Receive current parameters" end to end: the program as users run it, with one simulated unit
// whose bus takes 1 ms per report each way, from the click to the handled answer of code 47. The
// floor is a bare client of a second unit on an identical bus that walks the same 22 requests
// with the same 1 ms pause after each answer and does nothing else; it runs between the program's
// chains in the same process. Each chain starts right after a status poll has been answered, so
// the once-a-second poll never falls into it.
//   bench_read_chain [--runs N] [--title T]
#include "gui/app/startup.h"
#include "bench/stats.h"
#include "core/device/frames.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/ipv4_address_edit.h"
#include <QtWidgets>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kChainLength = 22;
constexpr double kNominalFloorMs = kChainLength * (1.0 + 1.0 + 1.0); // out, in, pause

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string byte(std::uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

void modelBus(kavlo::sim::SimController& controller)
{
    controller.bus().setUsbTiming(true);
}

// The least any client can do: request, wait for the answer, pause 1 ms, request the next, on
// the same HID layer (a reader thread of its own, writes on the loop's thread).
class FloorClient {
public:
    FloorClient()
    {
        modelBus(m_controller);
        m_controller.plug(m_unit);
        m_controller.start();
        m_controller.setOnDeviceData([this](kavlo::HidDevice&, std::uint8_t, std::span<const std::uint8_t> data) {
            if (data.empty())
                return;
            std::this_thread::sleep_for(1ms);
            if (const auto next = kavlo::nextChainRequest(data[0]))
                kavlo::sendParameter(m_device, kavlo::ParamReadRequest, byte(*next));
            else if (data[0] == kavlo::ParamGatewayAddress && m_done)
                m_done(msSince(m_start));
        });
    }

    void run(std::function<void(double ms)> done)
    {
        // The controller lists the unit once the loop has run.
        if (!m_device)
            m_device = m_controller.checkOutByIndex(0);
        if (!m_device)
            return;
        m_done = std::move(done);
        m_start = Clock::now();
        kavlo::sendParameter(m_device, kavlo::ParamReadRequest, byte(kavlo::ParamDeviceMode));
    }

private:
    kavlo::QtClock m_loop;
    kavlo::sim::SimController m_controller{m_loop};
    kavlo::sim::SimUnit m_unit;
    kavlo::HidDevice* m_device = nullptr;
    Clock::time_point m_start;
    std::function<void(double)> m_done;
};

class ChainBench {
public:
    ChainBench(int runs, std::string title) : m_runs(runs), m_title(std::move(title)) {}

    void start(kavlo::MainWindow& window, kavlo::sim::SimController& controller, kavlo::sim::SimUnit& unit)
    {
        m_window = &window;
        m_unit = &unit;
        // The window's own forwarding, plus a look at each report once the window has handled it.
        controller.setOnDeviceData([this](kavlo::HidDevice& device, std::uint8_t /*id*/, std::span<const std::uint8_t> data) {
            m_window->session().deviceData(device, data);
            if (!data.empty())
                handled(data[0]);
        });
    }

    void print() const
    {
        using namespace kavlo::bench;
        const Summary chain = summarise(m_chainMs);
        const Summary floor = summarise(m_floorMs);
        std::printf("\n");
        printHeader(m_title + " (" + std::to_string(m_chainMs.size()) + " runs)");
        printRow("click to handled answer of 47", chain, "ms");
        printRow("floor: bare client, same bus", floor, "ms");
        printRow("nominal floor: 22 x (1+1+1 ms)", {kNominalFloorMs, kNominalFloorMs, kNominalFloorMs}, "ms");
        printRatio("ratio to the floor", m_chainMs, m_floorMs, 1.10);
        std::printf("  %-34s %10.3f\n", "ratio to the nominal floor", chain.median / kNominalFloorMs);
        if (m_disturbed)
            std::printf("  %d chain(s) saw other requests in between and were left out\n", m_disturbed);
    }

    bool complete() const { return static_cast<int>(m_chainMs.size()) >= m_runs; }

private:
    enum class State { WaitingForPoll, Chain, Floor };

    void handled(std::uint8_t code)
    {
        if (m_state == State::WaitingForPoll && code == kavlo::ParamMasterLinkState) {
            m_state = State::Chain;
            QTimer::singleShot(0, m_window, [this] { click(); });
        } else if (m_state == State::Chain && code == kavlo::ParamGatewayAddress) {
            const double ms = msSince(m_clicked);
            const bool clean = chainWasClean();
            if (!clean)
                ++m_disturbed;
            m_state = State::Floor;
            QTimer::singleShot(0, m_window, [this, ms, clean] {
                m_floor.run([this, ms, clean](double floorMs) {
                    // Kept in pairs, each chain with the floor measured right after it.
                    if (clean) {
                        m_chainMs.push_back(ms);
                        m_floorMs.push_back(floorMs);
                    }
                    m_state = State::WaitingForPoll;
                    if (complete())
                        QApplication::exit(0);
                });
            });
        }
    }

    void click()
    {
        // Every other run the unit is a slave on a router, so the window changes its layout twice
        // per pair of chains instead of finding every value already shown.
        const bool slave = m_chainMs.size() % 2 == 1;
        m_unit->setValue(kavlo::ParamDeviceMode, byte(slave ? 0 : 1));
        m_unit->setValue(kavlo::ParamConnectionType, byte(slave ? 1 : 2));
        m_unit->setValue(kavlo::ParamWifiName, slave ? "Home network" : "Lumaflow-0001");
        m_unit->clearReceived();
        m_clicked = Clock::now();
        m_window->findChild<QPushButton*>(QStringLiteral("Button_Get_current_parameters"))->click();
    }

    // Exactly the 22 requests of the chain reached the unit, nothing else.
    bool chainWasClean() const
    {
        const auto& received = m_unit->received();
        if (received.size() != kChainLength)
            return false;
        std::uint8_t expected = kavlo::ParamDeviceMode;
        for (const auto& report : received) {
            if (report.size() < 4 || report[1] != kavlo::ParamReadRequest || report[3] != expected)
                return false;
            expected = kavlo::nextChainRequest(expected).value_or(0);
        }
        return true;
    }

    int m_runs;
    std::string m_title;
    kavlo::MainWindow* m_window = nullptr;
    kavlo::sim::SimUnit* m_unit = nullptr;
    FloorClient m_floor;
    State m_state = State::WaitingForPoll;
    Clock::time_point m_clicked;
    std::vector<double> m_chainMs;
    std::vector<double> m_floorMs;
    int m_disturbed = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    int runs = 15;
    std::string title = "Read chain";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--title") == 0)
            title = argv[i + 1];
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    kavlo::sim::SimController* controller = nullptr;
    kavlo::sim::SimUnit* unit = nullptr;
    std::unique_ptr<ChainBench> bench;
    kavlo::ProgramOptions options;
    options.makeController = [&](kavlo::EventLoop& loop) {
        auto sim = std::make_unique<kavlo::sim::SimController>(loop);
        modelBus(*sim);
        unit = &sim->plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
        controller = sim.get();
        return sim;
    };
    options.onRunning = [&](kavlo::MainWindow& window) {
        bench = std::make_unique<ChainBench>(runs, title);
        bench->start(window, *controller, *unit);
    };
    const int code = kavlo::runProgram(argc, argv, options);
    if (!bench || !bench->complete()) {
        std::fprintf(stderr, "bench_read_chain: the program ended before the runs were done\n");
        return code ? code : 1;
    }
    bench->print();
    return code;
}
