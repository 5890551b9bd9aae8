/*
 * Wraps the search sends in its two timers: start and each repeat tick send the start sequence,
 * and a reply swaps the repeat timer for the finish timer, whose tick sends the end sequence and
 * stops it.
 */
#include "core/settings/network_search.h"

#include "core/device/incoming_report.h"
#include "core/settings/operations.h"

namespace kavlo {

void NetworkSearch::start(ParameterSink& sink)
{
    m_repeat.switchOn();
    sendSearchStart(sink);
}

void NetworkSearch::repeatTick(ParameterSink& sink)
{
    sendSearchStart(sink);
}

std::string NetworkSearch::reply(std::span<const std::uint8_t> data)
{
    m_repeat.switchOff();
    m_finish.switchOn();
    return extractNetworkName(data);
}

void NetworkSearch::finishTick(ParameterSink& sink)
{
    sendSearchEnd(sink);
    m_finish.switchOff();
}

} // namespace kavlo
