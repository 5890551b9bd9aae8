#include "platform/linux/hidraw_node.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace kavlo
