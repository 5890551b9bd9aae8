#include "core/device/incoming_report.h"

#include "core/device/param_codes.h"

#include <algorithm>

namespace kavlo {
namespace {

std::string bytesUpToZero(std::span<const std::uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// Skips a run of decimal digits, at least one; false when there is none.
bool skipDigits(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    text.remove_prefix(n);
    return n > 0;
}

bool skipLiteral(std::string_view& text, std::string_view literal)
{
    if (!text.starts_with(literal))
        return false;
    text.remove_prefix(literal.size());
    return true;
}

// Six two-digit hexadecimal groups separated by colons.
bool skipMacAddress(std::string_view& text)
{
    constexpr std::string_view kShape = "xx:xx:xx:xx:xx:xx";
    if (text.size() < kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (kShape[i] == ':' ? c != ':' : !hex)
            return false;
    }
    text.remove_prefix(kShape.size());
    return true;
}

// What follows the name's closing quote and comma in a scan line: the signal strength, the
// quoted MAC address and the channel, maybe with further fields after it.
bool scanTailFollows(std::string_view rest)
{
    skipLiteral(rest, "-");
    return skipDigits(rest) && skipLiteral(rest, ",\"") && skipMacAddress(rest) && skipLiteral(rest, "\",")
           && skipDigits(rest);
}

} // namespace

std::optional<IncomingReport> decodeReport(std::span<const std::uint8_t> data)
{
    if (data.empty())
        return std::nullopt;
    const ParamInfo* info = findParam(data[0]);
    if (!info)
        return std::nullopt;

    IncomingReport report;
    report.code = data[0];
    const auto payload = data.size() > 2 ? data.subspan(2) : std::span<const std::uint8_t>{};
    switch (info->kind) {
    case PayloadKind::Byte:
    case PayloadKind::Character:
        if (payload.empty())
            return std::nullopt;
        report.byteValue = payload[0];
        break;
    case PayloadKind::Address:
        if (payload.size() < 4)
            return std::nullopt;
        report.address.assign(payload.begin(), payload.begin() + 4);
        break;
    case PayloadKind::Duration:
        if (payload.size() < 3)
            return std::nullopt;
        report.seconds = (std::uint32_t{payload[0]} << 16) | (std::uint32_t{payload[1]} << 8) | payload[2];
        break;
    case PayloadKind::Text:
        // Texts run to the end of the report, whatever the length byte says.
        report.text = bytesUpToZero(payload);
        break;
    case PayloadKind::SerialText: {
        if (data.size() < 2 || payload.size() < data[1])
            return std::nullopt;
        report.text = bytesUpToZero(payload.first(data[1]));
        break;
    }
    }
    return report;
}

std::optional<std::uint8_t> nextChainRequest(std::uint8_t code)
{
    const auto* at = std::ranges::find(kReadChain, code);
    if (at == std::ranges::end(kReadChain) || at + 1 == std::ranges::end(kReadChain))
        return std::nullopt;
    return at[1];
}

std::string addressText(std::string_view octets)
{
    if (octets.size() != 4)
        return {};
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i)
            text += '.';
        text += std::to_string(static_cast<unsigned char>(octets[i]));
    }
    return text;
}

std::string timeText(std::uint32_t seconds)
{
    const unsigned hours = (seconds / 3600) % 24;
    const unsigned minutes = (seconds / 60) % 60;
    const char text[] = {static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                         static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
    return std::string(text, sizeof text);
}

namespace {

// The scan line's text after the code and length bytes.
std::string_view scanLineOf(std::span<const std::uint8_t> data)
{
    return std::string_view(reinterpret_cast<const char*>(data.data()) + 2, data.size() - 2);
}

struct NameBounds {
    std::size_t start = 0;
    std::size_t close = 0;
    bool tailFollows = false; // the signal strength, MAC address and channel follow the close
};

std::optional<NameBounds> nameBounds(std::string_view line)
{
    const std::size_t open = line.find(",\"");
    NameBounds bounds;
    bounds.start = open == std::string_view::npos ? 1 : open + 2;
    // A name may itself hold a quote-comma pair, so its end is the last one that the rest of the
    // line's fields follow; a line without them (cut short, or of another kind) ends the name at
    // the first pair.
    std::size_t close = std::string_view::npos;
    for (std::size_t at = line.rfind("\","); at != std::string_view::npos && at >= bounds.start;
         at = at == 0 ? std::string_view::npos : line.rfind("\",", at - 1)) {
        if (scanTailFollows(line.substr(at + 2))) {
            close = at;
            bounds.tailFollows = true;
            break;
        }
    }
    if (close == std::string_view::npos)
        close = line.find("\",");
    if (close == std::string_view::npos || close <= bounds.start)
        return std::nullopt;
    bounds.close = close;
    return bounds;
}

// A decimal number with an optional minus sign at the start of text, which moves past it.
std::optional<int> takeNumber(std::string_view& text)
{
    const bool negative = skipLiteral(text, "-");
    const std::string_view digits = text;
    if (!skipDigits(text) || digits.size() - text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (const char c : digits.substr(0, digits.size() - text.size()))
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

} // namespace

std::string extractNetworkName(std::span<const std::uint8_t> data)
{
    if (data.size() < 3)
        return {};
    const std::string_view line = scanLineOf(data);
    const auto bounds = nameBounds(line);
    return bounds ? std::string(line.substr(bounds->start, bounds->close - bounds->start)) : std::string();
}

ScannedNetwork scannedNetwork(std::span<const std::uint8_t> data)
{
    ScannedNetwork network;
    if (data.size() < 3)
        return network;
    const std::string_view line = scanLineOf(data);
    const auto bounds = nameBounds(line);
    if (!bounds)
        return network;
    network.name = std::string(line.substr(bounds->start, bounds->close - bounds->start));
    if (const std::size_t paren = line.find('('); paren != std::string_view::npos && paren < bounds->start) {
        std::string_view rest = line.substr(paren + 1);
        network.security = takeNumber(rest);
    }
    if (bounds->tailFollows) {
        std::string_view rest = line.substr(bounds->close + 2);
        network.signalStrength = takeNumber(rest);
        if (skipLiteral(rest, ",\"") && skipMacAddress(rest) && skipLiteral(rest, "\","))
            network.channel = takeNumber(rest);
    }
    return network;
}

} // namespace kavlo
