#include "platform/linux/hidraw_node.h"
#include "platform/linux/node_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>
#include <sys/wait.h>

#include <unistd.h>

namespace kavlo {
namespace {

namespace fs = std::filesystem;

// sysfs as the kernel lays it out: each hidraw node links to the HID device it belongs to, whose
// name ends in the kernel's count of HID devices.
TEST(HidrawNode, PlugIdIsTheNameOfTheNodesHidDevice)
{
    const fs::path sys = fs::temp_directory_path() / ("kavlo-sysfs-" + std::to_string(::getpid()));
    fs::remove_all(sys);
    fs::create_directories(sys / "class/hidraw/hidraw0");
    fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:0483:5750.000B",
                                 sys / "class/hidraw/hidraw0/device");
    EXPECT_EQ(hidrawPlugId("/dev/hidraw0", sys), "0003:0483:5750.000B");
    EXPECT_EQ(hidrawPlugId("/dev/hidraw1", sys), "") << "a node sysfs does not know";
    EXPECT_EQ(hidrawPlugId("", sys), "");
    fs::remove_all(sys);
}

// One program drives a unit: a second one, in another process and whatever its user, is refused
// while the first lives, and gets the unit as soon as the first has ended, however it ended.
TEST(NodeLock, OneProgramAtATimeWhateverEndsTheFirst)
{
    const fs::path node = fs::temp_directory_path() / ("kavlo-node-" + std::to_string(::getpid()));
    std::ofstream{node};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const auto held = lockNode(node.string());
        const char done = held ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(lockNode(node.string()), nullptr) << "the unit is in use";
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    auto mine = lockNode(node.string());
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(lockNode(node.string()), nullptr) << "within one process as well";
    mine.reset();
    EXPECT_NE(lockNode(node.string()), nullptr);
    EXPECT_NE(lockNode((node.string() + "-gone")), nullptr) << "a node that cannot be opened fails its writes itself";
    ::close(ready[0]);
    ::close(ready[1]);
    fs::remove(node);
}

} // namespace
} // namespace kavlo
