#pragma once

#include "core/device/device_reader.h"
#include "core/device/hid_controller.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kavlo {

// Writes one device's output reports on a thread of its own, in the order they were handed over,
// and tells the user-interface thread how each hand-over went. A USB unit that stops taking
// reports can hold one write for seconds: that wait is the writer's, never the window's.
//
// The writer never holds the user-interface thread either when it stops: a write the device
// still holds ends by itself on the writer's thread, which then goes away on its own.
class DeviceWriter {
public:
    // Writes one whole report; false when the device refused it. Writer thread only.
    using WriteFunction = std::function<bool(std::span<const std::uint8_t> report)>;
    using PostFunction = DeviceReader::PostFunction;
    // Whether the device took every report of one hand-over.
    using Done = std::function<void(bool taken)>;

    DeviceWriter(WriteFunction write, PostFunction post);
    // Stops the writer (see stop()).
    ~DeviceWriter();
    DeviceWriter(const DeviceWriter&) = delete;
    DeviceWriter& operator=(const DeviceWriter&) = delete;

    // Queues reports to be written one after another, each after its pause, kept on the writer's
    // thread; a refused one does not keep back those after it. done runs on the user-interface
    // thread once the last is written and the last pause is over, unless the writer has stopped by
    // then. User-interface thread only.
    void write(std::vector<PacedReport> run, Done done);
    // True from write() until its done has run. User-interface thread only.
    bool busy() const { return m_handedOver > 0; }
    // Drops what has not been written, a pause under way included, and delivers no done
    // afterwards. Waits for the writer's thread only when it is not in the middle of a write.
    // User-interface thread only.
    void stop();

private:
    struct Shared;
    struct Job;

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    int m_handedOver = 0;
    // Lives as long as the writer; a done posted before a stop does nothing once it has gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kavlo
