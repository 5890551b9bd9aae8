#pragma once

#include "core/device/unit_model.h"
#include "core/settings/form_mapping.h"
#include "core/settings/operations.h"

#include <QWidget>

#include <memory>

namespace Ui {
class FanPage;
}

namespace kavlo {

// The Fan tab: switch-off permission, air direction or humidity scenario, sensors, thresholds and
// timers.
class FanPage : public QWidget {
    Q_OBJECT

  public:
    explicit FanPage(QWidget* parent = nullptr);
    ~FanPage() override;

    // The page's controls in the order the Tab key visits them, after the window's own.
    QList<QWidget*> focusOrder() const;
    void applyLanguage(int languageIndex);

    // A unit with two fans is set by humidity scenario, a unit with one by air direction.
    void showModel(UnitModel model);
    // Paints a fan field; false for a field of another page.
    bool showUpdate(const FormUpdate& update);

    // The page as the apply reads it.
    FanForm form() const;

  signals:
    void applyClicked();

  private slots:
    void showHumidityThreshold();
    void showVoltageThreshold();

  private:
    const std::unique_ptr<Ui::FanPage> m_ui;
    int m_languageIndex = 0;
};

} // namespace kavlo
