#pragma once

// A setting's value at its control, both ways. The forms, the record and the files hold the
// unit's values; only a control knows that the channel 11 is its item 10, that the humidity
// threshold 70 is the slider's position 14 or that the security '4' is the list's last item. Each
// pair below converts by the setting's row, and a value the control cannot show does what the row
// says (heldAfterReport).

#include "core/settings/setting_table.h"

#include <array>
#include <optional>

class QAbstractButton;
class QComboBox;
class QSlider;
class QTimeEdit;

namespace kavlo {

// A list shows the row's words in order, or the numbers from its minimum in steps.
void showInList(QComboBox* list, const SettingRow& row, const SettingValue& reported);
std::optional<int> valueInList(const QComboBox* list, const SettingRow& row);

// A radio pair has one button per word, in the row's order.
using RadioPair = std::array<QAbstractButton*, 2>;
void showInPair(const RadioPair& buttons, const SettingRow& row, const SettingValue& reported);
std::optional<int> valueInPair(const RadioPair& buttons, const SettingRow& row);

// A check box is ticked for 1.
void showInCheckBox(QAbstractButton* box, const SettingRow& row, const SettingValue& reported);
int valueInCheckBox(const QAbstractButton* box);

// A slider's position is the value divided by the row's step.
void showInSlider(QSlider* slider, const SettingRow& row, const SettingValue& reported);
int valueInSlider(const QSlider* slider, const SettingRow& row);

// A time field shows hours and minutes of seconds. Its value is what its text reads: a digit
// deleted while editing leaves it without one.
void showInTimeField(QTimeEdit* field, const SettingRow& row, const SettingValue& reported);
std::optional<int> valueInTimeField(const QTimeEdit* field);

} // namespace kavlo
