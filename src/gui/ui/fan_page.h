#pragma once

#include "core/device/unit_model.h"
#include "core/settings/form_mapping.h"
#include "gui/ui/setting_controls.h"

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

    void applyLanguage(int languageIndex);

    // A unit with two fans is set by humidity scenario, a unit with one by air direction.
    void showModel(UnitModel model);
    // Paints a fan field; false for a field of another page.
    bool showUpdate(const FormUpdate& update);

    // The page as the apply reads it, in the unit's values.
    SettingValues form() const;

  signals:
    void applyClicked();

  private slots:
    void showHumidityThreshold();
    void showVoltageThreshold();

  private:
    RadioPair directionPair() const;
    RadioPair scenarioPair() const;

    const std::unique_ptr<Ui::FanPage> m_ui;
    int m_languageIndex = 0;
};

} // namespace kavlo
