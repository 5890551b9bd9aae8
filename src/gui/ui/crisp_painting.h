#pragma once

class QColor;
class QPalette;
class QWidget;

namespace kavlo {

// Draws the window's raised panels, the outline of its tab pages and its slider ticks on whole
// device pixels, so that at any display scale (125 %, 150 %, ...) every edge shows as wide as the
// one across from it and every tick shows, all ticks alike and evenly spaced. A panel's lit edges are drawn in a tone that shows on a white window.
// Call once, after the window's controls exist.
void paintCrisply(QWidget* window);

// From a paint event of widget: its four edges, lineWidth logical pixels wide, on the device
// pixels that its own background covers, whatever the display scale.
void paintCrispEdges(QWidget* widget, int lineWidth, const QColor& topLeft, const QColor& bottomRight);

// The tone the style outlines fields and slider grooves with.
QColor outlineTone(const QPalette& colours);

} // namespace kavlo
