#pragma once

#include "core/settings/parameter_sink.h"
#include "core/settings/switchable_timer.h"

#include <cstdint>
#include <span>
#include <string>

namespace kavlo {

// A module lists a few dozen networks in one scan; a unit that keeps sending scan lines must not
// make the list, and the memory behind it, grow without end. Lines past this are not listed.
inline constexpr int kMaxListedNetworks = 512;

// The unit's Wi-Fi module scans for networks in AT pass-through. The repeat timer asks again until
// the first scan line arrives; the finish timer ends pass-through a while after it.
class NetworkSearch {
public:
    NetworkSearch(SwitchableTimer& repeatTimer, SwitchableTimer& finishTimer)
        : m_repeat(repeatTimer), m_finish(finishTimer)
    {
    }

    // The user's click, once the window has emptied the list.
    void start(ParameterSink& sink);
    void repeatTick(ParameterSink& sink);
    // One scan line (the report after its ID byte); gives the network name it carries.
    std::string reply(std::span<const std::uint8_t> data);
    void finishTick(ParameterSink& sink);

private:
    SwitchableTimer& m_repeat;
    SwitchableTimer& m_finish;
};

} // namespace kavlo
