// The Wi-Fi tab's layout by role and connection type, and the small rules between controls.
#include "ui/main_window.h"

#include "i18n/text_table.h"
#include "ui_main_window.h"

void TForm1::RadioButton_masterClick()
{
}

void TForm1::RadioButton_slaveClick()
{
}

void TForm1::RadioButton_without_routerClick()
{
}

void TForm1::RadioButton_with_routerClick()
{
}

void TForm1::ComboBox_Security_WI_FIChange()
{
}

void TForm1::ComboBox_IP_SlaveChange()
{
}

void TForm1::JvIPAddress_IP_MasterKeyUp()
{
}

// Each move of the slider rewrites the label with the readout of its value, worded in the current
// LanguageIndex.
void TForm1::TrackBar_Humidity_sensorChange()
{
    ui->Label_Humidity_sensor->setText(
        QString::fromStdString(kavlo::humidityReadout(ui->TrackBar_Humidity_sensor->value(), LanguageIndex)));
}

// Each move of the slider rewrites the label with the voltage readout of its value; unlike the
// humidity readout, it takes no language.
void TForm1::TrackBar_External_sensor2Change()
{
    ui->Label_External_sensor2->setText(
        QString::fromStdString(kavlo::voltageReadout(ui->TrackBar_External_sensor2->value())));
}
