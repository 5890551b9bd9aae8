/*
 * Builds the Information tab from its designer form and writes its captions in the chosen
 * language. setProgramVersion only stores the version; applyLanguage reads it, so a version set
 * later shows only after the next applyLanguage call. A filter on the user-manual label swallows
 * that label's mouse release, so a click on it does nothing.
 */
#include "gui/ui/information_page.h"

#include "ui_information_page.h"

#include "core/i18n/text_table.h"
#include "gui/ui/form_painting.h"

#include <QEvent>

namespace kavlo {

InformationPage::InformationPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::InformationPage>())
{
    m_ui->setupUi(this);
    m_ui->Label_User_Manual->installEventFilter(this);
}

// Defined here, where Ui::InformationPage is a complete type, because the unique_ptr member cannot
// delete an incomplete type.
InformationPage::~InformationPage() = default;

void InformationPage::setProgramVersion(const QString& version)
{
    m_programVersion = version;
}

void InformationPage::applyLanguage(int languageIndex)
{
    setCaptions({{m_ui->Label_Create_By, 520}, {m_ui->Label_User_Manual, 530}}, languageIndex);
    m_ui->Label_Versio_of_program->setText(
        fromUtf8(versionCaption(m_programVersion.toStdString(), languageIndex)));
}

bool InformationPage::eventFilter(QObject* watched, QEvent* event)
{
    // The user manual is not part of this program: its label answers a click with nothing.
    if (watched == m_ui->Label_User_Manual && event->type() == QEvent::MouseButtonRelease)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace kavlo
