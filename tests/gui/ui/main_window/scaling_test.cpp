// The window at the display scale of its process: ctest runs these tests once at each of 100, 125,
// 150, 175 and 200 % through QT_SCALE_FACTOR, since a process draws at one scale only. The window
// is drawn into a picture and looked at as a user would: every panel, address field and tab page
// shows its four edges, each as wide all along as the one across from it, the slider ticks are
// alike and evenly spaced, and every caption fits.
// With KAVLO_SCALE_PICTURES=DIR the pictures are kept there for a person to look at.
#include "gui/ui/caption_fit.h"
#include "gui/ui/ipv4_address_edit.h"
#include "support/form_harness.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kavlo::test {
namespace {

// Two tones a person tells apart (largest difference of one channel).
bool standsApart(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))})
           >= 24;
}

struct Picture {
    QImage image;
    qreal ratio;
    const MainWindow* form;

    // Where a control lies in the picture, in device pixels (not rounded).
    QRectF placeOf(const QWidget* control) const
    {
        return {QPointF(control->mapTo(form, QPoint(0, 0))) * ratio, QSizeF(control->size()) * ratio};
    }
};

Picture drawn(MainWindow& form, const std::string& name)
{
    const QPixmap pixels = form.grab();
    Picture picture{pixels.toImage().convertToFormat(QImage::Format_RGB32), pixels.devicePixelRatio(), &form};
    const QString keep = qEnvironmentVariable("KAVLO_SCALE_PICTURES");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        picture.image.save(QStringLiteral("%1/%2-%3.png")
                               .arg(keep, QString::fromStdString(name))
                               .arg(std::lround(picture.ratio * 100)));
    }
    return picture;
}

// One edge of an outlined area as a person sees it, along its length (the corners left out):
// where some pixel of the outermost logical pixel (give or take one device pixel of rounding)
// stands apart from the ground just outside, a line shows there, as wide as the run of pixels of
// that pixel's tone.
struct Edge {
    int length = 0;
    std::vector<int> widths; // of the line at each place along the edge where one shows

    double shown() const { return length > 0 ? static_cast<double>(widths.size()) / length : 0.0; }
    // The width the line has along most of the edge.
    int usualWidth() const
    {
        std::map<int, int> count;
        for (const int width : widths)
            ++count[width];
        const auto most = std::ranges::max_element(count, {}, [](const auto& entry) { return entry.second; });
        return most == count.end() ? 0 : most->first;
    }
};

bool sameTone(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))})
           <= 8;
}

Edge edgeOf(const Picture& picture, const QRectF& place, int side, int alongFrom)
{
    const int thick = static_cast<int>(std::ceil(picture.ratio));
    const bool across = side == 0 || side == 1; // top or bottom: the edge runs left to right
    const int first = std::max(static_cast<int>(std::floor(across ? place.left() : place.top())) + 3 * thick, alongFrom);
    const int last = static_cast<int>(std::ceil(across ? place.right() : place.bottom())) - 1 - 3 * thick;
    const int start = static_cast<int>(std::floor(across ? place.top() : place.left()));
    const int end = static_cast<int>(std::ceil(across ? place.bottom() : place.right())) - 1;
    const bool outerIsStart = side == 0 || side == 2; // top or left
    const int inward = outerIsStart ? 1 : -1;
    const int outer = outerIsStart ? start : end;
    const int ground = outer - inward;
    const auto pixel = [&](int along, int at) {
        return across ? picture.image.pixel(along, at) : picture.image.pixel(at, along);
    };
    Edge edge;
    edge.length = std::max(0, last - first + 1);
    for (int along = first; along <= last; ++along) {
        for (int depth = 0; depth <= thick; ++depth) {
            const QRgb line = pixel(along, outer + inward * depth);
            if (!standsApart(line, pixel(along, ground)))
                continue;
            int width = 1;
            while (width < 4 * thick && sameTone(pixel(along, outer + inward * (depth + width)), line))
                ++width;
            edge.widths.push_back(width);
            break;
        }
    }
    return edge;
}

// What a person sees of an outline: each edge shown along its length, as wide all along (no notch
// where something inside meets it), and as wide as the edge across from it. The top edge is looked
// at from topFrom on (device pixels), where nothing stands on it.
void expectWholeOutline(const Picture& picture, const QRectF& place, const std::string& what, int topFrom = 0)
{
    constexpr const char* kSides[] = {"top", "bottom", "left", "right"};
    Edge edges[4];
    for (int side = 0; side < 4; ++side) {
        edges[side] = edgeOf(picture, place, side, side == 0 ? topFrom : 0);
        const Edge& edge = edges[side];
        EXPECT_GE(edge.shown(), 0.9) << what << ", " << kSides[side] << " edge";
        const int usual = edge.usualWidth();
        const auto notches = std::ranges::count_if(edge.widths, [usual](int width) { return width != usual; });
        EXPECT_EQ(notches, 0) << what << ", " << kSides[side] << " edge: " << notches
                              << " places differ from its width of " << usual << " pixels";
    }
    EXPECT_EQ(edges[0].usualWidth(), edges[1].usualWidth()) << what << ": top and bottom edges";
    EXPECT_EQ(edges[2].usualWidth(), edges[3].usualWidth()) << what << ": left and right edges";
}

// Reaches the tab set's style option, which is protected.
struct TabSetOption : QTabWidget {
    using QTabWidget::initStyleOption;
};

// The page under the row of tabs, as the style places it.
QRectF paneOf(const Picture& picture, QTabWidget* tabs)
{
    QStyleOptionTabWidgetFrame option;
    (tabs->*&TabSetOption::initStyleOption)(&option);
    const QRect pane = tabs->style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, tabs);
    return {QPointF(tabs->mapTo(picture.form, pane.topLeft())) * picture.ratio, QSizeF(pane.size()) * picture.ratio};
}

void expectWholeEdges(const Picture& picture, const std::string& where)
{
    for (QWidget* control : picture.form->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(picture.form))
            continue;
        // The row of tabs stands on the page's top edge, and the chosen tab joins the page there.
        if (auto* tabs = qobject_cast<QTabWidget*>(control))
            expectWholeOutline(picture, paneOf(picture, tabs), where + ": the page of " + control->objectName().toStdString(),
                               static_cast<int>(std::ceil(picture.placeOf(tabs->tabBar()).right())) + 1);
        const bool panel = control->objectName().startsWith(QLatin1String("Panel"));
        if (panel || qobject_cast<const Ipv4AddressEdit*>(control))
            expectWholeOutline(picture, picture.placeOf(control), where + ": " + control->objectName().toStdString());
    }
}

// Each view of the window in which panels or address fields show: every panel is in at least one.
void forEachView(MainWindow& form, const std::function<void(const std::string&)>& look)
{
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    const auto check = [&](const char* name) { form.findChild<QRadioButton*>(QLatin1String(name))->setChecked(true); };
    pages->setCurrentIndex(0);
    look("master-without-router");
    check("RadioButton_with_router");
    look("master-with-router");
    check("RadioButton_slave");
    look("slave-with-router");
    pages->setCurrentIndex(1);
    look("fan-calyx");
    form.findChild<QWidget*>(QStringLiteral("Panel_Direction_Fan_Calyx"))->hide();
    form.findChild<QWidget*>(QStringLiteral("Panel_Direction_Fan_DUO"))->show();
    look("fan-duo");
}

TEST(WindowAtScale, EveryPanelAddressFieldAndPageShowsItsFourEdgesInEveryLanguage)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        FormHarness h(language);
        forEachView(*h.form, [&](const std::string& view) {
            const std::string where = view + "-" + std::to_string(language);
            expectWholeEdges(drawn(*h.form, where), where);
        });
    }
}

// The columns of a slider's picture that hold a tick: runs of columns, as first and width.
std::vector<std::pair<int, int>> ticksOf(const Picture& picture, const QSlider* slider)
{
    const QRectF place = picture.placeOf(slider);
    // The ticks lie in the lowest few logical pixels, below the handle.
    const int top = static_cast<int>(std::lround(place.bottom() - 6 * picture.ratio));
    const int bottom = static_cast<int>(std::floor(place.bottom())) - 1;
    const int left = static_cast<int>(std::ceil(place.left()));
    const int right = static_cast<int>(std::floor(place.right())) - 1;
    std::vector<std::pair<int, int>> ticks;
    for (int x = left; x <= right; ++x) {
        bool tick = false;
        for (int y = top; y <= bottom && !tick; ++y)
            tick = standsApart(picture.image.pixel(x, y), picture.image.pixel(left, y));
        if (!tick)
            continue;
        if (!ticks.empty() && ticks.back().first + ticks.back().second == x)
            ++ticks.back().second;
        else
            ticks.emplace_back(x, 1);
    }
    return ticks;
}

TEST(WindowAtScale, SliderTicksAreAlikeAndEvenlySpaced)
{
    FormHarness h;
    h.form->findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    const Picture picture = drawn(*h.form, "fan-ticks");
    const auto sliders = h.form->findChildren<QSlider*>();
    ASSERT_EQ(sliders.size(), 2);
    for (const QSlider* slider : sliders) {
        SCOPED_TRACE(slider->objectName().toStdString());
        const auto ticks = ticksOf(picture, slider);
        const int interval = std::max(1, slider->tickInterval());
        ASSERT_EQ(static_cast<int>(ticks.size()), (slider->maximum() - slider->minimum()) / interval + 1);
        std::vector<int> widths;
        std::vector<int> gaps;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            widths.push_back(ticks[i].second);
            if (i > 0)
                gaps.push_back(ticks[i].first - ticks[i - 1].first);
        }
        const auto [narrowest, widest] = std::ranges::minmax(widths);
        EXPECT_EQ(narrowest, widest) << "ticks of different widths";
        // Rounding to whole pixels may make one gap a pixel wider than another, no more.
        const auto [smallest, largest] = std::ranges::minmax(gaps);
        EXPECT_LE(largest - smallest, 1) << "gaps from " << smallest << " to " << largest << " pixels";
    }
}

TEST(WindowAtScale, EveryCaptionFitsInEveryLanguage)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        FormHarness h(language);
        for (const CaptionMisfit& misfit : captionMisfits(*h.form))
            ADD_FAILURE() << "language " << language << ": " << misfit.control.toStdString() << " \""
                          << misfit.caption.toStdString() << "\" needs " << misfit.needed << " px, has " << misfit.given;
    }
}

} // namespace
} // namespace kavlo::test
