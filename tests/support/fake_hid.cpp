/*
 * Keeps plugged fake devices in a vector of slots, where a slot's position is the index that
 * enumerate reports and checkOutByIndex takes. Each slot owns its device and a checked-out flag.
 * Checking out sets the flag, checkIn clears it by pointer, and isCheckedOut reads it. Unplugging
 * erases a slot, which destroys its device and moves every later device one index lower.
 */
#include "support/fake_hid.h"

#include <algorithm>

namespace kavlo::test {

void FakeHidController::enumerate(const EnumerateHandler& handler)
{
    // Stops at the first device for which the handler returns false.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (!handler(*m_slots[i].device, static_cast<int>(i)))
            break;
}

HidDevice* FakeHidController::checkOutByIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size())
        return nullptr;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // Refuses a device that is already held, or one a test marked to refuse.
    if (slot.checkedOut || slot.device->refuseCheckOut)
        return nullptr;
    slot.checkedOut = true;
    return slot.device.get();
}

void FakeHidController::checkIn(HidDevice* device)
{
    for (Slot& slot : m_slots)
        if (slot.device.get() == device)
            slot.checkedOut = false;
}

FakeHidDevice& FakeHidController::plug(std::uint16_t vendor, std::uint16_t product, std::string name)
{
    m_slots.push_back({std::make_unique<FakeHidDevice>(vendor, product, std::move(name)), false});
    return *m_slots.back().device;
}

void FakeHidController::unplug(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_slots.size())
        m_slots.erase(m_slots.begin() + index);
}

bool FakeHidController::isCheckedOut(const HidDevice* device) const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [device](const Slot& slot) { return slot.device.get() == device && slot.checkedOut; });
}

} // namespace kavlo::test
