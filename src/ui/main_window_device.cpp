// Finding the units, the selected unit's reports and the read chain.
#include "ui/main_window.h"

#include "ui_main_window.h"

void TForm1::ComboBox_Choose_deviceClick()
{
}

bool TForm1::JvHidDeviceController1Enumerate(kavlo::HidDevice& /*device*/, int /*index*/)
{
    return true;
}

void TForm1::JvHidDeviceController1DeviceChange()
{
}

void TForm1::JvHidDeviceController1DeviceData(kavlo::HidDevice& /*device*/, std::uint8_t /*reportId*/,
                                              std::span<const std::uint8_t> /*data*/)
{
}

void TForm1::Button_Get_current_parametersClick()
{
}
