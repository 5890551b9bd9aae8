#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::sim {

inline constexpr std::uint16_t kUnitVendorId = 0x0483;
inline constexpr std::uint16_t kUnitProductId = 0x5750;
inline constexpr int kDefaultReportLength = 65;
inline constexpr std::uint8_t kInputReportId = 1;
inline constexpr int kSerialNumberLength = 24;
inline constexpr std::uint32_t kMaxDuration = 0xFFFFFF;
inline constexpr std::uint32_t kFactoryFilterSeconds = 123456; // 1 day 10:17:36

enum class Model : std::uint8_t { Calyx, CalyxDuo };

// One access point as the unit's Wi-Fi module lists it in a scan.
struct Network {
    int security = 3;  // the module's encryption number: 0 open, 2 WPA_PSK, 3 WPA2_PSK, 4 both
    std::string name;  // raw bytes, as the module prints them
    int rssi = -60;
    std::string mac;
    int channel = 1;
};

// The scan list a new unit starts with: ordinary names and awkward ones (a comma, a double
// quote, a quote-comma pair, UTF-8 and Latin-1 bytes, an empty name).
std::vector<Network> defaultNetworks();

// "+CWLAP:(3,"name",-60,"aa:bb:cc:dd:ee:ff",6)" and CR LF, as the module prints a scan line.
std::string scanLine(const Network& network);

// A HID device on the simulated bus that is not a unit, to test that it is left alone.
struct ForeignDevice {
    std::uint16_t vendorId = 0x046d;
    std::uint16_t productId = 0xc52b;
    std::string productName = "USB Receiver";
    int outputReportLength = 65;
    int inputReportLength = 65;
};

// One input report the unit sends, report-ID byte first, and when it is ready, counted from
// the moment the unit received the output report that caused it.
struct Answer {
    std::vector<std::uint8_t> report;
    std::chrono::milliseconds after{0};
    bool flood = false; // sent back to back, without waiting for the bus
};

// Ways a unit can misbehave; all off by default.
struct Faults {
    bool silent = false;                 // never answers anything
    std::set<std::uint8_t> answerOnly;   // when not empty, answers only these codes
    unsigned dropEvery = 0;              // drops every Nth answer it would send (0: none)
    std::chrono::milliseconds delay{0};  // added to every answer
    int truncateTo = 0;                  // cuts every answer to this many bytes (0: whole)
    bool refuseWrites = false;           // every write fails before it reaches the unit, as on a stalled endpoint
    bool keepsFilterCount = false;       // takes the filter reset and goes on counting
    // Until then the unit takes no report: a write waits for it, as a USB write does.
    std::chrono::steady_clock::time_point stalledUntil{};
};

// How long a write to a USB HID device waits for the device to take the report before it fails.
inline constexpr std::chrono::milliseconds kUsbWriteTimeout{5000};

// A virtual ventilation unit: the parameters it keeps, how it applies writes and commands and
// how it answers. It knows nothing of the HID layer; a controller hands it output reports and
// delivers the answers it returns.
class SimUnit {
public:
    // index makes the serial number and the factory network name of each unit distinct (1, 2, ...).
    explicit SimUnit(Model model = Model::Calyx, unsigned index = 1);

    Model model() const { return m_model; }
    std::uint16_t vendorId() const { return m_vendorId; }
    std::uint16_t productId() const { return m_productId; }
    const std::string& productName() const { return m_productName; }
    int outputReportLength() const { return m_outputLength; }
    int inputReportLength() const { return m_inputLength; }

    // For tests of recognition: another product string ("calyx", "Calyx X", "") or IDs.
    void setProductName(std::string name) { m_productName = std::move(name); }
    void setIds(std::uint16_t vendorId, std::uint16_t productId);
    // Report lengths as the descriptor declares them, report-ID byte included. The frame layout
    // serves 4 to 258; lengths outside it (0 to 1024) are accepted to test how they are refused.
    // False, and nothing changes, beyond that.
    bool setReportLengths(int outputLength, int inputLength);

    // Applies one output report and returns the reports the unit sends because of it.
    std::vector<Answer> receive(std::span<const std::uint8_t> report);
    // count unsolicited answers of the codes it can report, sent as fast as the bus takes them.
    std::vector<Answer> floodReports(std::size_t count);
    // Moves the unit's own time on: the filter timer counts whole seconds, the links may flip.
    void advance(std::chrono::milliseconds elapsed);

    // Every output report received, as bytes, in order.
    const std::vector<std::vector<std::uint8_t>>& received() const { return m_received; }
    // The code byte of each received report (0 for a report too short to carry one).
    std::vector<std::uint8_t> receivedCodes() const;
    void clearReceived() { m_received.clear(); }

    // The stored payload of a code that holds a value, as the unit would send it; empty otherwise.
    std::string value(std::uint8_t code) const;
    std::uint8_t byteValue(std::uint8_t code) const;
    std::array<std::uint8_t, 4> address(std::uint8_t code) const;
    std::uint32_t seconds(std::uint8_t code) const;
    // Codes of the name and password writes the unit refused, in order: like a module that keeps
    // at most 32 bytes of network name and 63 of passphrase, it keeps the value it had.
    const std::vector<std::uint8_t>& refusedTexts() const { return m_refusedTexts; }
    // Stores a payload directly, as if the unit had it from its own keypad or firmware.
    void setValue(std::uint8_t code, std::string_view payload);
    void restoreDefaults();

    std::uint32_t filterSeconds() const { return m_filterSeconds; }
    void setFilterSeconds(std::uint32_t seconds);
    void setWifiLinkState(std::uint8_t state);
    void setMasterLinkState(std::uint8_t state);
    // Both links flip between 0 and 1 every period of the unit's time (0: they stay).
    void setLinkFlipPeriod(std::chrono::milliseconds period) { m_flipPeriod = period; }

    bool passThrough() const { return m_passThrough; }
    bool wifiModuleOn() const { return m_wifiModuleOn; }
    // The last write-mode byte received; -1 before any.
    int writeMode() const { return m_writeMode; }
    void setNetworks(std::vector<Network> networks) { m_networks = std::move(networks); }
    const std::vector<Network>& networks() const { return m_networks; }
    // How long the module takes from the first scan line to the last.
    void setScanSpread(std::chrono::milliseconds spread) { m_scanSpread = spread; }

    Faults& faults() { return m_faults; }
    const Faults& faults() const { return m_faults; }

    // The one program that drives the unit, as the lock on a real unit's node tells: the first
    // write of a program takes the unit when it is free. False when another program has it.
    bool take(const void* program);
    // Frees the unit if this program has it.
    void giveBack(const void* program);

private:
    void applyWrite(std::uint8_t code, std::string_view piece, bool fullPiece,
                    std::vector<Answer>& answers);
    void answerRead(std::uint8_t code, std::vector<Answer>& answers);
    void runAtCommand(const std::string& line, std::vector<Answer>& answers);
    std::vector<std::uint8_t> buildReport(std::uint8_t code, std::string_view payload) const;
    void emitReport(std::vector<Answer>& answers, std::uint8_t code, std::string_view payload,
              std::chrono::milliseconds after);
    std::string currentPayload(std::uint8_t code) const;

    Model m_model;
    unsigned m_index;
    std::uint16_t m_vendorId = kUnitVendorId;
    std::uint16_t m_productId = kUnitProductId;
    std::string m_productName;
    int m_outputLength = kDefaultReportLength;
    int m_inputLength = kDefaultReportLength;

    std::map<std::uint8_t, std::string> m_values;
    std::uint32_t m_filterSeconds = kFactoryFilterSeconds;
    std::chrono::milliseconds m_clockRest{0};
    std::chrono::milliseconds m_flipPeriod{0};
    std::chrono::milliseconds m_sinceFlip{0};

    bool m_passThrough = false;
    bool m_wifiModuleOn = true;
    int m_writeMode = -1;
    std::string m_atLine;         // an AT command line still waiting for its CR LF
    std::uint8_t m_lastTextCode = 0; // text code of the previous frame when it was a full piece
    std::string m_textBefore;        // what the text being received replaces
    bool m_textRefused = false;      // the text being received has outgrown its limit
    std::vector<std::uint8_t> m_refusedTexts;
    std::vector<Network> m_networks;
    std::chrono::milliseconds m_scanSpread{1000};

    Faults m_faults;
    const void* m_heldBy = nullptr;
    unsigned m_answerCount = 0;
    std::size_t m_floodNext = 0;
    std::vector<std::vector<std::uint8_t>> m_received;
};

// Units from a list such as "calyx,duo" (case and blanks around names ignored): "calyx" is the
// single-fan model, "duo" the two-fan one; an empty list gives none. On an unknown name, error
// says which and the result is empty.
std::vector<std::unique_ptr<SimUnit>> makeUnits(std::string_view list, std::string& error);

// One line of the traffic trace, without its line end: the unit number, a blank, then every
// byte as two lower-case hex digits, separated by single blanks.
std::string traceLine(int unitNumber, std::span<const std::uint8_t> report);

} // namespace kavlo::sim
