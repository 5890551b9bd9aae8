#include "gui/ui/filter_page.h"

#include "ui_filter_page.h"

namespace kavlo {

FilterPage::FilterPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FilterPage>())
{
    m_ui->setupUi(this);
}

FilterPage::~FilterPage() = default;

QList<QWidget*> FilterPage::focusOrder() const
{
    return {m_ui->Button_Reset_filter_timer};
}

} // namespace kavlo
