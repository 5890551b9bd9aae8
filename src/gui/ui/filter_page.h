#pragma once

#include "core/settings/form_mapping.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class FilterPage;
}

namespace kavlo {

// The Filter tab: the unit's filter timer and its reset.
class FilterPage : public QWidget {
    Q_OBJECT

  public:
    explicit FilterPage(QWidget* parent = nullptr);
    ~FilterPage() override;

    // The page's controls in the order the Tab key visits them, after the window's own.
    QList<QWidget*> focusOrder() const;
    void applyLanguage(int languageIndex);

    void showFilterTimer(std::uint32_t seconds);
    // Paints the filter timer; false for a field of another page.
    bool showUpdate(const FormUpdate& update);

  signals:
    void resetClicked();

  private:
    const std::unique_ptr<Ui::FilterPage> m_ui;
    int m_languageIndex = 0;
};

} // namespace kavlo
