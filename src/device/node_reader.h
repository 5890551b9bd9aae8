#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavlo {

// Reads a hidraw node as the kernel delivers it, one report per read, on a thread of its own, and
// lets any other thread wake a read that waits. Reads can then wait without a timeout, so an idle
// device costs no wake-ups, and a stop still ends its reader at once.
class NodeReader {
public:
    // The node is opened for reading on the first read.
    explicit NodeReader(std::string path);
    ~NodeReader();
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;

    // Bytes read; 0 when nothing came within timeoutMs (negative: no limit) or the reader has been
    // interrupted; negative when the node cannot be opened, has failed or is gone. Reader thread.
    int read(std::span<std::uint8_t> buffer, int timeoutMs);
    // Any thread: the read under way, and every later one, returns 0 at once.
    void interrupt();
    // False in the rare case that no wake-up could be set up; reads then wait at most briefly.
    bool wakeable() const { return m_wake >= 0; }

private:
    std::string m_path;
    int m_node = -1;
    int m_wake = -1; // an eventfd; -1 if none could be made, then reads wait at most briefly
};

} // namespace kavlo
