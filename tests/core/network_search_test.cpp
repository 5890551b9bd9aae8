/*
 * Tests the timing of NetworkSearch against a virtual clock. A 2000 ms repeat timer and a 1500 ms
 * finish timer forward their ticks to repeatTick and finishTick, and the sink stamps each frame
 * with the clock time it went out. The tests read those stamps back to check when the scan is
 * asked again and when the end frames follow replies and repeated clicks.
 */
#include "core/device/param_codes.h"
#include "recording_sink.h"
#include "core/settings/network_search.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kavlo {
namespace {

// A search against a clock: each sent frame is stamped with the time it went out.
class SearchScenario : public ::testing::Test {
protected:
    // Only send records anything. Pause does nothing, so the frames of one call or tick all carry
    // the same stamp.
    struct StampedSink : ParameterSink {
        explicit StampedSink(test::VirtualClock& c) : clock(c) {}
        void send(std::uint8_t code, std::string_view payload) override
        {
            sent.push_back({clock.now(), code, std::string(payload)});
        }
        void pause(std::chrono::milliseconds) override {}
        struct Sent {
            long at;
            std::uint8_t code;
            std::string payload;
        };
        test::VirtualClock& clock;
        std::vector<Sent> sent;
    };

    SearchScenario()
    {
        clock.add(repeat);
        clock.add(finish);
        repeat.onTick = [this] { search.repeatTick(sink); };
        finish.onTick = [this] { search.finishTick(sink); };
    }

    std::vector<std::uint8_t> scanLine(std::string_view name)
    {
        // The reply is wrapped as a pass-through frame: the code, one length byte, then the text.
        // For the name "A" the line is 40 bytes, so the frame is 42.
        std::string line = "+CWLAP:(3,\"" + std::string(name) + "\",-60,\"aa:bb:cc:dd:ee:ff\",6)";
        std::vector<std::uint8_t> data{ParamAtPassThrough, static_cast<std::uint8_t>(line.size())};
        data.insert(data.end(), line.begin(), line.end());
        return data;
    }

    // Code and payload must both match exactly. The stamps come back in send order.
    std::vector<long> timesOf(std::uint8_t code, std::string_view payload)
    {
        std::vector<long> times;
        for (const auto& s : sink.sent)
            if (s.code == code && s.payload == payload)
                times.push_back(s.at);
        return times;
    }

    test::VirtualClock clock;
    test::VirtualClock::Timer repeat{clock, 2000};
    test::VirtualClock::Timer finish{clock, 1500};
    StampedSink sink{clock};
    // Declared last because it takes both timers, which must already exist. The constructor's
    // lambdas reach it only when a tick fires.
    NetworkSearch search{repeat, finish};
};

TEST_F(SearchScenario, RepliesAtZeroOneAndTwoSecondsEndTwice)
{
    search.start(sink);
    EXPECT_TRUE(repeat.isOn());
    EXPECT_EQ(search.reply(scanLine("A")), "A");
    clock.runUntil(1000);
    EXPECT_EQ(search.reply(scanLine("B")), "B");
    clock.runUntil(2000);
    EXPECT_EQ(search.reply(scanLine("C")), "C");
    clock.runUntil(10000);

    const std::string passThroughOff(1, '\0');
    // Reply A at 0 sets the end for 1500, and B at 1000 does not move it. C at 2000 comes after
    // that end, so it sets a second end at 3500.
    EXPECT_EQ(timesOf(ParamAtPassThrough, passThroughOff), (std::vector<long>{1500, 3500}));
    EXPECT_EQ(timesOf(ParamAtCommand, "AT+CWLAP\r\n"), (std::vector<long>{0})) << "no repeat after a reply";
    EXPECT_FALSE(repeat.isOn());
    EXPECT_FALSE(finish.isOn());
}

TEST_F(SearchScenario, AUnitThatNeverRepliesIsAskedEveryTwoSeconds)
{
    search.start(sink);
    clock.runUntil(7000);
    EXPECT_EQ(timesOf(ParamAtCommand, "AT+CWLAP\r\n"), (std::vector<long>{0, 2000, 4000, 6000}));
    EXPECT_TRUE(timesOf(ParamWifiModule, std::string(1, '\1')).empty());
}

TEST_F(SearchScenario, AClickWhileCollectingKeepsThePendingEnd)
{
    search.start(sink);
    clock.runUntil(500);
    search.reply(scanLine("A"));  // finish due at 2000
    clock.runUntil(1200);
    search.start(sink);           // a second click: repeat on again, finish still pending
    clock.runUntil(2100);
    EXPECT_EQ(timesOf(ParamAtPassThrough, std::string(1, '\0')), (std::vector<long>{2000}));
    EXPECT_TRUE(repeat.isOn());
    clock.runUntil(3300);
    // The first ask is at 0 and the second click asks at 1200. The repeat, switched on again,
    // fires 2000 later at 3200.
    EXPECT_EQ(timesOf(ParamAtCommand, "AT+CWLAP\r\n"), (std::vector<long>{0, 1200, 3200}));
}

TEST_F(SearchScenario, ClickWhileWaitingDoesNotRestartTheRepeatInterval)
{
    search.start(sink);
    clock.runUntil(1500);
    search.start(sink);
    clock.runUntil(2500);
    // The click at 1500 asks at once, yet the repeat keeps its tick at 2000 rather than moving to
    // 3500.
    EXPECT_EQ(timesOf(ParamAtCommand, "AT+CWLAP\r\n"), (std::vector<long>{0, 1500, 2000}));
}

} // namespace
} // namespace kavlo
