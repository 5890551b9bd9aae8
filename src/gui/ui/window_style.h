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

// The family the window's font is registered under: Wine's Tahoma, its regular face only.
inline const QString kWindowFontFamily = QStringLiteral("KAVLO RX 4 Tahoma");

// Call before the QApplication is made: on Windows, Qt's FreeType engine draws the text, as on
// Linux (the user's own choice of a platform stays).
void selectTextEngine();

// The family of the window's font: kWindowFontFamily, loaded from Wine's Tahoma; without it the
// system's Tahoma, otherwise the system's sans serif. Needs a QGuiApplication.
QString windowFontFamily();

// The look the window is laid out for: the Fusion style and the window's font at 11 pixels.
// Needs a QApplication.
void applyProgramLook();

// Breaks text at blanks so that each line fits width pixels in the widget's font; a single word
// longer than the width stays whole.
QString wrapToWidth(const QString& text, const QWidget* widget, int width);

} // namespace kavlo
