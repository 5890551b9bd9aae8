#include "gui/ui/window_style.h"

#include "gui/ui/font_names.h"
#include "gui/ui/icon_pixels.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace kavlo {
namespace {

constexpr QPalette::ColorRole kBackgroundRoles[] = {QPalette::Window, QPalette::Base, QPalette::Button};
constexpr QPalette::ColorGroup kColourGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

bool hasBackgroundColour(const QPalette& colours, const QColor& colour)
{
    for (const auto role : kBackgroundRoles)
        for (const auto group : kColourGroups)
            if (colours.color(group, role) != colour)
                return false;
    return true;
}

} // namespace

QIcon builtInIcon(const QString& name)
{
    // An icon that starts with a pixmap never looks for an icon engine plugin.
    QIcon icon;
    for (const IconPixels& image : kIconPixels) {
        if (name == QLatin1String(image.name))
            icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels), image.size,
                                                     image.size, QImage::Format_ARGB32_Premultiplied)));
    }
    return icon;
}

void setBackgroundColour(QWidget* widget, const QColor& colour)
{
    // The status panels are set on every poll reply, mostly to the colour they already have.
    if (widget->autoFillBackground() && widget->testAttribute(Qt::WA_SetPalette)
        && hasBackgroundColour(widget->palette(), colour))
        return;
    QPalette colours = widget->palette();
    for (const auto role : kBackgroundRoles)
        for (const auto group : kColourGroups)
            colours.setColor(group, role, colour);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

QColor backgroundColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, widget->backgroundRole());
}

namespace {

// The regular face of Wine's Tahoma: inside the program on Windows, which has no such file; from
// the system's fonts-wine elsewhere.
QByteArray windowFaceFile()
{
#ifdef _WIN32
    QFile file(QStringLiteral(":/kavlo/window-face.ttf"));
#else
    QFile file(QStringLiteral(KAVLO_WINDOW_FACE_FILE));
#endif
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void selectTextEngine()
{
#ifdef _WIN32
    // Windows' own engine rounds every letter to whole pixels, up to 7 % wider at the window's
    // size than the widths the pages are laid out for; Qt's FreeType engine draws as on Linux.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

QString windowFontFamily()
{
    static const QString family = [] {
        // Only the regular face, under a family of the program's own: the bold is made from it on
        // every system. A system's Tahoma comes with a bold face of its own, up to a quarter wider.
        const QByteArray face = withFamilyName(windowFaceFile(), kWindowFontFamily);
        if (!face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0
            && QFontDatabase::families().contains(kWindowFontFamily))
            return kWindowFontFamily;
        const QString tahoma = QStringLiteral("Tahoma");
        if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
            return tahoma;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

void applyProgramLook()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(windowFontFamily());
    font.setPixelSize(11);
    // Letters at their own widths, only their heights fitted to the pixels: what the pages'
    // widths are measured with, whatever the desktop's setting.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
}

QString wrapToWidth(const QString& text, const QWidget* widget, int width)
{
    const QFontMetrics metrics(widget->font());
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace kavlo
