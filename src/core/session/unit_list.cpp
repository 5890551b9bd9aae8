#include "core/session/unit_list.h"

#include <algorithm>

namespace kavlo {

UnitList::~UnitList()
{
    // Nothing may go to or come from a released unit, so the selection ends before the release.
    m_selected = -1;
    for (const UnitEntry& unit : m_units)
        m_controller.checkIn(unit.device);
}

const UnitEntry* UnitList::selectedUnit() const
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_units.size()))
        return nullptr;
    return &m_units[static_cast<std::size_t>(m_selected)];
}

HidDevice* UnitList::selectedDevice() const
{
    const UnitEntry* unit = selectedUnit();
    return unit ? unit->device : nullptr;
}

bool UnitList::isSelected(std::uint64_t unitId) const
{
    const UnitEntry* unit = selectedUnit();
    return unit && unit->id == unitId;
}

HidDevice* UnitList::deviceOf(std::uint64_t unitId) const
{
    const auto unit = std::ranges::find(m_units, unitId, &UnitEntry::id);
    return unit != m_units.end() ? unit->device : nullptr;
}

void UnitList::select(int index)
{
    if (index >= 0 && index < static_cast<int>(m_units.size()))
        m_selected = index;
}

UnitList::Rebuilt UnitList::rebuild()
{
    const UnitEntry* before = selectedUnit();
    const std::uint64_t selectedId = before ? before->id : 0;
    std::vector<UnitEntry> held = std::move(m_units);
    std::vector<std::uint64_t> heldIds;
    for (const UnitEntry& unit : held)
        heldIds.push_back(unit.id);
    // Nothing is sent or taken in while the list is walked; the selection comes back after it.
    m_units.clear();
    m_selected = -1;

    // A unit whose node still shows the same plug keeps its handle, and with it the answers on
    // their way and its place in the batches: a mouse or a security key plugged in beside it
    // changes nothing for it.
    std::vector<UnitEntry> listed;
    m_controller.enumerate([&](HidDevice& device, int index) {
        const auto model = recogniseUnit(device.vendorId(), device.productId(), device.productName());
        if (!model)
            return true;
        const auto same = std::ranges::find_if(held, [&device](const UnitEntry& unit) {
            return unit.path == device.path() && unit.plugId == device.plugId();
        });
        if (same != held.end()) {
            listed.push_back(std::move(*same));
            held.erase(same);
            return true;
        }
        HidDevice* checkedOut = m_controller.checkOutByIndex(index);
        if (!checkedOut)
            return true; // taken elsewhere: nothing could be sent to it anyway
        listed.push_back({checkedOut, checkedOut->path(), checkedOut->plugId(), *model, checkedOut->isOpen(),
                          ++m_lastUnitId});
        return true;
    });
    for (const UnitEntry& gone : held)
        m_controller.checkIn(gone.device);
    m_units = std::move(listed);

    // The unit the user picked stays picked while it is there, whatever else came or went.
    const auto kept = std::ranges::find(m_units, selectedId, &UnitEntry::id);
    if (selectedId != 0 && kept != m_units.end())
        m_selected = static_cast<int>(kept - m_units.begin());

    Rebuilt rebuilt;
    std::vector<std::uint64_t> ids;
    for (const UnitEntry& unit : m_units)
        ids.push_back(unit.id);
    rebuilt.changed = !m_listed || ids != heldIds;
    m_listed = true;

    // A closed unit is told once while such a unit stays listed.
    const bool closedUnit =
        std::ranges::any_of(m_units, [](const UnitEntry& unit) { return !unit.accessible; });
    rebuilt.closedUnitAppeared = closedUnit && !m_noAccessTold;
    m_noAccessTold = closedUnit;
    return rebuilt;
}

} // namespace kavlo
