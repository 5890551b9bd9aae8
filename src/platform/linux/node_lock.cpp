#include "platform/linux/node_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kavlo {
namespace {

class NodeLock final : public DeviceLock {
public:
    explicit NodeLock(int fd) : m_fd(fd) {}
    ~NodeLock() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;

private:
    int m_fd;
};

} // namespace

std::unique_ptr<DeviceLock> lockNode(const std::string& path)
{
    // Not blocking: a FIFO or a stuck device in the node's place must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::make_unique<NodeLock>(-1);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return std::make_unique<NodeLock>(fd);
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? nullptr : std::make_unique<NodeLock>(-1);
}

} // namespace kavlo
