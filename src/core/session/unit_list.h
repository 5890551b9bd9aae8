#pragma once

#include "core/device/hid_controller.h"
#include "core/device/unit_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavlo {

// A unit found on the bus, in list order.
struct UnitEntry {
    HidDevice* device = nullptr;
    std::string path;
    std::string plugId; // with path, what tells this plug of a unit from any other (HidDevice::plugId)
    UnitModel model = UnitModel::Calyx;
    bool accessible = true;
    // Never given to another unit while the session lives, also not to one that later gets the
    // same node: what batches and the window's notes about a unit hold on to.
    std::uint64_t id = 0;
};

// The units on the bus and the one the user picked. A unit is known by its plug, not by its
// list place: it keeps its handle and its id while it stays plugged in. The list holds the
// handles it checked out of the controller and gives them back when it goes.
class UnitList {
public:
    explicit UnitList(HidController& controller) : m_controller(controller) {}
    ~UnitList();
    UnitList(const UnitList&) = delete;
    UnitList& operator=(const UnitList&) = delete;

    const std::vector<UnitEntry>& units() const { return m_units; }
    int selectedIndex() const { return m_selected; }
    const UnitEntry* selectedUnit() const;
    HidDevice* selectedDevice() const;
    bool isSelected(std::uint64_t unitId) const;
    // The unit's handle while it is listed, null once it has gone.
    HidDevice* deviceOf(std::uint64_t unitId) const;

    // What a new look at the bus changed for whoever shows the list.
    struct Rebuilt {
        bool changed = false;            // the first list, or units came or went
        bool closedUnitAppeared = false; // a unit this user may not open is listed, and was not told
    };
    // Builds the list anew from the controller. The selected unit stays selected while it is
    // listed; otherwise nothing is.
    Rebuilt rebuild();
    // Out of range leaves the selection as it is.
    void select(int index);
    void deselect() { m_selected = -1; }

private:
    HidController& m_controller;
    std::vector<UnitEntry> m_units;
    int m_selected = -1;
    std::uint64_t m_lastUnitId = 0;
    bool m_listed = false; // the first list has been told
    bool m_noAccessTold = false;
};

} // namespace kavlo
