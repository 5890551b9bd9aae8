#include "gui/ui/fan_page.h"

#include "ui_fan_page.h"

namespace kavlo {

FanPage::FanPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FanPage>())
{
    m_ui->setupUi(this);
}

FanPage::~FanPage() = default;

QList<QWidget*> FanPage::focusOrder() const
{
    return {m_ui->CheckBox_Available_OFF_device,
            m_ui->Button_Apply_Save_Fan,
            m_ui->TrackBar_Humidity_sensor,
            m_ui->JvTimeEdit_Timer_after_reacting_any_sensor,
            m_ui->JvTimeEdit_Timer_night_mode,
            m_ui->JvTimeEdit_Timer_party_mode,
            m_ui->CheckBox_Humidity_sensor,
            m_ui->CheckBox_External_sensor1,
            m_ui->TrackBar_External_sensor2,
            m_ui->CheckBox_External_sensor2,
            m_ui->RadioButton_Supply,
            m_ui->RadioButton_Exhaust,
            m_ui->RadioButton_Exhaust_DUO,
            m_ui->RadioButton_Supply_Exhaust_DUO};
}

} // namespace kavlo
