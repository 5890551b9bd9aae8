// Build tool: draws the program's SVG icons at the sizes the window uses and writes their pixels
// as a C++ table, so the program shows its icons without loading SVG support or any image
// decoder when it starts.
//   kavlo_icon_render OUT.cpp NAME=ICON.svg:SIZE,SIZE... ...
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool fail(const QString& message)
{
    std::fprintf(stderr, "kavlo_icon_render: %s\n", qPrintable(message));
    return false;
}

// One icon: NAME=ICON.svg:SIZE,SIZE...
bool writeIcon(const QString& entry, QString& arrays, QString& entries)
{
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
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
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            renderer.render(&painter);
        }
        const QString array = QStringLiteral("k%1_%2").arg(name).arg(size);
        arrays += QStringLiteral("constexpr std::uint32_t %1[] = {").arg(array);
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                arrays += QStringLiteral("%1%2u,").arg((x + y * size) % 8 ? QString() : QStringLiteral("\n    ")).arg(line[x]);
        }
        arrays += QStringLiteral("\n};\n");
        entries += QStringLiteral("    {\"%1\", %2, %3},\n").arg(name).arg(size).arg(array);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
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
