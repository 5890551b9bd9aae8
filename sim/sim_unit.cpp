/*
 * Models one device behind HID framing. receive splits an output report into a code, a declared
 * length and a payload, and applyWrite then does one of three things: stores the payload in the
 * per-code value map, answers a read request, or gathers an AT command line. Every answer passes
 * through emitReport, which applies the unit's faults before buildReport frames it. Answers go
 * back to the caller as a list with delays; the unit sends nothing itself. advance moves the
 * filter counter and the link flips by time the caller supplies, and free helpers build unit lists
 * from text and format trace lines.
 */
#include "sim/sim_unit.h"

#include "core/device/param_codes.h"
#include "core/settings/setting_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kavlo::sim {
namespace {

using namespace std::chrono_literals;

// Output and input frames share this layout: byte 0 the report ID, byte 1 the code, byte 2 the
// payload length, then the payload.
constexpr std::size_t kFrameHeader = 3; // report ID, code, length

// Codes the unit reports on request beyond those of the read chain.
constexpr std::uint8_t kStatusCodes[] = {ParamSerialNumber, ParamWifiLinkState, ParamFilterTimer,
                                         ParamMasterLinkState};
// floodReports cycles through these in this order, carrying the position over between calls.
constexpr std::uint8_t kFloodCodes[] = {ParamWifiLinkState, ParamMasterLinkState, ParamFilterTimer,
                                        ParamSerialNumber};

// Only codes in kReadChain accept stored writes in applyWrite; all other codes are dropped there.
bool inReadChain(std::uint8_t code)
{
    return std::ranges::find(kReadChain, code) != std::ranges::end(kReadChain);
}

// answerRead answers only these codes and stays silent for any other.
bool isRequestable(std::uint8_t code)
{
    return inReadChain(code) || std::ranges::find(kStatusCodes, code) != std::ranges::end(kStatusCodes);
}

// Holds the raw byte, not its decimal digits: byteText(11) is one byte of value 11, and
// byteText('3') is the character itself.
std::string byteText(std::uint8_t v)
{
    return std::string(1, static_cast<char>(v));
}

std::string addressBytes(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// Three bytes, most significant first; bits above 24 are lost. For example, 123456 becomes 0x01
// 0xE2 0x40.
std::string durationBytes(std::uint32_t seconds)
{
    return {static_cast<char>((seconds >> 16) & 0xFF), static_cast<char>((seconds >> 8) & 0xFF),
            static_cast<char>(seconds & 0xFF)};
}

// The width a written value of this kind must have; 0 for texts, which take any length.
std::size_t valueWidth(PayloadKind kind)
{
    switch (kind) {
    case PayloadKind::Byte:
    case PayloadKind::Character: return 1;
    case PayloadKind::Address: return 4;
    case PayloadKind::Duration: return 3;
    case PayloadKind::Text:
    case PayloadKind::SerialText: return 0;
    }
    return 0;
}

// Masked to 24 bits, then written as exactly six zero-padded upper-case digits; the buffer fits
// those six and the terminator.
std::string hex6(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", v & 0xFFFFFFu);
    return buf;
}

// The zero-padded 15-digit index makes each unit's serial 24 characters, matching
// kSerialNumberLength.
std::string serialFor(Model model, unsigned index)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-2403-%015u", model == Model::CalyxDuo ? "DUO" : "CLX", index);
    return buf;
}

// Used both by the constructor and by restoreDefaults, so a reset gives back exactly these
// entries. Because the network name depends on index, units stay distinct after a reset too.
std::map<std::uint8_t, std::string> factoryValues(unsigned index)
{
    return {
        {ParamDeviceMode, byteText(1)},
        {ParamConnectionType, byteText(2)},
        {ParamWifiName, "Lumaflow_" + hex6(0x0A1B2Bu + index)},
        {ParamWifiPassword, "12345678"},
        {ParamSlaveNumber, byteText(0)},
        {ParamSlaveIpMode, byteText(1)},
        {ParamSlaveAddress, addressBytes(192, 168, 4, 2)},
        {ParamMasterAddress, addressBytes(192, 168, 4, 1)},
        {ParamGatewayAddress, addressBytes(192, 168, 4, 1)},
        {ParamWifiChannel, byteText(11)},
        {ParamWifiSecurity, byteText('3')},
        {ParamAllowOff, byteText(1)},
        {ParamFanDirection, byteText(0)},
        {ParamHumiditySensor, byteText(1)},
        {ParamRelaySensor, byteText(1)},
        {ParamVoltageSensor, byteText(1)},
        {ParamHumidityThreshold, byteText(70)},
        {ParamVoltageThreshold, byteText(50)},
        {ParamTurnOffTimer, durationBytes(0)},
        {ParamNightTimer, durationBytes(0)},
        {ParamPartyTimer, durationBytes(0)},
        {ParamHumidityScenario, byteText(1)},
    };
}

} // namespace

// The scan answers list these networks in this order.
std::vector<Network> defaultNetworks()
{
    return {
        {3, "HomeNet", -48, "a4:2b:b0:11:22:33", 6},
        {4, "Cafe, Guests", -67, "18:d6:c7:0a:0b:0c", 1},
        {3, "Say \"hi\"", -71, "00:1e:58:aa:bb:cc", 11},
        {2, "Quote\",Comma", -75, "c8:3a:35:01:02:03", 3},
        {3, "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC", -80, "f4:f2:6d:de:ad:01", 9}, // UTF-8
        {0, "Caf\xE9", -83, "90:9a:4a:12:34:56", 13},                             // Latin-1
        {0, "", -90, "02:00:00:00:00:01", 11},                                     // hidden network
    };
}

// Inserts the name raw with no escaping, so quotes and commas in a name appear inside the quoted
// field exactly as they are.
std::string scanLine(const Network& n)
{
    return "+CWLAP:(" + std::to_string(n.security) + ",\"" + n.name + "\"," + std::to_string(n.rssi)
           + ",\"" + n.mac + "\"," + std::to_string(n.channel) + ")\r\n";
}

SimUnit::SimUnit(Model model, unsigned index)
    : m_model(model)
    , m_index(index)
    , m_productName(model == Model::CalyxDuo ? "Calyx DUO" : "Calyx")
    , m_values(factoryValues(index))
    , m_networks(defaultNetworks())
{
    // These three are set outside factoryValues, so restoreDefaults leaves the serial number and
    // both link states as they were.
    m_values[ParamSerialNumber] = serialFor(model, index);
    m_values[ParamWifiLinkState] = byteText(0);
    m_values[ParamMasterLinkState] = byteText(0);
}

void SimUnit::setIds(std::uint16_t vendorId, std::uint16_t productId)
{
    m_vendorId = vendorId;
    m_productId = productId;
}

// Both lengths are checked before either is assigned, so a refused pair changes neither.
bool SimUnit::setReportLengths(int outputLength, int inputLength)
{
    if (outputLength < 0 || outputLength > 1024 || inputLength < 0 || inputLength > 1024)
        return false;
    m_outputLength = outputLength;
    m_inputLength = inputLength;
    return true;
}

// Every report is recorded, even one too short to parse. A short report also breaks any text
// continuation.
std::vector<Answer> SimUnit::receive(std::span<const std::uint8_t> report)
{
    m_received.emplace_back(report.begin(), report.end());
    std::vector<Answer> answers;
    if (report.size() < kFrameHeader) {
        m_lastTextCode = 0;
        return answers;
    }
    // The declared length is capped at the room the frame has. For example, a 65-byte report
    // leaves 62 payload bytes, so a length byte of 200 reads 62.
    const std::uint8_t code = report[1];
    const std::size_t capacity = report.size() - kFrameHeader;
    const std::size_t n = std::min<std::size_t>(report[2], capacity);
    const std::string_view piece(reinterpret_cast<const char*>(report.data()) + kFrameHeader, n);
    // A piece that fills the frame is full. For example, 62 bytes in a 65-byte report mark the
    // text as possibly continuing in the next frame.
    applyWrite(code, piece, n == capacity, answers);
    return answers;
}

void SimUnit::applyWrite(std::uint8_t code, std::string_view piece, bool fullPiece,
                         std::vector<Answer>& answers)
{
    // A long text comes as full pieces of one code; the piece that follows a full one of the
    // same code continues it.
    const bool continues = code == m_lastTextCode;
    // continues was taken above, so resetting here means only the frame right after a full text
    // piece of the same code continues it.
    m_lastTextCode = 0;
    // Any other code breaks an unfinished AT line, so its start is not joined with later pieces.
    if (code != ParamAtCommand)
        m_atLine.clear();

    switch (code) {
    case ParamReadRequest:
        if (!piece.empty())
            answerRead(static_cast<std::uint8_t>(piece[0]), answers);
        return;
    case ParamAtCommand:
        // The module reads a command up to its CR LF, however it was cut into frames.
        m_atLine.append(piece);
        if (m_atLine.size() >= 2 && m_atLine.ends_with("\r\n")) {
            const std::string line = std::move(m_atLine);
            m_atLine.clear();
            runAtCommand(line, answers);
        } else if (m_atLine.size() > 1024) {
            m_atLine.clear();
        }
        return;
    case ParamAtPassThrough:
        if (piece.size() == 1)
            m_passThrough = piece[0] != 0;
        return;
    case ParamWifiModule:
        if (piece.size() == 1)
            m_wifiModuleOn = piece[0] != 0;
        return;
    case ParamWriteMode:
        if (piece.size() == 1)
            m_writeMode = static_cast<std::uint8_t>(piece[0]);
        return;
    case ParamRestoreDefaults:
        restoreDefaults();
        return;
    case ParamResetFilterTimer:
        if (m_faults.keepsFilterCount)
            return;
        m_filterSeconds = 0;
        m_clockRest = 0ms;
        return;
    default: break;
    }

    if (!inReadChain(code))
        return; // read-only or unknown: the unit keeps what it has
    const ParamInfo* info = findParam(code);
    // A new text first saves the old one in m_textBefore, so it can be put back if the new text
    // grows too long.
    if (info->kind == PayloadKind::Text) {
        std::string& text = m_values[code];
        if (!continues) {
            m_textBefore = std::move(text);
            text.clear();
            m_textRefused = false;
        }
        if (!m_textRefused) {
            text.append(piece);
            // Once the text is over the limit, the old value comes back and the rest of this text
            // is ignored. Later full pieces still chain, so they cannot start a new text.
            if (static_cast<int>(text.size()) > settingOf(code)->text.maxBytes) {
                text = m_textBefore;
                m_textRefused = true;
                m_refusedTexts.push_back(code);
            }
        }
        if (fullPiece)
            m_lastTextCode = code;
        return;
    }
    // A fixed-width value whose payload is the wrong size is ignored, and the stored value stays
    // as it was.
    if (piece.size() == valueWidth(info->kind))
        m_values[code] = std::string(piece);
}

void SimUnit::answerRead(std::uint8_t code, std::vector<Answer>& answers)
{
    if (!isRequestable(code))
        return;
    emitReport(answers, code, currentPayload(code), 0ms);
}

void SimUnit::runAtCommand(const std::string& line, std::vector<Answer>& answers)
{
    // AT commands get no answer at all unless pass-through and the Wi-Fi module are both on.
    if (!m_passThrough || !m_wifiModuleOn)
        return;
    // Only the scan command lists networks; any other complete line answers OK.
    if (line != "AT+CWLAP\r\n") {
        emitReport(answers, ParamAtCommand, "OK\r\n", 0ms);
        return;
    }
    // Lines are spread evenly over the scan, the first at once.
    const std::size_t count = m_networks.size();
    // The delay is spread times i over count minus one, with integer division. For example, 7
    // networks and a 1000 ms spread give 0, 166, 333, 500, 666, 833 and 1000 ms. One network comes
    // at 0 ms, and an empty list sends nothing, not even OK.
    for (std::size_t i = 0; i < count; ++i) {
        const auto after = count > 1 ? m_scanSpread * static_cast<std::int64_t>(i)
                                           / static_cast<std::int64_t>(count - 1)
                                     : m_scanSpread * 0;
        emitReport(answers, ParamAtPassThrough, scanLine(m_networks[i]),
             std::chrono::duration_cast<std::chrono::milliseconds>(after));
    }
}

std::string SimUnit::currentPayload(std::uint8_t code) const
{
    if (code == ParamFilterTimer)
        return durationBytes(m_filterSeconds);
    return value(code);
}

std::vector<std::uint8_t> SimUnit::buildReport(std::uint8_t code, std::string_view payload) const
{
    // The report always has the declared input length, zero-padded. A length of 0 gives an empty
    // report.
    const auto length = static_cast<std::size_t>(m_inputLength);
    std::vector<std::uint8_t> report(length, 0);
    const std::size_t capacity = length > kFrameHeader ? length - kFrameHeader : 0;
    // The payload is cut to the frame's room and to 255, which is the most the length byte can
    // hold.
    const std::size_t n = std::min({payload.size(), capacity, std::size_t{255}});
    if (length > 0)
        report[0] = kInputReportId;
    if (length > 1)
        report[1] = code;
    if (length > 2)
        report[2] = static_cast<std::uint8_t>(n);
    // For lengths under 3, capacity is 0, so nothing is copied and the start offset stays inside
    // the report.
    std::copy_n(payload.begin(), n, report.begin() + static_cast<std::ptrdiff_t>(std::min(length, kFrameHeader)));
    return report;
}

void SimUnit::emitReport(std::vector<Answer>& answers, std::uint8_t code, std::string_view payload,
                   std::chrono::milliseconds after)
{
    // The order of checks matters: silent and answerOnly come first, so only answers that pass
    // them count towards dropEvery.
    if (m_faults.silent)
        return;
    if (!m_faults.answerOnly.empty() && !m_faults.answerOnly.contains(code))
        return;
    ++m_answerCount;
    // With dropEvery 3, the third, sixth, ninth and so on of the counted answers are dropped.
    if (m_faults.dropEvery > 0 && m_answerCount % m_faults.dropEvery == 0)
        return;
    // The fault delay is added to the answer's own delay. Truncation comes after framing, so it
    // can cut off the header too.
    Answer answer{buildReport(code, payload), after + m_faults.delay, false};
    if (m_faults.truncateTo > 0 && answer.report.size() > static_cast<std::size_t>(m_faults.truncateTo))
        answer.report.resize(static_cast<std::size_t>(m_faults.truncateTo));
    answers.push_back(std::move(answer));
}

std::vector<Answer> SimUnit::floodReports(std::size_t count)
{
    std::vector<Answer> answers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t code = kFloodCodes[m_floodNext++ % std::size(kFloodCodes)];
        emitReport(answers, code, currentPayload(code), 0ms);
    }
    // Answers are marked only after emitReport, which may drop some, so fewer than count can come
    // back.
    for (auto& answer : answers)
        answer.flood = true;
    return answers;
}

void SimUnit::advance(std::chrono::milliseconds elapsed)
{
    if (elapsed <= 0ms)
        return;
    // Time under a second is carried over. For example, 700 ms and then 700 ms count 1 second, and
    // 400 ms remain.
    m_clockRest += elapsed;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(m_clockRest);
    m_clockRest -= whole;
    // The unit's counter has 24 bits; it stops at its top rather than wrap to zero.
    const auto grown = static_cast<std::uint64_t>(m_filterSeconds) + static_cast<std::uint64_t>(whole.count());
    // The sum is taken in 64 bits so it cannot wrap before being capped at kMaxDuration.
    m_filterSeconds = static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, kMaxDuration));

    if (m_flipPeriod <= 0ms)
        return;
    m_sinceFlip += elapsed;
    // Only an odd number of whole periods toggles the links. For example, a period of 1000 ms and
    // 2500 ms elapsed gives 2 flips, no change, and 500 ms carried over.
    const auto flips = m_sinceFlip / m_flipPeriod;
    m_sinceFlip %= m_flipPeriod;
    // Each link is toggled from its own current value, so links set apart from each other stay
    // apart.
    if (flips % 2 == 1) {
        setWifiLinkState(byteValue(ParamWifiLinkState) == 0 ? 1 : 0);
        setMasterLinkState(byteValue(ParamMasterLinkState) == 0 ? 1 : 0);
    }
}

std::vector<std::uint8_t> SimUnit::receivedCodes() const
{
    std::vector<std::uint8_t> codes;
    codes.reserve(m_received.size());
    for (const auto& r : m_received)
        codes.push_back(r.size() > 1 ? r[1] : 0);
    return codes;
}

std::string SimUnit::value(std::uint8_t code) const
{
    if (code == ParamFilterTimer)
        return durationBytes(m_filterSeconds);
    // A code with no entry gives an empty string, which byteValue reads as 0 and address and
    // seconds read as zeros.
    const auto it = m_values.find(code);
    return it == m_values.end() ? std::string{} : it->second;
}

std::uint8_t SimUnit::byteValue(std::uint8_t code) const
{
    const std::string v = value(code);
    return v.empty() ? 0 : static_cast<std::uint8_t>(v[0]);
}

std::array<std::uint8_t, 4> SimUnit::address(std::uint8_t code) const
{
    const std::string v = value(code);
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < octets.size() && i < v.size(); ++i)
        octets[i] = static_cast<std::uint8_t>(v[i]);
    return octets;
}

std::uint32_t SimUnit::seconds(std::uint8_t code) const
{
    const std::string v = value(code);
    std::uint32_t s = 0;
    // This reads up to three bytes, most significant first. A shorter value gives a smaller
    // number, and extra bytes are ignored.
    for (std::size_t i = 0; i < 3 && i < v.size(); ++i)
        s = (s << 8) | static_cast<std::uint8_t>(v[i]);
    return s;
}

void SimUnit::setValue(std::uint8_t code, std::string_view payload)
{
    // At most three bytes are used, so the counter can never exceed kMaxDuration. Unlike
    // setFilterSeconds, this keeps the carried time under a second.
    if (code == ParamFilterTimer) {
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < 3 && i < payload.size(); ++i)
            s = (s << 8) | static_cast<std::uint8_t>(payload[i]);
        m_filterSeconds = s;
        return;
    }
    m_values[code] = std::string(payload);
}

void SimUnit::restoreDefaults()
{
    // Only the factory entries are overwritten. The serial number, the link states, the filter
    // counter and any other stored codes are kept.
    for (auto& [code, v] : factoryValues(m_index))
        m_values[code] = std::move(v);
}

void SimUnit::setFilterSeconds(std::uint32_t seconds)
{
    // Clamped to 24 bits, and the carried time under a second is cleared, so the next second
    // counts from this moment.
    m_filterSeconds = std::min(seconds, kMaxDuration);
    m_clockRest = 0ms;
}

void SimUnit::setWifiLinkState(std::uint8_t state)
{
    m_values[ParamWifiLinkState] = byteText(state);
}

void SimUnit::setMasterLinkState(std::uint8_t state)
{
    m_values[ParamMasterLinkState] = byteText(state);
}

bool SimUnit::take(const void* program)
{
    // The program that holds the unit may take it again. A different program is refused until the
    // holder calls giveBack.
    if (m_heldBy && m_heldBy != program)
        return false;
    m_heldBy = program;
    return true;
}

void SimUnit::giveBack(const void* program)
{
    // A giveBack from a program that does not hold the unit changes nothing.
    if (m_heldBy == program)
        m_heldBy = nullptr;
}

std::vector<std::unique_ptr<SimUnit>> makeUnits(std::string_view list, std::string& error)
{
    std::vector<std::unique_ptr<SimUnit>> units;
    error.clear();
    constexpr std::string_view kBlanks = " \t\r\n";
    // Only a list of nothing but blanks gives no units. An empty entry elsewhere, as in "calyx,",
    // counts as an unknown name.
    if (list.find_first_not_of(kBlanks) == std::string_view::npos)
        return units;
    std::size_t start = 0;
    // After the last entry, comma equals size and start becomes size plus one, which ends the
    // loop.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view raw = list.substr(start, comma - start);
        const std::size_t first = raw.find_first_not_of(kBlanks);
        std::string name(first == std::string_view::npos
                             ? std::string_view{}
                             : raw.substr(first, raw.find_last_not_of(kBlanks) - first + 1));
        std::ranges::transform(name, name.begin(),
                               [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        // Indexes follow the list position starting at 1, so the units in one list get distinct
        // serial numbers and network names.
        const auto index = static_cast<unsigned>(units.size() + 1);
        if (name == "calyx") {
            units.push_back(std::make_unique<SimUnit>(Model::Calyx, index));
        } else if (name == "duo") {
            units.push_back(std::make_unique<SimUnit>(Model::CalyxDuo, index));
        } else {
            // The error quotes the entry as written, blanks and case kept, and the units already
            // made are dropped.
            error = "unknown unit \"" + std::string(raw)
                    + "\" (use calyx or duo)";
            units.clear();
            return units;
        }
        start = comma + 1;
    }
    return units;
}

std::string traceLine(int unitNumber, std::span<const std::uint8_t> report)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = std::to_string(unitNumber);
    line.reserve(line.size() + report.size() * 3);
    // Each byte gets a blank and then two lower-case digits. For example, unit 2 with the bytes
    // 0x01 and 0xAB gives "2 01 ab".
    for (const std::uint8_t b : report) {
        line += ' ';
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
    }
    return line;
}

} // namespace kavlo::sim
