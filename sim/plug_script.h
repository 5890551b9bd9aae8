#pragma once

#include "core/loop/clock.h"
#include "sim/sim_unit.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::sim {

// One thing that happens on the simulated bus at a set time after the start, as an installer's
// day brings it: units pulled and plugged into the same port, a mouse coming by, a unit that
// stops taking reports for a while or for good.
struct PlugEvent {
    enum class Kind : std::uint8_t { Unplug, PlugUnit, PlugBack, PlugOther, Stall, FailWrites };
    std::chrono::milliseconds at{0};
    Kind kind = Kind::PlugUnit;
    int unit = 0;                // Unplug, PlugBack, Stall, FailWrites: the unit's number (1, 2, ... as first plugged)
    Model model = Model::Calyx;  // PlugUnit
    std::chrono::milliseconds duration{0}; // Stall
};

// A script, one event a line: "SECONDS unplug N", "SECONDS plug calyx|duo", "SECONDS plug other",
// "SECONDS plug back N" (unit N again, with its serial number and settings),
// "SECONDS stall N SECONDS2", "SECONDS fail-writes N". SECONDS count from the start and may have
// up to three decimals; blank lines and lines starting with '#' are skipped. On the first line
// that is none of these, error names its number and the result is empty.
std::optional<std::vector<PlugEvent>> parsePlugScript(std::string_view text, std::string& error);
// The same from a file; error names the file.
std::optional<std::vector<PlugEvent>> readPlugScript(const std::string& path, std::string& error);

// A simulated bus as a script acts on it: units by their numbers, 1, 2, ... in the order they were
// first plugged (the numbers of the traces), and devices that are not units, never numbered. An
// event for a unit that is not plugged does nothing.
class PluggableBus {
public:
    virtual ~PluggableBus() = default;

    // Plugs a unit the bus keeps for its own lifetime, also while unplugged; plugging a plugged
    // unit does nothing.
    virtual SimUnit& plug(std::unique_ptr<SimUnit> unit) = 0;
    // Plugs a unit the bus keeps again, on the lowest free node; plugging a plugged unit does
    // nothing.
    virtual void plug(SimUnit& unit) = 0;
    // Takes the unit off the bus; its answers still in flight are lost.
    virtual void unplug(SimUnit& unit) = 0;
    // A HID device that is not a unit, at the end of the list.
    virtual void plugOther(ForeignDevice device = {}) = 0;

    // A unit new to the bus, with a serial number of its own.
    void plugNewUnit(Model model);
    void unplugUnit(int number);
    void plugUnitBack(int number);
    // The unit that has this number; nullptr if none has.
    SimUnit* numberedUnit(int number) const;
    // The unit's number; 0 if it was never plugged.
    int unitNumber(const SimUnit& unit) const;

    // Expires with the bus: an event scheduled for later then does nothing.
    std::weak_ptr<const bool> lifetime() const { return m_lifetime; }

protected:
    // Gives the unit the next number the first time it is plugged.
    void number(SimUnit& unit);

private:
    std::vector<SimUnit*> m_numbered;
    const std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
};

// Carries out one event now.
void runPlugEvent(const PlugEvent& event, PluggableBus& bus);
// Sets every event to happen at its time on the clock, the script's second 0 being past ago, so
// programs run one after another live through one day: what is already due happens now, in
// order.
void schedulePlugScript(const std::vector<PlugEvent>& events, Clock& clock, PluggableBus& bus,
                        std::chrono::milliseconds past = std::chrono::milliseconds(0));

} // namespace kavlo::sim
