#include "gui/ui/information_page.h"

#include "ui_information_page.h"

namespace kavlo {

InformationPage::InformationPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::InformationPage>())
{
    m_ui->setupUi(this);
}

InformationPage::~InformationPage() = default;

} // namespace kavlo
