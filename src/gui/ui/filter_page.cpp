/*
 * Shows the unit's filter timer both as text and as a spoken value, and re-emits the reset
 * button's clicks as resetClicked; showUpdate claims only the filter-timer code.
 */
#include "gui/ui/filter_page.h"

#include "ui_filter_page.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "gui/ui/accessibility.h"
#include "gui/ui/form_painting.h"

namespace kavlo {

FilterPage::FilterPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FilterPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->Button_Reset_filter_timer, &QPushButton::clicked, this, &FilterPage::resetClicked);
}

FilterPage::~FilterPage() = default;

void FilterPage::applyLanguage(int languageIndex)
{
    m_languageIndex = languageIndex;
    setCaptions({{m_ui->Button_Reset_filter_timer, 410}}, languageIndex);
    // The page keeps no earlier timer value, so until the next update the label shows zero seconds
    // in the new language.
    showFilterTimer(0);
}

void FilterPage::showFilterTimer(std::uint32_t seconds)
{
    m_ui->Label_Timer_filter->setText(fromUtf8(filterTimerText(seconds, m_languageIndex)));
    // The same seconds are also stored under kSpokenValue as the label's spoken form.
    m_ui->Label_Timer_filter->setProperty(kSpokenValue, fromUtf8(spokenDuration(seconds, true, m_languageIndex)));
}

bool FilterPage::showUpdate(const FormUpdate& update)
{
    if (update.code != ParamFilterTimer)
        return false;
    // The update's value must hold an int, or std::get throws std::bad_variant_access.
    showFilterTimer(static_cast<std::uint32_t>(std::get<int>(update.value)));
    return true;
}

} // namespace kavlo
