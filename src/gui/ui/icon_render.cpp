// Build tool: draws the program's SVG icons at the sizes the window uses and writes their pixels
// as a C++ table, so the program shows its icons without loading SVG support or any image
// decoder when it starts. With --ico it writes a Windows icon file instead, for the program's
// file in Explorer and the Start menu.
//   kavlo_icon_render OUT.cpp NAME=ICON.svg:SIZE,SIZE... ...
//   kavlo_icon_render --ico OUT.ico ICON.svg SIZE...
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

namespace {

// Returns false so that a caller can report and fail in one statement, as in return fail(...).
bool fail(const QString& message)
{
    std::fprintf(stderr, "kavlo_icon_render: %s\n", qPrintable(message));
    return false;
}

// The image starts fully transparent so only the SVG's shapes carry colour; render with no target
// rectangle scales the drawing to the whole size-by-size image.
QImage drawn(QSvgRenderer& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Appends the lowest width bytes of value, lowest first: 0x0102 with width 2 gives 02 01.
void appendLittleEndian(QByteArray& bytes, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A Windows icon file: a directory of the sizes, each image stored as PNG, which Windows reads
// in icon files since Vista.
bool writeIconFile(int argc, char* argv[])
{
    // argv[2] is the output file, argv[3] the SVG, and every later argument is one size.
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[3]));
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not a usable SVG file").arg(QString::fromLocal8Bit(argv[3])));
    QList<QByteArray> images;
    QList<int> sizes;
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // A directory entry stores each side in one byte, so sizes stop at 256.
        if (!ok || size <= 0 || size > 256)
            return fail(QStringLiteral("bad size %1").arg(QString::fromLocal8Bit(argv[i])));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Converted from premultiplied to straight ARGB before it is saved as PNG.
        if (!drawn(renderer, size).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
            return fail(QStringLiteral("cannot make a PNG image"));
        images.append(png);
        sizes.append(size);
    }
    QByteArray file;
    appendLittleEndian(file, 0, 2); // reserved
    appendLittleEndian(file, 1, 2); // an icon, not a cursor
    appendLittleEndian(file, static_cast<quint32>(images.size()), 2);
    // Images follow the 6-byte header and one 16-byte entry per image; with three images the first
    // starts at byte 54, and each later one starts right after the previous.
    auto offset = static_cast<quint32>(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const auto side = static_cast<quint32>(sizes[i] == 256 ? 0 : sizes[i]); // 0 stands for 256
        appendLittleEndian(file, side, 1);
        appendLittleEndian(file, side, 1);
        appendLittleEndian(file, 0, 1); // no palette
        appendLittleEndian(file, 0, 1);
        appendLittleEndian(file, 1, 2); // planes
        appendLittleEndian(file, 32, 2); // bits per pixel
        appendLittleEndian(file, static_cast<quint32>(images[i].size()), 4);
        appendLittleEndian(file, offset, 4);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        file.append(image);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        return fail(QStringLiteral("cannot write %1").arg(out.fileName()));
    return true;
}

// One icon: NAME=ICON.svg:SIZE,SIZE...
bool writeIcon(const QString& entry, QString& arrays, QString& entries)
{
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    // The last colon ends the path, so a path with its own colon still parses:
    // kavlo=C:/art/k.svg:16,32 gives the file C:/art/k.svg. The name before '=' must have at least
    // one character.
    const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
    if (equals <= 0 || colon <= equals)
        return fail(QStringLiteral("bad icon %1").arg(entry));
    const QString name = entry.left(equals);
    const QString file = entry.mid(equals + 1, colon - equals - 1);
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not a usable SVG file").arg(file));
    for (const QString& sizeText : entry.mid(colon + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0 || size > 256)
            return fail(QStringLiteral("bad size %1").arg(sizeText));
        const QImage image = drawn(renderer, size);
        // Each size gets its own array, named k, then the icon name, an underscore and the size,
        // such as kkavlo_16.
        const QString array = QStringLiteral("k%1_%2").arg(name).arg(size);
        arrays += QStringLiteral("constexpr std::uint32_t %1[] = {").arg(array);
        for (int y = 0; y < size; ++y) {
            // Format_ARGB32_Premultiplied holds one 32-bit QRgb per pixel, so each scan line reads
            // as size values.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                arrays += QStringLiteral("%1%2u,").arg((x + y * size) % 8 ? QString() : QStringLiteral("\n    ")).arg(line[x]);
        }
        arrays += QStringLiteral("\n};\n");
        // One table entry per size, pointing at its array; main places all entries in kTable after
        // all arrays.
        entries += QStringLiteral("    {\"%1\", %2, %3},\n").arg(name).arg(size).arg(array);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // --ico needs an output file, an SVG and at least one size, hence at least five arguments.
    if (argc > 1 && std::strcmp(argv[1], "--ico") == 0) {
        if (argc < 5) {
            std::fputs("usage: kavlo_icon_render --ico OUT.ico ICON.svg SIZE...\n", stderr);
            // Exit code 2 marks a usage error, 1 a failed run, 0 success.
            return 2;
        }
        return writeIconFile(argc, argv) ? 0 : 1;
    }
    // Without --ico, argv[1] is the C++ file and each later argument is one icon; the first icon
    // that fails ends the run before the file is written.
    if (argc < 3) {
        std::fputs("usage: kavlo_icon_render OUT.cpp NAME=ICON.svg:SIZE,SIZE... ...\n", stderr);
        return 2;
    }
    QString arrays;
    QString entries;
    for (int i = 2; i < argc; ++i) {
        if (!writeIcon(QString::fromLocal8Bit(argv[i]), arrays, entries))
            return 1;
    }
    // %1 receives every array and %2 every table entry.
    const QString source = QStringLiteral(
        "// Drawn from the SVG icons by kavlo_icon_render at build time; premultiplied ARGB, one\n"
        "// 32-bit value per pixel, row by row.\n"
        "#include \"gui/ui/icon_pixels.h\"\n\n"
        "namespace kavlo {\nnamespace {\n\n%1\nconstexpr IconPixels kTable[] = {\n%2};\n\n} // namespace\n\n"
        "const std::span<const IconPixels> kIconPixels{kTable};\n\n} // namespace kavlo\n").arg(arrays, entries);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(source.toUtf8()) < 0) {
        fail(QStringLiteral("cannot write %1").arg(out.fileName()));
        return 1;
    }
    return 0;
}
