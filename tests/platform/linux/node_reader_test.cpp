#include "platform/linux/node_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Only keeps a broken test from hanging; nothing here waits for a time to pass.
constexpr auto kGuard = 10s;

// A named pipe stands in for the hidraw node; the test writes what the device sends.
class PipeNode {
public:
    PipeNode()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "kavlo-node-XXXXXX").string();
        m_folder = ::mkdtemp(folder.data()) ? folder : std::string();
        path = m_folder + "/hidraw";
        ::mkfifo(path.c_str(), 0600);
        // Read and write, so opening it does not wait for a reader.
        m_device = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~PipeNode()
    {
        unplug();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    bool send(const Bytes& report) const
    {
        return ::write(m_device, report.data(), report.size()) == static_cast<ssize_t>(report.size());
    }
    void unplug()
    {
        if (m_device >= 0)
            ::close(m_device);
        m_device = -1;
    }

    std::string path;

private:
    std::string m_folder;
    int m_device = -1;
};

TEST(NodeReader, ReadsWhatTheDeviceSendsAndNothingWhenItIsQuiet)
{
    PipeNode node;
    NodeReader reader(node.path);
    Bytes buffer(65, 0);
    EXPECT_EQ(reader.read(buffer, 0), 0) << "nothing sent yet";
    ASSERT_TRUE(node.send({1, 5, 1, 1}));
    ASSERT_EQ(reader.read(buffer, -1), 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{1, 5, 1, 1}));
    EXPECT_TRUE(reader.wakeable());
}

TEST(NodeReader, OpensTheNodeWhenMadeSoNoEarlyReportIsLost)
{
    PipeNode node;
    NodeReader reader(node.path);
    // Only a descriptor opened before this point can still reach the node.
    std::filesystem::remove(node.path);
    ASSERT_TRUE(node.send({1, 23, 2, 'S', 'N'}));
    Bytes buffer(65, 0);
    EXPECT_EQ(reader.read(buffer, -1), 5);
}

TEST(NodeReader, InterruptWakesAReadWithoutLimitAndEveryLaterRead)
{
    PipeNode node;
    NodeReader reader(node.path);
    Bytes buffer(65, 0);
    auto waiting = std::async(std::launch::async, [&] { return reader.read(buffer, -1); });
    reader.interrupt();
    ASSERT_EQ(waiting.wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);

    ASSERT_TRUE(node.send({1, 5, 1, 1}));
    EXPECT_EQ(reader.read(buffer, -1), 0) << "a stopped reader takes nothing more";
}

TEST(NodeReader, GoneOrMissingNodeFails)
{
    PipeNode node;
    NodeReader reader(node.path);
    Bytes buffer(65, 0);
    ASSERT_TRUE(node.send({1, 5}));
    ASSERT_EQ(reader.read(buffer, -1), 2);
    node.unplug();
    EXPECT_LT(reader.read(buffer, -1), 0);

    NodeReader missing("/nonexistent/hidraw");
    EXPECT_LT(missing.read(buffer, 0), 0);
}

} // namespace
} // namespace kavlo
