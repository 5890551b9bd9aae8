/*
 * The default Sleeper blocks the calling thread for the given duration.
 */
#include "sim/sleeper.h"

#include <thread>

namespace kavlo {

void ThreadSleeper::sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace kavlo
