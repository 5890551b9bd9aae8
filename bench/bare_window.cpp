// The yardstick for the program's start-up and idle cost: a plain Qt Widgets window with the same
// number and kinds of widgets in the same places, default style and font, no resources, no device
// access, and one timer that ticks every second and does nothing.
//   bare-window [--poll-waits]
//   bare-window-bus
// --poll-waits: each tick only waits as a poll of a unit must, and does nothing else: two 1 ms
// writes around a 20 ms pause, then 1 ms for the last answer to cross the bus.
// bare-window-bus: the same window, which each second polls a simulated unit over the same
// simulated bus as the program's HID layer, on the same threads, with nothing done with the
// answers (below).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#ifdef KAVLO_BARE_WINDOW_BUS
#include "sim/sim_bus.h"
#include "core/device/frames.h"
#include "core/device/param_codes.h"
#include "core/settings/parameter_sink.h"
#endif

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

#ifdef KAVLO_BARE_WINDOW_BUS
// What the program's HID layer must do for a poll, done the plainest way on the same threads: a
// writer thread writes the poll's two read requests to the simulated unit around its 20 ms pause
// and tells the window once they are written; a reader thread reads each answer and hands it to
// the window. The window does nothing with either.
class PollThreads {
public:
    // Members are built in declaration order, so m_bus exists before busWithOneUnit plugs a unit
    // into it, and the two handles and the report length all come from the backend it returns.
    // Writes and reads go through separate handles on the same node, so the reader's blocking read
    // never holds the handle the writer uses.
    explicit PollThreads(QObject* window)
        : m_window(window),
          m_backend(busWithOneUnit(m_bus)),
          m_writeHandle(m_backend->open(kNode)),
          m_readHandle(m_backend->open(kNode)),
          m_reportLength(m_backend->reportLengths(kNode)->output)
    {
        // The threads start last, once the mutex, condition variable, counters and handles they
        // touch are all built.
        m_writer = std::thread([this] { writeLoop(); });
        m_reader = std::thread([this] { readLoop(); });
    }
    ~PollThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so the writer cannot test its predicate and then start waiting
            // between the set and the notify, missing the wake-up.
            m_stop = true;
        }
        m_wake.notify_all();
        // The reader waits in read with a timeout of -1; interrupting its handle is what lets that
        // read return so readLoop can end before the join below.
        m_readHandle->interrupt();
        // Both threads are joined here, before the handles, backend and bus they use are destroyed
        // after this body in reverse order of declaration.
        m_writer.join();
        m_reader.join();
    }

    // Counts ticks rather than flagging them, so a tick that arrives while the writer is still
    // inside a poll is served by one more pass afterwards, not dropped.
    void poll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_polls += 1;
        }
        m_wake.notify_one();
    }

private:
    static constexpr char kNode[] = "/dev/sim-hidraw0";

    // Switches the bus to its USB timing before the unit is plugged, then hands out a backend on
    // which that unit's node can be opened.
    static std::unique_ptr<kavlo::HidBackend> busWithOneUnit(kavlo::sim::SimBus& bus)
    {
        bus.setUsbTiming(true);
        bus.plug(std::make_unique<kavlo::sim::SimUnit>(kavlo::sim::Model::Calyx));
        return bus.backend();
    }

    // Posts an empty call to the window's thread, so each hand-off costs the GUI event loop one
    // wake-up and nothing more, as posting an event from the HID threads would.
    void hand() { QMetaObject::invokeMethod(m_window, [] {}, Qt::QueuedConnection); }

    // Writes every frame buildFrames makes for a read request carrying the one-byte code, each
    // sized to the unit's output report length.
    void ask(std::uint8_t code)
    {
        for (const auto& frame : kavlo::buildFrames(kavlo::ParamReadRequest, kavlo::byteValue(code), m_reportLength))
            m_writeHandle->write(frame);
    }

    void writeLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // m_stop is tested first, so once the destructor sets it any polls still counted are
            // dropped.
            m_wake.wait(lock, [this] { return m_stop || m_polls > 0; });
            if (m_stop)
                return;
            m_polls -= 1;
            // The lock is released for the writes and the pause, so neither poll() on the GUI
            // thread nor the destructor waits out the 20 ms.
            lock.unlock();
            ask(kavlo::ParamWifiLinkState);
            // The pause between a poll's two requests, the same 20 ms that --poll-waits spends on
            // the GUI thread.
            std::this_thread::sleep_for(20ms);
            ask(kavlo::ParamMasterLinkState);
            // One hand-off per poll, after both requests are written; the answers get their own
            // from the reader.
            hand();
            // Relocked before the loop tests m_stop and m_polls again, as the predicate wait
            // requires.
            lock.lock();
        }
    }

    void readLoop()
    {
        // Each read that returns more than zero bytes is one hand-off; zero or less, from the
        // interrupt or an error, ends the loop.
        std::vector<std::uint8_t> buffer(256);
        while (m_readHandle->read(buffer, -1) > 0)
            hand();
    }

    QObject* m_window;
    kavlo::sim::SimBus m_bus;
    std::unique_ptr<kavlo::HidBackend> m_backend;
    std::unique_ptr<kavlo::HidHandle> m_writeHandle;
    std::unique_ptr<kavlo::HidHandle> m_readHandle;
    // Read once at construction; every frame ask builds is this long.
    int m_reportLength;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Ticks not yet served by the writer, guarded by m_mutex.
    int m_polls = 0;
    bool m_stop = false;
    std::thread m_writer;
    std::thread m_reader;
};
#endif

// Address is not a single widget: make builds it as a frame holding four line edits with dots
// between.
enum class Kind { Frame, Label, Button, Check, Radio, List, EditableList, Edit, Slider, Time, Address };

// One widget at an absolute position in its parent's coordinates; text is read as Latin-1, items
// only matters for lists, and hidden widgets are still created.
struct Item {
    Kind kind;
    int parent; // index of an earlier Frame item, -1 for the page or window itself
    int x, y, w, h;
    const char* text = "";
    int items = 0;
    bool hidden = false;
};

// Each widget gets its Qt parent at construction, so the parent owns and deletes it and it shows
// inside that parent at the given geometry.
QWidget* make(const Item& item, QWidget* parent)
{
    const QString text = QString::fromLatin1(item.text);
    QWidget* widget = nullptr;
    switch (item.kind) {
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        widget = frame;
        break;
    }
    case Kind::Label:
        widget = new QLabel(text, parent);
        break;
    case Kind::Button:
        widget = new QPushButton(text, parent);
        break;
    case Kind::Check:
        widget = new QCheckBox(text, parent);
        break;
    case Kind::Radio:
        widget = new QRadioButton(text, parent);
        break;
    case Kind::List:
    case Kind::EditableList: {
        auto* list = new QComboBox(parent);
        list->setEditable(item.kind == Kind::EditableList);
        // Entries are numbered from 1, so items 10 gives "1" to "10" and the default 0 leaves the
        // list empty.
        for (int i = 1; i <= item.items; ++i)
            list->addItem(QString::number(i));
        widget = list;
        break;
    }
    case Kind::Edit:
        widget = new QLineEdit(parent);
        break;
    case Kind::Slider:
        widget = new QSlider(Qt::Horizontal, parent);
        break;
    case Kind::Time:
        widget = new QTimeEdit(parent);
        break;
    case Kind::Address: {
        auto* frame = new QFrame(parent);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(0);
        // Three dots between four edits, each starting at "0"; stretch 1 lets the edits share the
        // frame's width while the dots keep their own.
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                layout->addWidget(new QLabel(QStringLiteral("."), frame));
            layout->addWidget(new QLineEdit(QStringLiteral("0"), frame), 1);
        }
        widget = frame;
        break;
    }
    }
    widget->setGeometry(item.x, item.y, item.w, item.h);
    // Hidden widgets are still built and laid out, so they count in start-up cost and only skip
    // painting.
    if (item.hidden)
        widget->hide();
    return widget;
}

// Builds the items in order and looks a parent up by its index among those already made, so a
// Frame must come before its children: in the window's list, index 5 names the second frame.
void fill(QWidget* page, const std::vector<Item>& items)
{
    std::vector<QWidget*> made;
    for (const Item& item : items)
        made.push_back(make(item, item.parent < 0 ? page : made[static_cast<std::size_t>(item.parent)]));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(728, 488);

    using K = Kind;
    // Parent indices count from 0 within this list alone.
    fill(&window, {
        {K::Frame, -1, 19, 12, 231, 78},
        {K::Label, 0, 2, 5, 225, 14, "Select device"},
        {K::EditableList, 0, 11, 28, 209, 21},
        {K::Label, 0, 11, 55, 24, 14, "S/N:"},
        {K::Label, 0, 58, 56, 144, 13, "FFFFFFFFFFFFFFFFFFFFFFFF"},
        {K::Frame, -1, 259, 12, 155, 78},
        {K::Label, 5, -4, 5, 162, 14, "Select device mode"},
        {K::Radio, 5, 13, 30, 68, 17, "Master"},
        {K::Radio, 5, 13, 53, 68, 17, "Slave"},
        {K::Frame, -1, 422, 12, 186, 78},
        {K::Label, 9, 4, 5, 179, 14, "Select connection type"},
        {K::Radio, 9, 14, 29, 171, 17, "No Wi-Fi router"},
        {K::Radio, 9, 14, 52, 171, 17, "With Wi-Fi router"},
        {K::Label, -1, 629, 17, 60, 14, "Language"},
        {K::List, -1, 632, 51, 55, 21, "", 10},
        {K::Button, -1, 119, 109, 222, 25, "Receive current parameters"},
        {K::Button, -1, 365, 109, 235, 25, "Restore default parameters"},
    });

    // The pages are made without a parent; addTab reparents each to the tab widget, which then
    // owns it.
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(19, 143, 686, 328);
    auto* wifi = new QWidget;
    auto* fan = new QWidget;
    auto* filter = new QWidget;
    auto* information = new QWidget;
    tabs->addTab(wifi, QStringLiteral("Wi-Fi"));
    tabs->addTab(fan, QStringLiteral("Fan"));
    tabs->addTab(filter, QStringLiteral("Filter"));
    tabs->addTab(information, QStringLiteral("Information"));

    fill(wifi, {
        {K::Frame, -1, 22, 17, 386, 66, "", 0, true},
        {K::Label, 0, 129, 9, 250, 13, "Name of Wi-Fi (1 - 32 characters)"},
        {K::Button, 0, 20, 23, 82, 31, "Search Wi-Fi"},
        {K::EditableList, 0, 128, 28, 252, 21},
        {K::Frame, -1, 22, 98, 386, 63},
        {K::Label, 4, 7, 9, 110, 13, "Type of security"},
        {K::Label, 4, 130, 9, 248, 13, "New Wi-Fi password (8 - 60 characters)"},
        {K::List, 4, 7, 29, 110, 21, "", 4},
        {K::Edit, 4, 128, 29, 252, 21},
        {K::Frame, -1, 575, 98, 80, 63},
        {K::Label, 9, 0, 9, 81, 13, "Wi-Fi channel"},
        {K::List, 9, 13, 29, 55, 21, "", 13},
        {K::Frame, -1, 490, 98, 165, 108, "", 0, true},
        {K::Label, 12, 1, 9, 161, 13, "MASTER IP address"},
        {K::Address, 12, 8, 29, 150, 21},
        {K::Label, 12, 4, 59, 161, 13, "Default Gateway"},
        {K::Address, 12, 8, 78, 150, 21},
        {K::Frame, -1, 22, 177, 131, 63, "", 0, true},
        {K::Label, 17, 6, 10, 122, 13, "SLAVE number"},
        {K::List, 17, 39, 29, 54, 21, "", 32},
        {K::Frame, -1, 173, 177, 235, 63, "", 0, true},
        {K::Label, 20, 48, 10, 137, 13, "SLAVE IP address"},
        {K::List, 20, 9, 29, 54, 21, "", 2},
        {K::Address, 20, 79, 29, 150, 21},
        {K::Label, -1, 490, 17, 165, 32, "Master Disconnected", 0, true},
        {K::Label, -1, 490, 51, 165, 32, "Wi-Fi Disconnected", 0, true},
        {K::Button, -1, 287, 266, 100, 25, "Apply/Save"},
    });
    fill(fan, {
        {K::Check, -1, 101, 39, 169, 17, "Available OFF device"},
        {K::Frame, -1, 385, 26, 179, 44},
        {K::Label, 1, 13, 3, 155, 14, "Direction"},
        {K::Radio, 1, 19, 22, 59, 17, "Supply"},
        {K::Radio, 1, 96, 23, 70, 17, "Exhaust"},
        {K::Frame, -1, 298, 14, 266, 68, "", 0, true},
        {K::Label, 5, 20, 3, 225, 14, "Humidity control scenario:"},
        {K::Radio, 5, 9, 23, 248, 17, "Boost and switch to exhaust mode"},
        {K::Radio, 5, 9, 46, 248, 17, "Boost in current mode"},
        {K::Label, -1, 78, 99, 170, 13, "Turn-off delay timer"},
        {K::Time, -1, 101, 121, 121, 21},
        {K::Label, -1, 264, 100, 139, 13, "Night mode timer"},
        {K::Time, -1, 273, 121, 121, 21},
        {K::Label, -1, 430, 99, 148, 13, "Party mode timer"},
        {K::Time, -1, 443, 121, 121, 21},
        {K::Check, -1, 162, 164, 126, 17, "Humidity sensor"},
        {K::Slider, -1, 294, 161, 171, 28},
        {K::Label, -1, 471, 168, 56, 13, "70 %RH"},
        {K::Check, -1, 162, 194, 143, 17, "Relay sensor"},
        {K::Check, -1, 162, 222, 121, 17, "0 - 10V sensor"},
        {K::Slider, -1, 292, 221, 171, 35},
        {K::Label, -1, 474, 226, 44, 13, "50 %"},
        {K::Button, -1, 287, 266, 100, 25, "Apply/Save"},
    });
    fill(filter, {
        {K::Label, -1, 192, 123, 273, 13, "Days: 00    Hours: 00    Minutes: 00    Seconds: 00"},
        {K::Button, -1, 252, 168, 151, 25, "Reset the filter timer"},
    });
    fill(information, {
        {K::Label, -1, 241, 109, 176, 13, "Version: 1.0.0.1"},
        {K::Label, -1, 198, 141, 264, 13, "Developed by: KAVLO"},
        {K::Label, -1, 241, 173, 176, 13, "User Manual", 0, true},
    });

    // Keyboard focus on the tabs, as in the program: no text cursor blinks while the window idles.
    tabs->setFocus();

    const bool pollWaits = QApplication::arguments().contains(QStringLiteral("--poll-waits"));
    QTimer tick;
#ifdef KAVLO_BARE_WINDOW_BUS
    // Declared after window, so it is destroyed before it and its threads are joined while the
    // window their queued calls target still exists.
    PollThreads pollThreads(&window);
    // Runs on the GUI thread with window as context; poll() only bumps a count and notifies, so
    // the tick never waits for the bus.
    QObject::connect(&tick, &QTimer::timeout, &window, [&pollThreads] { pollThreads.poll(); });
#endif
    // Without --poll-waits the handler returns at once and the tick alone is measured; with it the
    // GUI thread sleeps 1 + 20 + 1 = 22 ms each second.
    QObject::connect(&tick, &QTimer::timeout, &window, [pollWaits, &window] {
        if (!pollWaits)
            return;
        for (const auto wait : {1ms, 20ms, 1ms})
            std::this_thread::sleep_for(wait);
        // One more wake-up 1 ms later stands for the last answer's arrival; the precise timer
        // keeps it to the millisecond asked for.
        QTimer::singleShot(1ms, Qt::PreciseTimer, &window, [] {});
    });
    tick.start(1000);

    window.show();
    return QApplication::exec();
}
