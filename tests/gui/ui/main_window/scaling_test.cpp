// The window at the display scale of its process: ctest runs these tests once at each of 100, 125,
// 150, 175 and 200 % through QT_SCALE_FACTOR, since a process draws at one scale only. The window
// is drawn into a picture and looked at as a user would: every panel and address field shows
// its four edges, the slider ticks are alike and evenly spaced, and every caption fits.
// With KAVLO_SCALE_PICTURES=DIR the pictures are kept there for a person to look at.
#include "gui/ui/caption_fit.h"
#include "gui/ui/ipv4_address_edit.h"
#include "support/form_harness.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// The share of one edge of a control along which a person sees a line: some pixel of the
// outermost logical pixel (give or take one device pixel of rounding) stands apart from the
// ground just outside. The corners are left out.
double edgeShown(const Picture& picture, const QRectF& place, int side)
{
    const int thick = static_cast<int>(std::ceil(picture.ratio));
    const bool across = side == 0 || side == 1; // top or bottom: the edge runs left to right
    const int first = static_cast<int>(std::floor(across ? place.left() : place.top())) + 3 * thick;
    const int last = static_cast<int>(std::ceil(across ? place.right() : place.bottom())) - 1 - 3 * thick;
    const int start = static_cast<int>(std::floor(across ? place.top() : place.left()));
    const int end = static_cast<int>(std::ceil(across ? place.bottom() : place.right())) - 1;
    const bool outerIsStart = side == 0 || side == 2; // top or left
    const int inward = outerIsStart ? 1 : -1;
    const int outer = outerIsStart ? start : end;
    const int ground = outer - inward * (thick + 1);
    const auto pixel = [&](int along, int at) {
        return across ? picture.image.pixel(along, at) : picture.image.pixel(at, along);
    };
    int shown = 0;
    for (int along = first; along <= last; ++along) {
        for (int depth = 0; depth <= thick; ++depth) {
            if (standsApart(pixel(along, outer + inward * depth), pixel(along, ground))) {
                ++shown;
                break;
            }
        }
    }
    return last >= first ? static_cast<double>(shown) / (last - first + 1) : 0.0;
}

void expectWholeEdges(const Picture& picture, const std::string& where)
{
    constexpr const char* kSides[] = {"top", "bottom", "left", "right"};
    for (const QWidget* control : picture.form->findChildren<QWidget*>()) {
        const bool panel = control->objectName().startsWith(QLatin1String("Panel"));
        if (!(panel || qobject_cast<const Ipv4AddressEdit*>(control)) || !control->isVisibleTo(picture.form))
            continue;
        const QRectF place = picture.placeOf(control);
        for (int side = 0; side < 4; ++side)
            EXPECT_GE(edgeShown(picture, place, side), 0.9)
                << where << ": " << control->objectName().toStdString() << ", " << kSides[side] << " edge";
    }
}

// Each view of the window in which panels or address fields show: every panel is in at least one.
void forEachView(MainWindow& form, const std::function<void(const std::string&)>& look)
{
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    const auto check = [&](const char* name) { form.findChild<QRadioButton*>(QLatin1String(name))->setChecked(true); };
    pages->setCurrentIndex(0);
    look("master-without-router");
    check("RadioButton_slave");
    check("RadioButton_with_router");
    look("slave-with-router");
    pages->setCurrentIndex(1);
    look("fan-calyx");
    form.findChild<QWidget*>(QStringLiteral("Panel_Direction_Fan_Calyx"))->hide();
    form.findChild<QWidget*>(QStringLiteral("Panel_Direction_Fan_DUO"))->show();
    look("fan-duo");
}

TEST(WindowAtScale, EveryPanelAndAddressFieldShowsItsFourEdgesInEveryLanguage)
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
