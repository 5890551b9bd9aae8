/*
 * Measures each named label and button caption against the room its control gives it, and collects
 * those that do not fit. captionRoom gives the two widths, and captionOf gives the text that
 * identifies a misfit. captionMisfits measures twice, once for each role, with the sliders at
 * their maximum.
 */
#include "gui/ui/caption_fit.h"

#include "gui/ui/main_window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <utility>

namespace kavlo {
namespace {

// Width a caption needs against the width its control gives it; lines of a wrapped caption each
// on their own.
std::pair<int, int> captionRoom(const QWidget* control)
{
    const QStyle* style = control->style();
    // A push button has no separate text area, so its widest line plus the style's margin is
    // compared with the button's whole width.
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        int widest = 0;
        for (const QString& line : button->text().split(QLatin1Char('\n')))
            widest = std::max(widest, button->fontMetrics().size(Qt::TextShowMnemonic, line).width());
        return {widest + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button), button->width()};
    }
    // Check boxes and radio buttons have only the contents area the style leaves beside the
    // indicator.
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(control) != nullptr;
        const QRect contents =
            style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        return {button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width(), contents.width()};
    }
    return {control->sizeHint().width(), control->width()};
}

QString captionOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    // Only labels and buttons reach this cast, because captionMisfits skips every other control.
    return static_cast<const QAbstractButton*>(control)->text();
}

} // namespace

QList<CaptionMisfit> captionMisfits(MainWindow& form)
{
    QList<CaptionMisfit> misfits;
    for (const char* role : {"RadioButton_master", "RadioButton_slave"}) {
        if (auto* button = form.findChild<QRadioButton*>(QLatin1String(role)))
            button->setChecked(true);
        for (QSlider* slider : form.findChildren<QSlider*>())
            slider->setValue(slider->maximum());
        form.showLanguage(form.languageIndex());
        for (const QWidget* control : form.findChildren<QWidget*>()) {
            const bool captioned = qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control);
            // A misfit is reported by object name, so an unnamed control cannot be reported.
            if (!captioned || control->objectName().isEmpty())
                continue;
            const auto [needed, given] = captionRoom(control);
            const QString caption = captionOf(control);
            // A caption that is the same in both roles is listed once, while a caption that
            // changes with the role is listed for each text.
            const bool known = std::ranges::any_of(misfits, [&](const CaptionMisfit& misfit) {
                return misfit.control == control->objectName() && misfit.caption == caption;
            });
            // A caption exactly as wide as its room still fits.
            if (needed > given && !known)
                misfits.push_back({control->objectName(), caption, needed, given});
        }
    }
    return misfits;
}

} // namespace kavlo
