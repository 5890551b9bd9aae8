// The apply buttons, the network search, the status poll and the maintenance commands.
#include "ui/main_window.h"

#include "ui_main_window.h"

void TForm1::Button_Apply_Save_Wi_FiClick()
{
}

void TForm1::Button_Apply_Save_FanClick()
{
}

void TForm1::Button_Search_Wi_FiClick()
{
}

void TForm1::Timer1Timer()
{
}

void TForm1::Timer2Timer()
{
}

void TForm1::Button_Restore_default_parametersClick()
{
}

void TForm1::Button_Reset_filter_timerClick()
{
}

void TForm1::Timer3Timer()
{
}
