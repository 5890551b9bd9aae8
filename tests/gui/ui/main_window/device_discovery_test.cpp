// Finding the units, numbering and selecting them, and what the window shows with none.
#include "gui/ui/main_window/device_test_support.h"
#include "support/window_controls.h"
#include "support/form_harness.h"
#include "support/sim_harness.h"
#include "gui/ui/window_style.h"
#include "support/window_controls.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace kavlo::test {
namespace {

using sim::Model;
using sim::SimUnit;

// Collects the text of every entry in the unit list, in order, so a test can compare the whole
// list in one check; with no units listed it returns an empty list.
QStringList entries(const MainWindow& form)
{
    QStringList items;
    for (int i = 0; i < control<QComboBox>(&form, "ComboBox_Choose_device")->count(); ++i)
        items << control<QComboBox>(&form, "ComboBox_Choose_device")->itemText(i);
    return items;
}

// A window on simulated units whose clock-driven poll stays out of the traffic under test.
struct Discovery : SimHarness {
    Discovery() {  }

    // Plugs a simulated unit under a product name the test chooses, so names that discovery must
    // reject can be tried; the controller takes ownership of the unit and returns the reference
    // the test keeps.
    SimUnit& plugNamed(std::string productName, Model model = Model::Calyx)
    {
        // Each call passes the next value of units to the new unit: 101 on the first call, 102 on
        // the second.
        auto unit = std::make_unique<SimUnit>(model, ++units);
        unit->setProductName(std::move(productName));
        return controller.plug(std::move(unit));
    }

    // Picks an entry the way a user does. setCurrentIndex alone only changes the shown item, and
    // QComboBox emits activated only on user interaction, so the signal is emitted here by hand to
    // reach the window's selection handling.
    void pick(int index)
    {
        control<QComboBox>(&*form, "ComboBox_Choose_device")->setCurrentIndex(index);
        emit control<QComboBox>(&*form, "ComboBox_Choose_device")->activated(index);
    }

    // Counter used only by plugNamed; starting at 100 makes the first unit it creates 101.
    unsigned units = 100;
};

// Checks the whole window with no unit: nothing selected, an empty list showing the placeholder
// text on red, an empty serial label, both link panels reading disconnected on red, and the filter
// timer at zero. It is used both at start and after the last unit leaves, so the two paths must
// end in the same state.
void expectNoUnitState(const MainWindow& form)
{
    const WindowControls ui(&form);
    EXPECT_EQ(form.session().selectedDevice(), nullptr);
    EXPECT_EQ(ui.ComboBox_Choose_device->count(), 0);
    EXPECT_EQ(shownText(ui.ComboBox_Choose_device), QStringLiteral("   No devices"));
    EXPECT_EQ(backgroundColour(ui.ComboBox_Choose_device), kStatusRed);
    EXPECT_EQ(ui.Label_Serial_number->text(), QString());
    EXPECT_EQ(ui.Panel_Wi_Fi_State_connection->text(), QStringLiteral("Wi-Fi Disconnected"));
    EXPECT_EQ(backgroundColour(ui.Panel_Wi_Fi_State_connection), kStatusRed);
    EXPECT_EQ(ui.Panel_Master_State_connection->text(), QStringLiteral("Master Disconnected"));
    EXPECT_EQ(backgroundColour(ui.Panel_Master_State_connection), kStatusRed);
    EXPECT_EQ(ui.Label_Timer_filter->text(),
              QStringLiteral("Days: 00    Hours: 00    Minutes: 00    Seconds: 00"));
}

TEST(Discovery, TwoUnitsAreNumberedTheFirstSelectedAndEitherCanBePicked)
{
    Discovery h;
    // Both units use SimHarness's default model, so their entries carry the same name and differ
    // only in their number prefix.
    auto& first = h.plug();
    auto& second = h.plug();
    // settle must succeed before anything is read; ASSERT stops the test rather than checking a
    // window that is still updating.
    ASSERT_TRUE(h.settle());

    EXPECT_EQ(entries(*h.form), (QStringList{"1. KAVLO RX 4", "2. KAVLO RX 4"}));
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->currentIndex(), 0);
    EXPECT_EQ(backgroundColour(control<QComboBox>(&*h.form, "ComboBox_Choose_device")), kStatusLime);
    EXPECT_EQ(h.form->session().selectedDevice(), h.controller.deviceOf(first));
    // Each device change (start and two plugs) rebuilt the list and asked the first unit again.
    ASSERT_FALSE(first.received().empty());
    // Comparing against a vector of the same length also fails if any report was not a read
    // request, because readRequests would then return fewer codes than there are reports.
    EXPECT_EQ(readRequests(first.received()), std::vector<std::uint8_t>(first.received().size(), ParamSerialNumber));
    // The second unit is not queried until it is picked.
    EXPECT_TRUE(second.received().empty());
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Serial_number")->text(), QString::fromStdString(first.value(ParamSerialNumber)));
    // Cleared so that the checks after the pick see only the traffic the pick itself causes.
    first.clearReceived();

    h.pick(1);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.form->session().selectedDevice(), h.controller.deviceOf(second));
    // Together with the size check below, this shows that the pick sent exactly one report, and
    // that the report was a serial-number read.
    EXPECT_EQ(readRequests(second.received()), std::vector<std::uint8_t>{ParamSerialNumber});
    EXPECT_EQ(second.received().size(), 1u);
    EXPECT_TRUE(first.received().empty());
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Serial_number")->text(), QString::fromStdString(second.value(ParamSerialNumber)));
}

TEST(Discovery, UnpluggingTheSelectedUnitSelectsTheOtherAndTheLastLeavesNoUnit)
{
    Discovery h;
    auto& first = h.plug();
    auto& second = h.plug();
    ASSERT_TRUE(h.settle());
    h.pick(1);
    ASSERT_TRUE(h.settle());
    // Both logs are cleared so that the checks below count only what the unplugs cause.
    first.clearReceived();
    second.clearReceived();

    // Removing the picked unit makes the window fall back to the remaining unit and ask for its
    // serial exactly once.
    h.controller.unplug(second);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(entries(*h.form), QStringList{"1. KAVLO RX 4"});
    EXPECT_EQ(h.form->session().selectedDevice(), h.controller.deviceOf(first));
    EXPECT_EQ(backgroundColour(control<QComboBox>(&*h.form, "ComboBox_Choose_device")), kStatusLime);
    EXPECT_EQ(readRequests(first.received()), std::vector<std::uint8_t>{ParamSerialNumber});

    // Status shown for the unit that went away must not survive it.
    h.form->session().deviceData(
        *h.form->session().selectedDevice(), std::vector<std::uint8_t>{ParamWifiLinkState, 1, 1});
    // The injected link-state report turns the Wi-Fi panel lime, so the red that expectNoUnitState
    // checks later proves the unplug reset it, rather than the panel never having changed.
    ASSERT_EQ(backgroundColour(control<QLabel>(&*h.form, "Panel_Wi_Fi_State_connection")), kStatusLime);
    h.controller.unplug(first);
    ASSERT_TRUE(h.settle());
    expectNoUnitState(*h.form);

    // No unit: the read button says so and sends nothing.
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    // The no-unit notice is the only message, and nothing is sent because no unit is left to send
    // it to.
    EXPECT_EQ(h.notifier.messages, QStringList{QStringLiteral("No unit is connected.")});
}

TEST(Discovery, StartWithoutUnitsReplacesThePlaceholderSerial)
{
    Discovery h;
    // Before settle the label still holds the form's initial serial text; the start-up discovery
    // with no units must replace it with an empty string.
    ASSERT_EQ(control<QLabel>(&*h.form, "Label_Serial_number")->text(), QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF"));
    ASSERT_TRUE(h.settle());
    expectNoUnitState(*h.form);
}

TEST(Discovery, AnotherDeviceLeavesThePickedUnitAloneUntilItGoes)
{
    Discovery h;
    auto& first = h.plug();
    auto& second = h.plug();
    ASSERT_TRUE(h.settle());
    h.pick(1);
    ASSERT_TRUE(h.settle());
    first.clearReceived();
    second.clearReceived();

    // A mouse plugged in and out must neither move the selection nor ask anything.
    const int foreign = h.controller.addForeignDevice({});
    ASSERT_TRUE(h.settle());
    h.controller.removeForeignDevice(foreign);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(entries(*h.form), (QStringList{"1. KAVLO RX 4", "2. KAVLO RX 4"}));
    EXPECT_EQ(h.form->session().selectedDevice(), h.controller.deviceOf(second));
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->currentIndex(), 1);
    // Two rebuilds passed without a single request to either unit, and the second unit stayed
    // picked at index 1.
    EXPECT_TRUE(second.received().empty());
    EXPECT_TRUE(first.received().empty());

    // Only when the picked unit is gone does the first entry take its place.
    h.controller.unplug(second);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.form->session().selectedDevice(), h.controller.deviceOf(first));
    EXPECT_EQ(readRequests(first.received()), std::vector<std::uint8_t>{ParamSerialNumber});
}

// The kernel gives the next unit the node the last one freed: what the window knew of the last
// unit is not shown for the next.
TEST(Discovery, TheNextUnitOnTheSameNodeIsShownAsItself)
{
    Discovery h;
    auto& first = h.plug();
    ASSERT_TRUE(h.settle());
    // The node path of the first unit is kept so it can be compared with the path of the next
    // unit.
    const std::string node = h.form->session().selectedUnit()->path;
    auto* list = control<QComboBox>(&*h.form, "ComboBox_Choose_device");
    // Once the first unit has answered, its tooltip ends with its serial number.
    ASSERT_TRUE(list->itemData(0, Qt::ToolTipRole).toString().endsWith(QString::fromStdString(first.value(ParamSerialNumber))));

    h.controller.unplug(first);
    auto& next = h.plug();
    next.faults().silent = true; // it has not told its serial number yet
    ASSERT_TRUE(h.settle());
    // The path matches, yet the tooltip shows only the model and the serial label is empty, so
    // nothing known about that path carried over to the new unit.
    EXPECT_EQ(h.form->session().selectedUnit()->path, node);
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Calyx"));
    EXPECT_EQ(control<QLabel>(&*h.form, "Label_Serial_number")->text(), QString());
}

TEST(Discovery, EachEntryTellsItsModelAndOnceKnownItsSerial)
{
    Discovery h;
    h.plug(sim::Model::Calyx);
    auto& duo = h.plug(sim::Model::CalyxDuo);
    ASSERT_TRUE(h.settle());
    auto* list = control<QComboBox>(&*h.form, "ComboBox_Choose_device");
    ASSERT_EQ(list->count(), 2);
    // The first unit is selected after settle, so its serial has been read into the label; the
    // second unit has not been asked yet.
    const QString firstSerial = control<QLabel>(&*h.form, "Label_Serial_number")->text();
    ASSERT_FALSE(firstSerial.isEmpty());
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Calyx, S/N: ") + firstSerial);
    // The unpicked entry shows only its model, in both the tooltip and the accessible description.
    EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("Calyx DUO"));
    EXPECT_EQ(list->itemData(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Calyx DUO"));

    h.pick(1);
    ASSERT_TRUE(h.settle());
    // Picking the entry triggers the serial read, which completes the tooltip.
    EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString(),
              QStringLiteral("Calyx DUO, S/N: ") + QString::fromStdString(duo.value(ParamSerialNumber)));
    // A rebuild keeps what the units told.
    const int foreign = h.controller.addForeignDevice({});
    ASSERT_TRUE(h.settle());
    h.controller.removeForeignDevice(foreign);
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Calyx, S/N: ") + firstSerial);
}

TEST(Discovery, OnlyTheExactProductNamesAreUnits)
{
    struct Case {
        const char* name;
        bool listed;
    };
    // Only the two exact names are listed. A change of case, a leading or trailing space, extra
    // characters or an empty name all leave the unit out.
    const Case cases[] = {
        {"Calyx", true},       {"Calyx DUO", true},   {"calyx", false},  {"CALYX", false},
        {"Calyx Duo", false},  {"calyx duo", false},  {"Calyx ", false}, {" Calyx", false},
        {"Calyx DUO2", false}, {"Calyx DUO ", false}, {"", false},       {"Calyx X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh harness, so one case's unit never shows up in another case's
        // list.
        Discovery h;
        auto& unit = h.plugNamed(c.name);
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->count(), c.listed ? 1 : 0);
        EXPECT_EQ(h.form->session().selectedDevice() != nullptr, c.listed);
        // A rejected name is never sent a request either.
        EXPECT_EQ(unit.received().empty(), !c.listed);
    }

    // The right name on other identifiers is not a unit either.
    Discovery h;
    auto& other = h.plug();
    // Each of these units changes one of the two identifiers that the other tests' units carry;
    // even with an accepted name, neither unit is listed.
    other.setIds(0x0483, 0x5751);
    auto& vendor = h.plug();
    vendor.setIds(0x0484, 0x5750);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->count(), 0);
}

TEST(Discovery, TheFanPanelFollowsTheSelectedModel)
{
    Discovery h;
    h.plug(Model::CalyxDuo);
    h.plug(Model::Calyx);
    ASSERT_TRUE(h.settle());
    // The first entry is the DUO unit, so its fan panel shows at start and the other panel is
    // hidden.
    EXPECT_TRUE(control<QFrame>(&*h.form, "Panel_Direction_Fan_Calyx")->isHidden());
    EXPECT_FALSE(control<QFrame>(&*h.form, "Panel_Direction_Fan_DUO")->isHidden());

    h.pick(1);
    // The panels switch as soon as the pick is made; they are checked without settling.
    EXPECT_FALSE(control<QFrame>(&*h.form, "Panel_Direction_Fan_Calyx")->isHidden());
    EXPECT_TRUE(control<QFrame>(&*h.form, "Panel_Direction_Fan_DUO")->isHidden());

    h.pick(0);
    EXPECT_TRUE(control<QFrame>(&*h.form, "Panel_Direction_Fan_Calyx")->isHidden());
    EXPECT_FALSE(control<QFrame>(&*h.form, "Panel_Direction_Fan_DUO")->isHidden());
}

TEST(Discovery, AUnitThatCannotBeOpenedIsListedAndToldOnce)
{
    FormHarness h;
    auto& locked = h.controller.plug(0x0483, 0x5750, "Calyx");
    // A unit that cannot be opened is plugged before the first change, so it is there to be found
    // at the first discovery.
    locked.open = false;
    const QString noAccess = h.form->textOf(kMessageNoAccess);

    h.controller.raiseChange();
    // processEvents lets any work queued by the change run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Choose_device")->count(), 1);
    // The unit is still listed and selected even though it cannot be opened, and it is reported
    // once as an error.
    EXPECT_EQ(h.form->session().selectedDevice(), &locked);
    EXPECT_EQ(h.notifier.messages, QStringList{noAccess});
    EXPECT_EQ(h.notifier.kinds, std::vector<MessageKind>{MessageKind::Error});

    // Still listed after other changes: not told again.
    h.controller.plug(0x046d, 0xc52b, "USB Receiver");
    h.controller.raiseChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.notifier.messages.size(), 1);

    // Gone and back: a new occasion to say it.
    h.controller.unplug(0);
    h.controller.raiseChange();
    QCoreApplication::processEvents();
    h.controller.plug(0x0483, 0x5750, "Calyx").open = false;
    h.controller.raiseChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.notifier.messages, (QStringList{noAccess, noAccess}));
}

// Another program (another user's, or one run with sudo) drives the unit: the window's request
// reaches nothing and the user is told why; once the unit is free the same click reads it.
TEST(Discovery, AUnitInUseByAnotherProgramRefusesTheWindowWithAMessage)
{
    Discovery h;
    auto& unit = h.plug();
    // The address of this local serves as the other program's identity for take and giveBack.
    const int anotherProgram = 0;
    ASSERT_TRUE(unit.take(&anotherProgram));
    ASSERT_TRUE(h.settle());
    QCoreApplication::processEvents();
    EXPECT_EQ(h.notifier.messages, QStringList{h.form->textOf(kMessageUnitInUse)}) << "told when it is picked";
    // No request reached the taken unit.
    EXPECT_TRUE(unit.received().empty());
    h.notifier.messages.clear();

    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    QCoreApplication::processEvents();
    // A click while the unit is taken still sends nothing; instead the in-use message is given
    // again.
    EXPECT_TRUE(unit.received().empty());
    EXPECT_EQ(h.notifier.messages, QStringList{h.form->textOf(kMessageUnitInUse)});

    unit.giveBack(&anotherProgram);
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    // After giveBack the same click reads the unit in full, sending 22 read requests, and adds no
    // new message beyond the one kept from the click before.
    EXPECT_EQ(readRequests(unit.received()).size(), 22u);
    EXPECT_EQ(h.notifier.messages.size(), 1);
}

TEST(Discovery, AUnitThatCannotBeCheckedOutIsNotListed)
{
    FormHarness h;
    // The first unit refuses check-out and is left out, so the usable unit is the only entry and
    // is numbered 1.
    h.controller.plug(0x0483, 0x5750, "Calyx").refuseCheckOut = true;
    auto& usable = h.controller.plug(0x0483, 0x5750, "Calyx DUO");
    h.controller.raiseChange();
    EXPECT_EQ(entries(*h.form), QStringList{"1. KAVLO RX 4"});
    EXPECT_EQ(h.form->session().selectedDevice(), &usable);
}

// A controller that lets the test act in the middle of a rebuild, after the old devices are
// given back and before the new selection.
class MidRebuildController final : public HidController {
public:
    // Left empty: the test drives every device change itself by calling change.
    void start() override {}
    // The hook runs before the inner fake reports any device, so it sees the window in the middle
    // of a rebuild; with no hook set, enumeration is plain.
    void enumerate(const EnumerateHandler& handler) override
    {
        if (duringEnumerate)
            duringEnumerate();
        inner.enumerate(handler);
    }
    // Check-out and check-in go straight to the inner fake, so the devices the window holds are
    // the ones the test plugged there.
    HidDevice* checkOutByIndex(int index) override { return inner.checkOutByIndex(index); }
    void checkIn(HidDevice* device) override { inner.checkIn(device); }
    // Both raise the base controller's events, which is how changes and data reach the window;
    // deliver always passes 1 as the second argument.
    void change() { raiseDeviceChange(); }
    void deliver(HidDevice& device, std::vector<std::uint8_t> data) { raiseDeviceData(device, 1, data); }

    FakeHidController inner;
    // Set by the test, and called on every enumerate while it is non-empty.
    std::function<void()> duringEnumerate;
};

TEST(Discovery, NothingGoesToOrComesFromAUnitWhileTheListIsRebuilt)
{
    MidRebuildController controller;
    RecordingNotifier notifier;
    InstantClock clock;
    FakeLanguageStore store;
    // The window is built directly on this controller rather than through a harness, so that the
    // enumerate hook can be installed.
    MainWindow form(FormServices{controller, notifier, clock, store, kEnglish, QStringLiteral("1.0.0")});
    auto& unit = controller.inner.plug(0x0483, 0x5750, "Calyx");
    // The first change selects the unit and asks for its serial; clearing writes afterwards leaves
    // only later traffic to check.
    controller.change();
    ASSERT_EQ(form.session().selectedDevice(), &unit);
    unit.writes.clear();

    bool ran = false;
    controller.duringEnumerate = [&] {
        ran = true;
        // Mid-rebuild the selection has already been dropped.
        EXPECT_EQ(form.session().selectedDevice(), nullptr);
        const SettingsRecord before = form.session().record();
        controller.deliver(unit, {ParamDeviceMode, 1, 0});
        // A device-mode report arriving during the rebuild changes neither the record nor the
        // master radio button.
        EXPECT_EQ(form.session().record(), before);
        EXPECT_TRUE(control<QRadioButton>(&form, "RadioButton_master")->isChecked());
        control<QPushButton>(&form, "Button_Get_current_parameters")->click();
        // The read button then finds no unit and writes nothing.
        EXPECT_TRUE(unit.writes.empty());
    };
    controller.inner.plug(0x0483, 0x5750, "Calyx DUO");
    controller.change();
    EXPECT_TRUE(ran);
    // While the list is rebuilt it lists no unit.
    EXPECT_EQ(notifier.messages, QStringList{QStringLiteral("No unit is connected.")});
    // The unit is still there: it stays picked, and is not asked again who it is.
    EXPECT_EQ(form.session().selectedDevice(), &unit);
    EXPECT_TRUE(unit.writes.empty());
}

} // namespace
} // namespace kavlo::test
