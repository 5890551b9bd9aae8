// A unit that sends reports as fast as the bus takes them.
#include "support/sim_harness.h"
#include "support/window_controls.h"
#include "core/session/unit_session.h"
#include "unit_traffic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define KAVLO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVLO_ASAN 1
#endif
#endif
#ifdef KAVLO_ASAN
// From the sanitizer runtime; GCC does not ship the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kavlo::test {
namespace {

using namespace std::chrono_literals;

// Ten seconds unless KAVLO_FLOOD_SECONDS says otherwise.
std::chrono::milliseconds floodDuration()
{
    const char* text = std::getenv("KAVLO_FLOOD_SECONDS");
    const double seconds = text ? std::atof(text) : 10.0;
    return std::chrono::milliseconds(static_cast<long long>((seconds > 0 ? seconds : 10.0) * 1000));
}

// Bytes the heap holds for live objects (freed blocks kept back by the allocator not counted).
std::size_t liveHeapBytes()
{
#ifdef KAVLO_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// The unit always has a batch on the bus: the program, not the unit, sets the pace.
constexpr std::size_t kBatch = 64;

TEST(Flood, TheWindowAnswersAndMemoryStaysBoundedThenReadsNormally)
{
    SimHarness h;
    sim::SimUnit& unit = h.plug();
    ASSERT_TRUE(h.settle());
    ASSERT_NE(h.form->session().selectedDevice(), nullptr);

    std::size_t delivered = 0;
    h.controller.setOnDeviceData([&](HidDevice& device, std::uint8_t /*reportId*/, std::span<const std::uint8_t> data) {
        ++delivered;
        h.form->session().deviceData(device, data);
    });

    const auto duration = floodDuration();
    QEventLoop loop;
    QTimer refill;
    std::size_t mostPending = 0;
    std::size_t heapAtStart = 0;
    std::size_t mostHeap = 0;
    std::size_t mostResident = 0;
    const std::size_t residentAtStart = residentBytes();
    QObject::connect(&refill, &QTimer::timeout, &loop, [&] {
        mostPending = std::max(mostPending, h.controller.bus().pendingAnswers());
        if (h.controller.bus().pendingAnswers() < kBatch)
            h.controller.bus().flood(unit, kBatch);
        mostHeap = std::max(mostHeap, liveHeapBytes());
        mostResident = std::max(mostResident, residentBytes());
    });

    // The user clicks while the flood runs, and the status poll keeps ticking.
    int clicksHandled = 0;
    QTimer user;
    user.setInterval(250);
    QObject::connect(&user, &QTimer::timeout, &loop, [&] {
        if (clicksHandled == 0)
            heapAtStart = liveHeapBytes();
        control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
        ++clicksHandled;
    });

    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    refill.start(0);
    user.start();
    loop.exec();
    refill.stop();
    user.stop();

    EXPECT_GT(delivered, 1000u) << "the flood did not reach the window";
    // Clicks that waited until the flood was over would not be counted.
    EXPECT_GE(clicksHandled, 1);
    EXPECT_LE(mostPending, 4 * kBatch);
    EXPECT_LT(mostHeap - std::min(mostHeap, heapAtStart), std::size_t{16} << 20);
    // Generous: allocators and a sanitizer's quarantine keep freed memory resident.
    EXPECT_LT(mostResident - std::min(mostResident, residentAtStart), std::size_t{512} << 20);

    ASSERT_TRUE(h.settle());
    unit.clearReceived();
    control<QLineEdit>(&*h.form, "Edit_Password")->clear();
    control<QPushButton>(&*h.form, "Button_Get_current_parameters")->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(readRequests(unit), readChain());
    EXPECT_EQ(control<QLineEdit>(&*h.form, "Edit_Password")->text(), QString::fromLatin1(unit.value(ParamWifiPassword)));
}

TEST(Flood, EndlessScanLinesListABoundedNumberOfNetworks)
{
    SimHarness h;
    sim::SimUnit& unit = h.plug();
    std::vector<sim::Network> crowd;
    for (int i = 0; i < 3 * kMaxListedNetworks; ++i)
        crowd.push_back({3, "net" + std::to_string(i), -60, "aa:bb:cc:dd:ee:ff", 1});
    unit.setNetworks(std::move(crowd));
    ASSERT_TRUE(h.settle());

    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    QComboBox* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
    EXPECT_EQ(list->count(), kMaxListedNetworks);
    EXPECT_EQ(list->itemText(kMaxListedNetworks - 1), QStringLiteral("net%1").arg(kMaxListedNetworks - 1));
    // Every line still counts as a reply: the search ends as usual.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_TRUE(h.form->session().searchFinishTimer().isOn());
}

} // namespace
} // namespace kavlo::test
