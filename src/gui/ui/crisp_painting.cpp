#include "gui/ui/crisp_painting.h"

#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kavlo {
namespace {

// The width of a panel's edge, kept on the panel once the style no longer draws it.
constexpr char kPanelEdge[] = "crispPanelEdge";

// How far apart two tones must be to be told apart on screen (largest difference of one channel).
constexpr int kVisibleStep = 24;

bool standsApart(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
           >= kVisibleStep;
}

// A raised panel is lit from the top left. The usual light tone is white, which vanishes on a white
// window or a pale page, so the first tone that stands apart from both takes its place.
QColor litEdge(const QPalette& colours)
{
    const QColor window = colours.color(QPalette::Window);
    const QColor base = colours.color(QPalette::Base);
    for (const auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid}) {
        const QColor tone = colours.color(role);
        if (standsApart(tone, window) && standsApart(tone, base))
            return tone;
    }
    return colours.color(QPalette::Mid);
}

// Turns the painter to device pixels and gives the widget's place in them. At 125 % a widget may
// start or end halfway through a pixel; a line the style draws a logical pixel in from such an
// edge falls to one side or the other, or outside the widget's clip. Drawn in device pixels from
// the widget's exact place, a line covers the same pixels as the widget's own background.
int devicePixels(qreal logical, qreal ratio)
{
    return std::max(1, static_cast<int>(std::lround(logical * ratio)));
}

QRectF toDevicePixels(QPainter& painter, const QRect& area)
{
    const QTransform toDevice = painter.deviceTransform();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.setRenderHint(QPainter::Antialiasing, false);
    return toDevice.mapRect(QRectF(area));
}

QRectF toDevicePixels(QPainter& painter, const QWidget* widget)
{
    return toDevicePixels(painter, widget->rect());
}

void fillEdges(QPainter& painter, const QRectF& place, int lineWidth, const QColor& topLeft, const QColor& bottomRight)
{
    const qreal edge = devicePixels(lineWidth, painter.device()->devicePixelRatio());
    painter.fillRect(QRectF(place.left(), place.top(), place.width(), edge), topLeft);
    painter.fillRect(QRectF(place.left(), place.top(), edge, place.height()), topLeft);
    painter.fillRect(QRectF(place.left(), place.bottom() - edge, place.width(), edge), bottomRight);
    painter.fillRect(QRectF(place.right() - edge, place.top(), edge, place.height()), bottomRight);
}

void paintPanelEdges(QFrame* panel, int lineWidth)
{
    // The lit edges must show against what lies around the panel, not against the panel's own
    // colour: a status panel is red inside but sits on a pale page.
    const QWidget* ground = panel->parentWidget() ? panel->parentWidget() : panel;
    const QColor lit = litEdge(ground->palette());
    const QColor shade = panel->palette().color(QPalette::Dark);
    const bool sunken = panel->frameShadow() == QFrame::Sunken;
    paintCrispEdges(panel, lineWidth, sunken ? shade : lit, sunken ? lit : shade);
}

// Reaches the slider's own style option, which is protected.
struct SliderOption : QSlider {
    using QSlider::initStyleOption;
};

// The slider as its style draws it, but with the ticks drawn here: the style places each tick on a
// whole logical pixel, which at 125 % or 150 % makes some ticks one device pixel wide and others
// two, and the gaps between them uneven.
void paintSlider(QSlider* slider)
{
    QStyleOptionSlider option;
    (slider->*&SliderOption::initStyleOption)(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle* style = slider->style();
    if (slider->isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    } else if (slider->underMouse()) {
        option.activeSubControls = style->hitTestComplexControl(QStyle::CC_Slider, &option,
                                                                slider->mapFromGlobal(QCursor::pos()), slider);
    }
    QPainter painter(slider);
    style->drawComplexControl(QStyle::CC_Slider, &option, &painter, slider);

    int interval = option.tickInterval > 0 ? option.tickInterval : option.pageStep;
    interval = std::max(1, interval);
    const int span = option.maximum - option.minimum;
    if (span <= 0)
        return;
    const qreal ratio = painter.device()->devicePixelRatio();
    const int handle = style->pixelMetric(QStyle::PM_SliderLength, &option, slider);
    const int tickLength = style->pixelMetric(QStyle::PM_SliderTickmarkOffset, &option, slider);
    const QRectF place = toDevicePixels(painter, slider);
    const int width = devicePixels(1, ratio);
    const QColor tone = outlineTone(option.palette);
    const qreal travel = slider->width() - handle;
    for (int value = option.minimum;; value = std::min(value + interval, option.maximum)) {
        qreal along = handle / 2.0 + travel * (value - option.minimum) / span;
        if (option.upsideDown)
            along = slider->width() - along;
        // Every tick starts on a whole device pixel and is equally wide.
        const qreal x = place.left() + std::round(along * ratio - width / 2.0);
        // The end ticks are one pixel shorter, as the style draws them.
        const int inset = value == option.minimum || value == option.maximum ? 1 : 2;
        const auto rows = [&](int from, int to) { // logical rows, the last one included
            painter.fillRect(QRectF(x, place.top() + std::round(from * ratio), width,
                                    std::max(1.0, std::round((to + 1 - from) * ratio))),
                             tone);
        };
        if (option.tickPosition & QSlider::TicksAbove)
            rows(inset, tickLength);
        if (option.tickPosition & QSlider::TicksBelow)
            rows(slider->height() - 1 - tickLength, slider->height() - 1 - inset);
        if (value == option.maximum)
            break;
    }
}

// Reaches the tab set's own style option, which is protected.
struct TabSetOption : QTabWidget {
    using QTabWidget::initStyleOption;
};

// The page's own colour, as the style fills it: the middle of a small page the style draws.
QColor paneColour(QTabWidget* tabs, QStyleOptionTabWidgetFrame option)
{
    constexpr int kSide = 32;
    QImage sample(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    sample.fill(tabs->palette().color(QPalette::Window));
    option.rect = QRect(0, 0, kSide, kSide);
    QPainter painter(&sample);
    tabs->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, tabs);
    painter.end();
    return sample.pixelColor(kSide / 2, kSide / 2);
}

// The style outlines the page under the tabs with lines a logical pixel in from its edges: at 125
// and 150 % the left line falls between device pixels and vanishes, and at 175 and 200 % it is half
// as wide as the right one. Here the page takes the style's colour and its four lines lie on whole
// device pixels at its very edge; the tabs, painted after, still join the page over its top line.
void paintTabPane(QTabWidget* tabs)
{
    QStyleOptionTabWidgetFrame option;
    (tabs->*&TabSetOption::initStyleOption)(&option);
    const QRect pane = tabs->style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, tabs);
    const QColor inside = paneColour(tabs, option);
    QPainter painter(tabs);
    const QRectF place = toDevicePixels(painter, pane);
    painter.fillRect(place, inside);
    const QColor line = outlineTone(tabs->palette());
    fillEdges(painter, place, 1, line, line);
}

class CrispPainter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto* slider = qobject_cast<QSlider*>(watched)) {
            paintSlider(slider);
            return true;
        }
        // The tab set paints nothing but its page's outline, which is drawn here in its place.
        if (auto* tabs = qobject_cast<QTabWidget*>(watched)) {
            if (tabs->documentMode())
                return false;
            paintTabPane(tabs);
            return true;
        }
        // The panel paints itself (a status panel has a caption), then its edges go on top.
        auto* panel = static_cast<QFrame*>(watched);
        static_cast<QObject*>(panel)->event(event);
        paintPanelEdges(panel, panel->property(kPanelEdge).toInt());
        return true;
    }
};

} // namespace

QColor outlineTone(const QPalette& colours)
{
    return colours.color(QPalette::Window).darker(140);
}

void paintCrispEdges(QWidget* widget, int lineWidth, const QColor& topLeft, const QColor& bottomRight)
{
    QPainter painter(widget);
    fillEdges(painter, toDevicePixels(painter, widget), lineWidth, topLeft, bottomRight);
}

void paintCrisply(QWidget* window)
{
    auto* painter = new CrispPainter(window);
    for (QFrame* frame : window->findChildren<QFrame*>()) {
        if (frame->frameShape() != QFrame::Panel || frame->frameShadow() == QFrame::Plain)
            continue;
        // The style's own frame goes, but the panel's contents keep their place inside it.
        const int edge = frame->lineWidth();
        frame->setProperty(kPanelEdge, edge);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setContentsMargins(edge, edge, edge, edge);
        frame->installEventFilter(painter);
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        tabs->installEventFilter(painter);
    for (QSlider* slider : window->findChildren<QSlider*>()) {
        if (slider->orientation() == Qt::Horizontal && slider->tickPosition() != QSlider::NoTicks)
            slider->installEventFilter(painter);
    }
}

} // namespace kavlo
