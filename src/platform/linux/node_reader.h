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
    // Opens the node for reading at once: the kernel keeps a report for an open descriptor only
    // from the moment it is opened, and the answer to the first request may come before the
    // reader thread's first read.
    explicit NodeReader(const std::string& path);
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
    int m_node = -1;
    int m_wake = -1; // an eventfd; -1 if none could be made, then reads wait at most briefly
};

} // namespace kavlo
