#include "core/device/device_writer.h"

namespace kavlo {

struct DeviceWriter::Job {
    std::vector<PacedReport> run;
    std::function<void(bool taken)> deliver;
};

struct DeviceWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stop = false;
    bool writing = false;
    WriteFunction write;
    PostFunction post;
};

DeviceWriter::DeviceWriter(WriteFunction write, PostFunction post) : m_shared(std::make_shared<Shared>())
{
    m_shared->write = std::move(write);
    m_shared->post = std::move(post);
    // The thread holds the shared state, not the writer: it may outlive the writer by one write.
    m_thread = std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&shared] { return shared->stop || !shared->jobs.empty(); });
            if (shared->stop)
                break;
            Job job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            bool taken = true;
            for (const auto& item : job.run) {
                // A pause holds nothing of the device's: a stop ends it at once.
                if (item.pauseBefore.count() > 0
                    && shared->wake.wait_until(lock, std::chrono::steady_clock::now() + item.pauseBefore,
                                               [&shared] { return shared->stop; }))
                    break;
                if (item.report.empty())
                    continue;
                shared->writing = true;
                lock.unlock();
                taken = shared->write(item.report) && taken;
                lock.lock();
                shared->writing = false;
                if (shared->stop)
                    break;
            }
            // Posted under the lock: once stop() has the lock, nothing more is posted.
            if (!shared->stop)
                shared->post([deliver = std::move(job.deliver), taken] { deliver(taken); });
        }
        // The device's handle goes with the write function, on this thread.
        shared->write = nullptr;
        shared->post = nullptr;
    });
}

DeviceWriter::~DeviceWriter()
{
    stop();
}

void DeviceWriter::write(std::vector<PacedReport> run, Done done)
{
    if (!m_alive)
        return;
    ++m_handedOver;
    auto deliver = [alive = std::weak_ptr<int>(m_alive), this, done = std::move(done)](bool taken) {
        if (alive.expired())
            return;
        --m_handedOver;
        done(taken);
    };
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back({std::move(run), std::move(deliver)});
    }
    m_shared->wake.notify_one();
}

void DeviceWriter::stop()
{
    if (!m_thread.joinable())
        return;
    bool holding = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->jobs.clear();
        holding = m_shared->writing;
    }
    m_shared->wake.notify_one();
    m_alive.reset();
    m_handedOver = 0;
    // A write the device holds is not waited for; the thread ends once the device lets it go.
    if (holding)
        m_thread.detach();
    else
        m_thread.join();
}

} // namespace kavlo
