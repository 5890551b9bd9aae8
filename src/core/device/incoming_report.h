#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavlo {

// One input report of a known code, with its value taken from the payload positions the code
// reads. Only the member that the code's payload kind uses is meaningful.
struct IncomingReport {
    std::uint8_t code = 0;
    std::uint8_t byteValue = 0;  // byte and character codes
    std::string address;         // address codes: four octets
    std::uint32_t seconds = 0;   // duration codes
    std::string text;            // text codes: the bytes as sent, cut at the first zero byte
};

// Decodes data (the report after its ID byte). Unknown codes give nothing; so does a report too
// short for every byte its code reads: it is treated as if it never arrived.
std::optional<IncomingReport> decodeReport(std::span<const std::uint8_t> data);

// The read request that follows this answer in the read chain, if any.
std::optional<std::uint8_t> nextChainRequest(std::uint8_t code);

// Dotted decimal text of four octets ("192.168.4.1"); empty unless exactly four.
std::string addressText(std::string_view octets);

// "HH:mm" of a duration: hours modulo 24, seconds and whole days dropped.
std::string timeText(std::uint32_t seconds);

// The bytes of the network name in one line of the Wi-Fi module's scan output,
// `+CWLAP:(<ecn>,"<name>",<rssi>,"<mac>",<channel>...)`: from after the first `,"` to the last
// `",` that the signal strength, the quoted MAC address and the channel follow, so a name that
// holds a quote-comma pair stays whole. A line without those fields ends the name at the first
// `",`. data is the report after its ID byte (code, length, payload); the payload runs to the end
// of the report, zero fill included.
std::string extractNetworkName(std::span<const std::uint8_t> data);

// One access point of a scan as the module lists it: the name's bytes (as extractNetworkName
// gives them) and, where the line carries them, the module's security number (0 open, 1 WEP,
// 2 WPA_PSK, 3 WPA2_PSK, 4 WPA_WPA2_PSK, ...), the signal strength in dBm and the channel.
struct ScannedNetwork {
    std::string name;
    std::optional<int> security;
    std::optional<int> signalStrength;
    std::optional<int> channel;
};
ScannedNetwork scannedNetwork(std::span<const std::uint8_t> data);

} // namespace kavlo
