#pragma once

// What a unit must never be left with when a program ends, however it is ended.
#include <string>
#include <vector>

namespace kavlo::test {

// One report as it went to a unit: its code and the first byte of its payload (-1 without one).
struct WireFrame {
    int code;
    int value;
};

// Names what the frames leave unfinished: the Wi-Fi module off, AT pass-through on, or an apply's
// write mode on (a restore switches write mode on and never off, as the unit expects, and the read
// chain follows it at once). Empty when every batch was sent whole.
inline std::string unfinishedBatch(const std::vector<WireFrame>& frames)
{
    constexpr int kModuleSwitch = 3, kPassThrough = 4, kWriteMode = 13, kRestoreDefaults = 39;
    bool moduleOff = false, passThrough = false, writeMode = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const WireFrame& f = frames[i];
        if (f.code == kModuleSwitch)
            moduleOff = f.value == 0;
        else if (f.code == kPassThrough)
            passThrough = f.value == 1;
        else if (f.code == kWriteMode)
            writeMode = f.value == 1 && !(i + 1 < frames.size() && frames[i + 1].code == kRestoreDefaults);
    }
    if (moduleOff)
        return "Wi-Fi module left off";
    if (passThrough)
        return "pass-through left on";
    if (writeMode)
        return "write mode left on";
    return {};
}

} // namespace kavlo::test
