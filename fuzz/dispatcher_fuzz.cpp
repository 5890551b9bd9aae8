// Everything a unit can send, reaching the window as a whole: the dispatcher, the read chain, the
// network search and the status display, with the user's clicks and the timers' ticks in between.
//
// Input: a sequence of steps. A byte below 0xF0 starts an input report of (byte % 72) bytes taken
// from what follows; a byte from 0xF0 on is a user action or timer tick.
#include "core/device/hid_controller.h"
#include "core/i18n/language_store.h"
#include "core/loop/clock.h"
#include "gui/session/qt_clock.h"
#include "sim/sim_controller.h"
#include "gui/ui/main_window.h"
#include "gui/ui/notifier.h"
#include "gui/ui/ipv4_address_edit.h"
#include <QtWidgets>

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace {

class QuietNotifier final : public kavlo::Notifier {
public:
    void deliver(const QString&, kavlo::MessageKind) override {}
};

// Pauses take no time; ticks wait until the end of an input, when every waiting one fires once.
class FuzzClock final : public kavlo::Clock {
public:
    void pause(std::chrono::milliseconds, Callback callback) override { callback(); }
    Id callAfter(std::chrono::milliseconds, Callback callback) override
    {
        m_ticks.emplace(++m_next, std::move(callback));
        return m_next;
    }
    void cancel(Id id) override { m_ticks.erase(id); }
    void fireWaitingTicks()
    {
        auto waiting = std::move(m_ticks);
        m_ticks.clear();
        for (auto& [id, callback] : waiting)
            callback();
    }

private:
    std::map<Id, Callback> m_ticks;
    Id m_next = 0;
};

template <class Widget>
Widget* control(kavlo::MainWindow& form, const char* name)
{
    return form.findChild<Widget*>(QString::fromLatin1(name));
}

class MemoryLanguageStore final : public kavlo::LanguageStore {
public:
    std::optional<std::string> read() override { return std::nullopt; }
    bool write(int) override { return true; }
};

struct World {
    kavlo::QtClock loop;
    kavlo::sim::SimController controller{loop};
    kavlo::sim::SimUnit unit{kavlo::sim::Model::CalyxDuo, 1};
    QuietNotifier notifier;
    FuzzClock clock;
    MemoryLanguageStore store;
    std::unique_ptr<kavlo::MainWindow> form;
};

World* world = nullptr;

void turnLoop()
{
    QCoreApplication::processEvents();
}

void act(kavlo::MainWindow& form, std::uint8_t action)
{
    switch (action & 0x0F) {
    case 0: form.session().searchRepeatTick(); break;
    case 1: form.session().searchFinishTick(); break;
    case 2: form.session().pollTick(); break;
    case 3: control<QPushButton>(form, "Button_Get_current_parameters")->click(); break;
    case 4: control<QPushButton>(form, "Button_Search_Wi_Fi")->click(); break;
    case 5: control<QPushButton>(form, "Button_Apply_Save_Wi_Fi")->click(); break;
    case 6: control<QPushButton>(form, "Button_Apply_Save_Fan")->click(); break;
    case 7: control<QPushButton>(form, "Button_Restore_default_parameters")->click(); break;
    case 8: control<QPushButton>(form, "Button_Reset_filter_timer")->click(); break;
    case 9: control<QComboBox>(form, "ComboBox_Wi_Fi_name")->setCurrentIndex(control<QComboBox>(form, "ComboBox_Wi_Fi_name")->count() - 1); break;
    default: break;
    }
}

} // namespace

// Fontconfig keeps the font sets it loads the first time a text is measured, and LeakSanitizer
// cannot tell that from a leak of the input that happened to need a font first.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // No display: the window is built and driven, never shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    world = new World;
    world->form = std::make_unique<kavlo::MainWindow>(kavlo::FormServices{world->controller, world->notifier, world->clock,
                                                               world->store, 1, QStringLiteral("1.0.0")});
    world->controller.plug(world->unit);
    world->controller.start();
    world->controller.runUntilIdle(turnLoop);
    // The unit hears every request but keeps quiet: the input is the only thing it says.
    world->unit.faults().silent = true;
    world->controller.runUntilIdle(turnLoop);
    if (!world->form->session().selectedDevice())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kavlo::MainWindow& form = *world->form;
    kavlo::HidDevice& device = *form.session().selectedDevice();
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t step = data[pos++];
        if (step >= 0xF0) {
            act(form, step);
            continue;
        }
        const std::size_t length = std::min<std::size_t>(step % 72, size - pos);
        // A buffer of exactly the report's size, so that reading past it is caught.
        const std::vector<std::uint8_t> report(data + pos, data + pos + length);
        pos += length;
        form.session().deviceData(device, report);
    }
    const auto& record = form.session().record();
    for (const std::string* address : {&record.SlaveAddress, &record.MasterAddress, &record.GatewayAddress})
        if (!address->empty() && address->size() != 4)
            std::abort();
    if (form.session().selectedDevice() != &device)
        std::abort();
    // The silent unit leaves each read chain waiting for its answer: the waits run out here, so
    // no batch is carried into the next input.
    for (int round = 0; round < 10000 && form.session().busy(); ++round)
        world->clock.fireWaitingTicks();
    if (form.session().busy())
        std::abort();
    // What one input changed must not pile up over millions of them.
    world->unit.clearReceived();
    control<QComboBox>(form, "ComboBox_Wi_Fi_name")->clear();
    return 0;
}
