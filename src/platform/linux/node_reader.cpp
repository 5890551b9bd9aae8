#include "platform/linux/node_reader.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kavlo {
namespace {

// Without a way to be woken, a read looks at the stop flag this often.
constexpr int kUnwokenWaitMs = 50;

} // namespace

NodeReader::NodeReader(const std::string& path)
    : m_node(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

NodeReader::~NodeReader()
{
    if (m_node >= 0)
        ::close(m_node);
    if (m_wake >= 0)
        ::close(m_wake);
}

int NodeReader::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    if (m_node < 0)
        return -1;
    if (m_wake < 0 && (timeoutMs < 0 || timeoutMs > kUnwokenWaitMs))
        timeoutMs = kUnwokenWaitMs;
    pollfd fds[2] = {{m_node, POLLIN, 0}, {m_wake, POLLIN, 0}};
    const int ready = ::poll(fds, m_wake >= 0 ? 2 : 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (ready < 0)
        return -1;
    if (m_wake >= 0 && fds[1].revents)
        return 0;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
        return -1;
    const ssize_t count = ::read(m_node, buffer.data(), buffer.size());
    if (count < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<int>(count);
}

void NodeReader::interrupt()
{
    if (m_wake < 0)
        return;
    // The counter is never read back, so the node stays woken for good.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

} // namespace kavlo
