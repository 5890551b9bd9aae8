#include "gui/ui/window_style.h"

#include "gui/ui/icon_pixels.h"

#include <QApplication>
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

QString windowFontFamily()
{
    static const QString family = [] {
        const QString tahoma = QStringLiteral("Tahoma");
        if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
            return tahoma;
        // Only the regular face: the bold one of this set draws wide, thin letters at the window's
        // small sizes, while a bold made from the regular face reads like the real thing.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(tahoma, Qt::CaseInsensitive))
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
