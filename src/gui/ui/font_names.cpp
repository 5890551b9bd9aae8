/*
 * Renames the face of a TrueType font held in memory. withFamilyName walks the table directory to
 * find the naming and 'head' tables, and keptNames copies out every name record except the face
 * names. Four new Windows records carrying the family are then added, and namingTable lays out a
 * fresh table. That table is appended, its directory record is repointed and the file's checksum
 * adjustment is recomputed. Any failed bounds check yields an empty array.
 */
#include "gui/ui/font_names.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace kavlo {
namespace {

// The offset table, then one 16-byte record a table: tag, checksum, offset, length.
constexpr qsizetype kTableRecords = 12;
constexpr qsizetype kTableRecordSize = 16;
// Whole-file checksums add up to this (the 'head' table's checkSumAdjustment makes them).
constexpr std::uint32_t kFileChecksum = 0xB1B0AFBA;
constexpr qsizetype kChecksumAdjustment = 8; // within 'head'

// The names that say which family and style the face is; every other name is kept.
constexpr std::array<std::uint16_t, 9> kFaceNames = {1, 2, 3, 4, 6, 16, 17, 21, 22};

std::uint16_t read16(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<std::uint16_t>(data.constData() + at);
}

std::uint32_t read32(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<std::uint32_t>(data.constData() + at);
}

void write16(QByteArray& data, qsizetype at, std::uint16_t value)
{
    qToBigEndian(value, data.data() + at);
}

void write32(QByteArray& data, qsizetype at, std::uint32_t value)
{
    qToBigEndian(value, data.data() + at);
}

void padToFourBytes(QByteArray& data)
{
    while (data.size() % 4)
        data.append('\0');
}

// Sums big-endian 32-bit words with unsigned wraparound; a final partial word is padded with zero
// bytes, so for length 6 the second word is bytes 4 and 5 followed by two zeros.
std::uint32_t checksum(const QByteArray& data, qsizetype from, qsizetype length)
{
    std::uint32_t sum = 0;
    for (qsizetype at = from; at < from + length; at += 4) {
        std::array<char, 4> word{};
        std::copy_n(data.constData() + at, std::min<qsizetype>(4, from + length - at), word.begin());
        sum += qFromBigEndian<std::uint32_t>(word.data());
    }
    return sum;
}

struct NameRecord {
    std::uint16_t platform;
    std::uint16_t encoding;
    std::uint16_t language;
    std::uint16_t name;
    QByteArray text;
};

// Writes each UTF-16 code unit high byte first, so "A" becomes 00 41; a character outside the BMP
// passes through as its two surrogate units.
QByteArray utf16BigEndian(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xff));
    }
    return bytes;
}

// The naming table's records but the face's own names, or nothing when the table is cut short.
std::optional<std::vector<NameRecord>> keptNames(const QByteArray& font, qsizetype table, qsizetype length)
{
    // Six header bytes come before the records: a format word, the record count at +2 and the
    // string storage offset at +4.
    if (length < 6)
        return std::nullopt;
    const qsizetype count = read16(font, table + 2);
    const qsizetype strings = table + read16(font, table + 4);
    // Each record is 12 bytes: platform, encoding, language, name, then the string's length at +8
    // and its offset within storage at +10.
    if (6 + count * 12 > length)
        return std::nullopt;
    std::vector<NameRecord> kept;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype record = table + 6 + i * 12;
        const std::uint16_t name = read16(font, record + 6);
        const qsizetype size = read16(font, record + 8);
        const qsizetype at = strings + read16(font, record + 10);
        // A single string that runs past the table's end makes the whole table unusable.
        if (at + size > table + length)
            return std::nullopt;
        if (std::ranges::find(kFaceNames, name) != kFaceNames.end())
            continue;
        kept.push_back({read16(font, record), read16(font, record + 2), read16(font, record + 4), name,
                        font.mid(at, size)});
    }
    return kept;
}

QByteArray namingTable(std::vector<NameRecord> records)
{
    std::ranges::sort(records, [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.name) < std::tie(b.platform, b.encoding, b.language, b.name);
    });
    // The format word stays zero; with 5 records the strings start at 6 + 5 × 12 = 66, which is
    // the value written at +4.
    QByteArray table(6 + static_cast<qsizetype>(records.size()) * 12, '\0');
    write16(table, 2, static_cast<std::uint16_t>(records.size()));
    write16(table, 4, static_cast<std::uint16_t>(table.size()));
    QByteArray strings;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NameRecord& record = records[i];
        const qsizetype at = 6 + static_cast<qsizetype>(i) * 12;
        write16(table, at, record.platform);
        write16(table, at + 2, record.encoding);
        write16(table, at + 4, record.language);
        write16(table, at + 6, record.name);
        write16(table, at + 8, static_cast<std::uint16_t>(record.text.size()));
        write16(table, at + 10, static_cast<std::uint16_t>(strings.size()));
        strings += record.text;
    }
    return table + strings;
}

} // namespace

QByteArray withFamilyName(const QByteArray& font, const QString& family)
{
    if (font.size() < kTableRecords)
        return {};
    const qsizetype tables = read16(font, 4);
    // The table count sits at byte 4 of the 12-byte header, and every 16-byte record it promises
    // must lie inside the file.
    if (kTableRecords + tables * kTableRecordSize > font.size())
        return {};
    qsizetype nameRecord = -1;
    qsizetype headRecord = -1;
    for (qsizetype i = 0; i < tables; ++i) {
        const qsizetype record = kTableRecords + i * kTableRecordSize;
        const qsizetype offset = read32(font, record + 8);
        const qsizetype length = read32(font, record + 12);
        // Comparing length against size minus offset keeps a huge length from overflowing a sum;
        // if a tag appears twice, the later record is used.
        if (offset > font.size() || length > font.size() - offset)
            return {};
        const QByteArray tag = font.mid(record, 4);
        if (tag == "name")
            nameRecord = record;
        else if (tag == "head" && length >= kChecksumAdjustment + 4)
            headRecord = record;
    }
    if (nameRecord < 0 || headRecord < 0)
        return {};

    std::optional<std::vector<NameRecord>> names =
        keptNames(font, read32(font, nameRecord + 8), read32(font, nameRecord + 12));
    if (!names)
        return {};
    // Windows' names, in American English: what GDI, FreeType and fontconfig all read.
    QString postScript = family;
    // Name 6 gets the family without spaces, so "My Face" becomes "MyFace".
    postScript.remove(QLatin1Char(' '));
    for (const auto& [name, text] : {std::pair{1, family}, std::pair{2, QStringLiteral("Regular")},
                                     std::pair{4, family}, std::pair{6, postScript}})
        names->push_back({3, 1, 0x0409, static_cast<std::uint16_t>(name), utf16BigEndian(text)});
    const QByteArray table = namingTable(std::move(*names));

    // The new table goes at the end; the old one stays where it was, unused.
    QByteArray renamed = font;
    // Padding first puts the new table on a four-byte boundary, and the size at this point is the
    // offset the table is appended at.
    padToFourBytes(renamed);
    // checksum pads a final partial word with zeros, so the unpadded table gives the same sum as
    // its padded bytes.
    write32(renamed, nameRecord + 4, checksum(table, 0, table.size()));
    write32(renamed, nameRecord + 8, static_cast<std::uint32_t>(renamed.size()));
    write32(renamed, nameRecord + 12, static_cast<std::uint32_t>(table.size()));
    renamed += table;
    padToFourBytes(renamed);
    const qsizetype adjustment = read32(renamed, headRecord + 8) + kChecksumAdjustment;
    // The adjustment word is zeroed so its old value stays out of the sum; writing kFileChecksum
    // minus the sum makes the whole padded file add up to kFileChecksum modulo 2^32.
    write32(renamed, adjustment, 0);
    write32(renamed, adjustment, kFileChecksum - checksum(renamed, 0, renamed.size()));
    return renamed;
}

} // namespace kavlo
