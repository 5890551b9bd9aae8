/*
 * Tests SimUnit on its own, without a controller: send frames a value with the program's
 * buildFrames and feeds each report to receive, gathering every Answer the unit returns. Answers
 * are read in the layout of report id at byte 0, code at 1, payload length at 2 and payload from
 * 3. The tests cover stored factory values, write widths, text limits, joining values sent in
 * several frames, scans through the AT pass-through, unit time, faults, unit lists and the trace
 * format. Some tests run the program's decoding and settings code against the unit, so both sides
 * must agree on encodings.
 */
#include "sim/sim_unit.h"

#include "core/device/frames.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/unit_text.h"
#include "core/settings/form_mapping.h"
#include "core/settings/operations.h"
#include "core/settings/setting_table.h"
#include "core/settings/settings_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace kavlo::sim {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;

// Frames a value as the program does and hands every report to the unit.
std::vector<Answer> send(SimUnit& unit, std::uint8_t code, std::string_view payload)
{
    // Answers from every frame go into one list in arrival order; a frame may give none.
    std::vector<Answer> answers;
    for (const auto& report : buildFrames(code, payload, unit.outputReportLength())) {
        auto more = unit.receive(report);
        std::ranges::move(more, std::back_inserter(answers));
    }
    return answers;
}

std::vector<Answer> request(SimUnit& unit, std::uint8_t code)
{
    return send(unit, ParamReadRequest, std::string(1, static_cast<char>(code)));
}

std::string one(std::uint8_t v)
{
    return std::string(1, static_cast<char>(v));
}

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Payload bytes of an answer as the length byte gives them.
Bytes payloadOf(const Answer& a)
{
    // Takes report[2] bytes starting after the id, code and length bytes.
    return Bytes(a.report.begin() + 3, a.report.begin() + 3 + a.report[2]);
}

TEST(SimUnit, AnswersEveryKnownCodeWithOneReportInItsEncoding)
{
    struct Case {
        std::uint8_t code;
        Bytes payload;
    };
    // Factory values of a default unit, each expected as the whole payload of one answer.
    const Case cases[] = {
        {ParamDeviceMode, {1}},
        {ParamConnectionType, {2}},
        {ParamWifiName, bytesOf("Lumaflow_0A1B2C")},
        {ParamWifiPassword, bytesOf("12345678")},
        {ParamSlaveNumber, {0}},
        {ParamSlaveIpMode, {1}},
        {ParamSlaveAddress, {192, 168, 4, 2}},
        {ParamMasterAddress, {192, 168, 4, 1}},
        {ParamGatewayAddress, {192, 168, 4, 1}},
        {ParamWifiChannel, {11}},
        {ParamWifiSecurity, {0x33}},
        {ParamAllowOff, {1}},
        {ParamFanDirection, {0}},
        {ParamHumiditySensor, {1}},
        {ParamRelaySensor, {1}},
        {ParamVoltageSensor, {1}},
        {ParamHumidityThreshold, {70}},
        {ParamVoltageThreshold, {50}},
        {ParamTurnOffTimer, {0, 0, 0}},
        {ParamNightTimer, {0, 0, 0}},
        {ParamPartyTimer, {0, 0, 0}},
        {ParamHumidityScenario, {1}},
        {ParamWifiLinkState, {0}},
        {ParamMasterLinkState, {0}},
        {ParamFilterTimer, {0x01, 0xE2, 0x40}},
        {ParamSerialNumber, bytesOf("CLX-2403-000000000000001")},
    };
    SimUnit unit;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const auto answers = request(unit, c.code);
        ASSERT_EQ(answers.size(), 1u);
        const Bytes& r = answers[0].report;
        ASSERT_EQ(r.size(), 65u);
        EXPECT_EQ(r[0], 1);
        EXPECT_EQ(r[1], c.code);
        EXPECT_EQ(payloadOf(answers[0]), c.payload);
        // Every byte after the payload, up to the report's end, is zero.
        EXPECT_TRUE(std::all_of(r.begin() + 3 + r[2], r.end(), [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(request(unit, ParamSerialNumber)[0].report[2], kSerialNumberLength);
}

TEST(SimUnit, ReadChainFillsTheProgramsRecordWithTheFactoryValues)
{
    // Second unit of a list; index 2 gives it its own name and serial number.
    SimUnit unit(Model::CalyxDuo, 2);
    SettingsRecord record;
    std::vector<std::uint8_t> asked;
    std::optional<std::uint8_t> next = ParamDeviceMode;
    while (next) {
        asked.push_back(*next);
        const auto answers = request(unit, *next);
        ASSERT_EQ(answers.size(), 1u);
        // subspan(1) drops the report id before decoding.
        const auto decoded = decodeReport(std::span(answers[0].report).subspan(1));
        ASSERT_TRUE(decoded);
        storeInRecord(record, *decoded);
        // Each decoded code picks the next request until nextChainRequest gives none.
        next = nextChainRequest(decoded->code);
    }
    EXPECT_THAT(asked, testing::ElementsAreArray(kReadChain));
    EXPECT_EQ(record.DeviceMode, 1);
    EXPECT_EQ(record.ConnectionType, 2);
    EXPECT_EQ(record.WifiPassword, "12345678");
    EXPECT_EQ(record.SlaveAddress, "\xC0\xA8\x04\x02");
    EXPECT_EQ(record.GatewayAddress, "\xC0\xA8\x04\x01");
    // The answer's 0x33 is the character '3'.
    EXPECT_EQ(record.WifiSecurity, '3');
    EXPECT_EQ(record.HumidityThreshold, 70);
    EXPECT_EQ(record.HumidityScenario, 1);
    // The second unit of a list has its own name and serial number.
    EXPECT_EQ(unit.value(ParamWifiName), "Lumaflow_0A1B2D");
    EXPECT_EQ(unit.value(ParamSerialNumber), "DUO-2403-000000000000002");
}

TEST(SimUnit, IgnoresUnknownAndWriteOnlyCodes)
{
    SimUnit unit;
    // Codes the unit does not answer when asked to read them.
    for (const int code : {0, 2, 3, 4, 13, 16, 17, 22, 35, 39, 40, 42, 48, 255}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(request(unit, static_cast<std::uint8_t>(code)).empty());
    }
    // A read request with no code in it.
    EXPECT_TRUE(send(unit, ParamReadRequest, "").empty());
    // Frames too short to carry a code are kept in the record of traffic and otherwise ignored.
    EXPECT_TRUE(unit.receive(Bytes{1, 16}).empty());
    // 14 single-frame requests, the empty read and the short frame make 16 received reports.
    EXPECT_EQ(unit.received().size(), 16u);
    EXPECT_EQ(unit.receivedCodes().back(), ParamReadRequest);
}

TEST(SimUnit, AppliesWritesOfWholeValuesAndRefusesWrongWidths)
{
    SimUnit unit;
    // Writes of a byte, a character, four address bytes, three bytes of seconds and a text.
    send(unit, ParamWifiChannel, one(6));
    send(unit, ParamWifiSecurity, "4");
    send(unit, ParamMasterAddress, "\x0A\x00\x00\x01"sv);
    send(unit, ParamNightTimer, "\x00\x15\x18"sv);
    send(unit, ParamWifiName, "Guest");
    EXPECT_EQ(unit.byteValue(ParamWifiChannel), 6);
    EXPECT_EQ(unit.byteValue(ParamWifiSecurity), '4');
    EXPECT_EQ(unit.address(ParamMasterAddress), (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
    // 0x1518 is 5400: the three timer bytes read big-endian as seconds.
    EXPECT_EQ(unit.seconds(ParamNightTimer), 5400u);
    EXPECT_EQ(payloadOf(request(unit, ParamWifiName)[0]), bytesOf("Guest"));

    // A value of the wrong width, or a write to what the unit only reports, changes nothing.
    send(unit, ParamWifiChannel, "");
    // Three bytes for a four-byte address.
    send(unit, ParamMasterAddress, "\x0A\x00\x01"sv);
    // Serial number and filter timer are only reported, so these writes are ignored.
    send(unit, ParamSerialNumber, "X");
    send(unit, ParamFilterTimer, "\x00\x00\x01"sv);
    EXPECT_EQ(unit.byteValue(ParamWifiChannel), 6);
    EXPECT_EQ(unit.address(ParamMasterAddress), (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
    EXPECT_EQ(unit.value(ParamSerialNumber), "CLX-2403-000000000000001");
    EXPECT_EQ(unit.filterSeconds(), kFactoryFilterSeconds);
}

TEST(SimUnit, JoinsATextSentInSeveralFrames)
{
    SimUnit unit;
    // Output length 8 leaves 5 payload bytes after id, code and length, so the 21-byte password
    // goes in five frames.
    ASSERT_TRUE(unit.setReportLengths(8, 65)); // five payload bytes a frame
    send(unit, ParamWifiPassword, "correct horse battery");
    EXPECT_EQ(unit.value(ParamWifiPassword), "correct horse battery");
    // Exactly two full frames, then a new short value: the new value replaces the old one.
    send(unit, ParamWifiName, "ABCDEFGHIJ");
    EXPECT_EQ(unit.value(ParamWifiName), "ABCDEFGHIJ");
    send(unit, ParamWifiPassword, "pw");
    send(unit, ParamWifiName, "xyz");
    EXPECT_EQ(unit.value(ParamWifiName), "xyz");
    EXPECT_EQ(unit.value(ParamWifiPassword), "pw");
}

TEST(SimUnit, KeepsAtMost32BytesOfNetworkNameAnd60OfPassword)
{
    const std::string letter = "\xD0\x94"; // two bytes
    auto times = [](const std::string& piece, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += piece;
        return text;
    };
    for (const int outputLength : {65, 8}) { // one frame a text, or five bytes a frame
        SimUnit unit;
        ASSERT_TRUE(unit.setReportLengths(outputLength, 65));
        // 16 two-byte letters make exactly 32 bytes and 60 p's exactly 60: both at the limit, both
        // kept.
        send(unit, ParamWifiName, times(letter, 16));
        send(unit, ParamWifiPassword, times("p", 60));
        EXPECT_EQ(unit.value(ParamWifiName), times(letter, 16)) << outputLength;
        EXPECT_EQ(unit.value(ParamWifiPassword), times("p", 60)) << outputLength;
        EXPECT_TRUE(unit.refusedTexts().empty()) << outputLength;

        // One byte more of either, however it is cut into frames: the unit keeps what it had.
        send(unit, ParamWifiName, times("a", 31) + "\xC3\xA9");
        // 32 two-byte letters are 64 bytes, four over the 60 a password may have.
        send(unit, ParamWifiPassword, times(letter, 32));
        // Far over: the frames after the one that broke the limit add nothing either.
        send(unit, ParamWifiName, times("n", 48));
        EXPECT_EQ(unit.value(ParamWifiName), times(letter, 16)) << outputLength;
        EXPECT_EQ(unit.value(ParamWifiPassword), times("p", 60)) << outputLength;
        // Each refused text is listed once by its code, in the order sent.
        EXPECT_EQ(unit.refusedTexts(),
                  (std::vector<std::uint8_t>{ParamWifiName, ParamWifiPassword, ParamWifiName}))
            << outputLength;

        // The next text is a value of its own again.
        send(unit, ParamWifiPassword, "pw");
        EXPECT_EQ(unit.value(ParamWifiPassword), "pw") << outputLength;
    }
}

// Writes what an operation sends into the unit, frame by frame.
class UnitSink : public ParameterSink {
public:
    // Passes each send to the unit frame by frame and skips pauses, so an operation runs without
    // waiting.
    explicit UnitSink(SimUnit& unit) : m_unit(unit) {}
    void send(std::uint8_t code, std::string_view payload) override { sim::send(m_unit, code, payload); }
    void pause(std::chrono::milliseconds) override {}

private:
    SimUnit& m_unit;
};

TEST(SimUnit, NamesTravelAsTheirBytesBothWays)
{
    SimUnit unit;
    unit.setValue(ParamWifiName, "Caf\xE9"); // set up by an older program
    SettingsRecord record;
    auto readText = [&](std::uint8_t code) {
        const auto answer = request(unit, code);
        const auto report = decodeReport(std::span(answer.at(0).report).subspan(1));
        // Decodes the answer without its report id and splits it into raw bytes and shown text; a
        // failed decode gives empty text.
        return unitText(report ? report->text : std::string());
    };
    auto apply = [&](std::string name) {
        // The same four raw bytes serve as all three addresses.
        const std::string address("\xC0\xA8\x00\x02", 4);
        SettingValues form;
        for (const auto& [code, value] : {std::pair<std::uint8_t, SettingValue>{ParamDeviceMode, 1},
                                          {ParamConnectionType, 1},
                                          {ParamWifiName, std::move(name)},
                                          {ParamWifiPassword, std::string("12345678")},
                                          {ParamMasterAddress, address},
                                          {ParamSlaveAddress, address},
                                          {ParamGatewayAddress, address}})
            form.set(code, value);
        UnitSink sink(unit);
        // Runs the program's apply step on a record, with every send going into the unit.
        return applyWifiSettings(record, form, sink);
    };

    // Read and applied unchanged: still Latin-1.
    const UnitText latin1 = readText(ParamWifiName);
    // The Latin-1 byte 0xE9 is shown as its UTF-8 form.
    EXPECT_EQ(latin1.shown, "Caf\xC3\xA9");
    // With the shown text unchanged, bytesToSend gives back the unit's own bytes; the test
    // requires apply to return false.
    ASSERT_FALSE(apply(bytesToSend(latin1, latin1.shown)));
    EXPECT_EQ(unit.value(ParamWifiName), "Caf\xE9");

    // Typed: UTF-8 on the unit, and the same text read back.
    const std::string typed = "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC";
    ASSERT_FALSE(apply(bytesToSend(latin1, typed)));
    EXPECT_EQ(unit.value(ParamWifiName), typed);
    // Read back, the raw bytes and the shown text are both the typed UTF-8.
    EXPECT_EQ(readText(ParamWifiName), (UnitText{typed, typed}));
    EXPECT_TRUE(unit.refusedTexts().empty());
}

TEST(SimUnit, RestoreDefaultsAndFilterTimerReset)
{
    SimUnit unit;
    send(unit, ParamDeviceMode, one(0));
    send(unit, ParamWifiName, "Office");
    send(unit, ParamHumidityThreshold, one(45));
    unit.setWifiLinkState(1);
    // 2.5 s of unit time adds 2 whole seconds to the filter timer.
    unit.advance(2500ms);
    EXPECT_EQ(unit.filterSeconds(), kFactoryFilterSeconds + 2);

    // Restoring defaults brings back the factory name, mode and threshold.
    send(unit, ParamRestoreDefaults, one(0));
    EXPECT_EQ(unit.byteValue(ParamDeviceMode), 1);
    EXPECT_EQ(unit.value(ParamWifiName), "Lumaflow_0A1B2C");
    EXPECT_EQ(unit.byteValue(ParamHumidityThreshold), 70);
    // Restoring the settings leaves the link and the filter hours alone.
    EXPECT_EQ(unit.byteValue(ParamWifiLinkState), 1);
    EXPECT_EQ(unit.filterSeconds(), kFactoryFilterSeconds + 2);

    send(unit, ParamResetFilterTimer, one(0));
    // The reset zeroes the timer.
    EXPECT_EQ(payloadOf(request(unit, ParamFilterTimer)[0]), (Bytes{0, 0, 0}));
    unit.advance(500ms); // the half second before the reset does not count
    unit.advance(3600s);
    // 0x000E10 is 3600 seconds, so exactly the hour after the reset counts.
    EXPECT_EQ(payloadOf(request(unit, ParamFilterTimer)[0]), (Bytes{0x00, 0x0E, 0x10}));
    unit.advance(std::chrono::hours(24 * 365));
    // A year of unit time pushes the timer to kMaxDuration, where it stops.
    EXPECT_EQ(unit.filterSeconds(), kMaxDuration);
}

TEST(SimUnit, LinksFlipWithTheUnitsTime)
{
    SimUnit unit;
    // With a 3 s period, both link states flip together at each multiple of 3 s.
    unit.setLinkFlipPeriod(3s);
    unit.advance(2s);
    EXPECT_EQ(unit.byteValue(ParamWifiLinkState), 0);
    unit.advance(1s);
    EXPECT_EQ(unit.byteValue(ParamWifiLinkState), 1);
    EXPECT_EQ(unit.byteValue(ParamMasterLinkState), 1);
    unit.advance(6s); // two flips
    EXPECT_EQ(unit.byteValue(ParamWifiLinkState), 1);
}

TEST(SimUnit, ScanAnswersOneLinePerNetworkSpreadOverASecond)
{
    SimUnit unit;
    EXPECT_TRUE(send(unit, ParamAtCommand, "AT+CWLAP\r\n").empty()) << "module not reached yet";

    // Switches the pass-through on; the answer to this write is not checked.
    send(unit, ParamAtPassThrough, one(1));
    // AT+CWQAP gets a single reply.
    EXPECT_EQ(send(unit, ParamAtCommand, "AT+CWQAP\r\n").size(), 1u);
    const auto ok = send(unit, ParamAtCommand, "AT+CWMODE_DEF=1\r\n");
    ASSERT_EQ(ok.size(), 1u);
    // The OK reply comes back under the AT command code, not the pass-through code the scan lines
    // use.
    EXPECT_EQ(ok[0].report[1], ParamAtCommand);
    EXPECT_EQ(payloadOf(ok[0]), bytesOf("OK\r\n"));

    const auto lines = send(unit, ParamAtCommand, "AT+CWLAP\r\n");
    const auto& networks = unit.networks();
    // One line per configured network.
    ASSERT_EQ(lines.size(), networks.size());
    // Lines are spread from 0 to 1000 ms, each strictly later than the one before.
    EXPECT_EQ(lines.front().after, 0ms);
    EXPECT_EQ(lines.back().after, 1000ms);
    std::vector<std::string> names;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].report[1], ParamAtPassThrough);
        EXPECT_EQ(payloadOf(lines[i]), bytesOf(scanLine(networks[i])));
        if (i > 0) {
            EXPECT_GT(lines[i].after, lines[i - 1].after);
        }
        // The network name is taken from the line without its report id, then split into raw bytes
        // and shown text.
        const UnitText name = unitText(extractNetworkName(std::span(lines[i].report).subspan(1)));
        names.push_back(name.bytes);
        shown.push_back(name.shown);
    }
    // Each name comes whole and as the bytes the network uses; a Latin-1 one is shown one
    // character per byte.
    EXPECT_THAT(names, testing::ElementsAre("HomeNet", "Cafe, Guests", "Say \"hi\"", "Quote\",Comma",
                                            "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC", "Caf\xE9", ""));
    EXPECT_EQ(shown[4], "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC");
    EXPECT_EQ(shown[5], "Caf\xC3\xA9");
    // A line is the network's fields in parentheses after +CWLAP:, ending in CR LF.
    EXPECT_EQ(scanLine(networks[0]), "+CWLAP:(3,\"HomeNet\",-48,\"a4:2b:b0:11:22:33\",6)\r\n");

    // With the pass-through off, scans get no answer again.
    send(unit, ParamAtPassThrough, one(0));
    EXPECT_TRUE(send(unit, ParamAtCommand, "AT+CWLAP\r\n").empty());
}

TEST(SimUnit, ScanCommandCutIntoSmallFramesStillRuns)
{
    SimUnit unit;
    // Output length 6 leaves 3 payload bytes, so the 10-byte command arrives in four frames and is
    // joined before it runs.
    ASSERT_TRUE(unit.setReportLengths(6, 65)); // three payload bytes a frame
    send(unit, ParamAtPassThrough, one(1));
    // One network, so one scan line.
    unit.setNetworks({{3, "A", -50, "02:00:00:00:00:0a", 1}});
    EXPECT_EQ(send(unit, ParamAtCommand, "AT+CWLAP\r\n").size(), 1u);
    // A module switched off hears nothing.
    send(unit, ParamWifiModule, one(0));
    EXPECT_TRUE(send(unit, ParamAtCommand, "AT+CWLAP\r\n").empty());
}

TEST(SimUnit, AnswersFitTheInputReportLength)
{
    SimUnit unit;
    // Input length 10 leaves 7 payload bytes an answer, so the 24-byte serial is cut to its first
    // 7.
    ASSERT_TRUE(unit.setReportLengths(65, 10)); // seven payload bytes an answer
    const auto serial = request(unit, ParamSerialNumber);
    ASSERT_EQ(serial[0].report.size(), 10u);
    EXPECT_EQ(serial[0].report[2], 7);
    EXPECT_EQ(payloadOf(serial[0]), bytesOf("CLX-240"));

    // 258 is accepted; 2000 is refused and the earlier length stays.
    ASSERT_TRUE(unit.setReportLengths(65, 258));
    EXPECT_EQ(request(unit, ParamDeviceMode)[0].report.size(), 258u);
    EXPECT_FALSE(unit.setReportLengths(65, 2000));
    EXPECT_EQ(unit.inputReportLength(), 258);
}

TEST(SimUnit, Faults)
{
    {
        SimUnit unit;
        // A silent unit answers nothing.
        unit.faults().silent = true;
        EXPECT_TRUE(request(unit, ParamDeviceMode).empty());
    }
    {
        SimUnit unit;
        // Only the listed codes are answered.
        unit.faults().answerOnly = {ParamDeviceMode, ParamWifiLinkState};
        EXPECT_EQ(request(unit, ParamDeviceMode).size(), 1u);
        EXPECT_TRUE(request(unit, ParamConnectionType).empty());
        EXPECT_EQ(request(unit, ParamWifiLinkState).size(), 1u);
    }
    {
        SimUnit unit;
        // With dropEvery 3, the third and sixth requests get no answer.
        unit.faults().dropEvery = 3;
        std::vector<std::size_t> counts;
        for (int i = 0; i < 6; ++i)
            counts.push_back(request(unit, ParamDeviceMode).size());
        EXPECT_THAT(counts, testing::ElementsAre(1, 1, 0, 1, 1, 0));
    }
    {
        SimUnit unit;
        unit.faults().delay = 250ms;
        // The delay shows as the answer's after; truncating to 4 keeps id, code, length byte 4 and
        // the first address byte, 192.
        unit.faults().truncateTo = 4;
        const auto answers = request(unit, ParamSlaveAddress);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].after, 250ms);
        EXPECT_EQ(answers[0].report, (Bytes{1, ParamSlaveAddress, 4, 192}));
    }
    {
        SimUnit unit;
        // floodReports gives reports marked as flood, each 65 bytes long.
        const auto flood = unit.floodReports(9);
        ASSERT_EQ(flood.size(), 9u);
        EXPECT_TRUE(std::ranges::all_of(flood, [](const Answer& a) { return a.flood; }));
        EXPECT_TRUE(std::ranges::all_of(flood, [](const Answer& a) { return a.report.size() == 65; }));
    }
}

TEST(SimUnit, MakeUnitsFromAList)
{
    std::string error;
    // Names are trimmed and matched regardless of case; each unit gets its own serial number.
    auto units = makeUnits(" Calyx , duo,calyx", error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0]->productName(), "Calyx");
    EXPECT_EQ(units[1]->productName(), "Calyx DUO");
    EXPECT_EQ(units[1]->model(), Model::CalyxDuo);
    EXPECT_NE(units[0]->value(ParamSerialNumber), units[2]->value(ParamSerialNumber));
    // Vendor 0x0483 and product 0x5750 are the 1155:22352 the controller test lists in decimal.
    EXPECT_EQ(units[0]->vendorId(), 0x0483);
    EXPECT_EQ(units[0]->productId(), 0x5750);

    // An empty list makes no units and is no error.
    EXPECT_TRUE(makeUnits("", error).empty());
    EXPECT_TRUE(error.empty());
    // An unknown name, a trailing empty entry and a name with an inner space each fail the whole
    // list and fill error.
    for (const char* bad : {"calyx,fan", "calyx,", "calyx duo"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(makeUnits(bad, error).empty());
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimUnit, TraceLineFormat)
{
    // The unit number, then each byte as two lowercase hex digits, separated by spaces.
    EXPECT_EQ(traceLine(2, Bytes{0x01, 0x10, 0x01, 0x05, 0x00, 0xab, 0xFF}), "2 01 10 01 05 00 ab ff");
    // With no bytes the line is the unit number alone.
    EXPECT_EQ(traceLine(12, Bytes{}), "12");
}

} // namespace
} // namespace kavlo::sim
