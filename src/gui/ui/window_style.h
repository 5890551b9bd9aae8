#pragma once

#include <QColor>
#include <QString>

class QIcon;
class QWidget;

namespace kavlo {

// No unit or a lost connection; a selected unit or a live connection.
inline const QColor kStatusRed{255, 0, 0};
inline const QColor kStatusLime{0, 255, 0};

// Gives the device list and the two connection panels a background that the style never paints
// over, whatever kind of widget they are.
void setBackgroundColour(QWidget* widget, const QColor& colour);
QColor backgroundColour(const QWidget* widget);

// One of the program's icons, "kavlo" or "reveal", at every size it was drawn in at build time.
QIcon builtInIcon(const QString& name);

// The family of the window's font: Tahoma, loaded from the Wine font files when the system has
// none, otherwise the system's sans serif. Needs a QGuiApplication.
QString windowFontFamily();

// The look the window is laid out for: the Fusion style and the window's font at 11 pixels.
// Needs a QApplication.
void applyProgramLook();

// Breaks text at blanks so that each line fits width pixels in the widget's font; a single word
// longer than the width stays whole.
QString wrapToWidth(const QString& text, const QWidget* widget, int width);

} // namespace kavlo
