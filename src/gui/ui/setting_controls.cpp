/*
 * Converts each setting between the unit's value and what a list, radio pair, check box, slider or
 * time field shows, using the setting's row for minimum, step and words. Every show function first
 * asks heldAfterReport whether the report changes the control; if it does not, the control stays
 * as it was. The readers return nullopt where the control holds nothing valid.
 */
#include "gui/ui/setting_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <QTimeEdit>

namespace kavlo {
namespace {

// Callers check held.value before calling, so the optional is never empty here.
int numberOf(const std::optional<SettingValue>& value)
{
    return std::get<int>(*value);
}

} // namespace

void showInList(QComboBox* list, const SettingRow& row, const SettingValue& reported)
{
    const Held held = heldAfterReport(row, reported);
    if (!held.changes)
        return;
    if (!held.value) {
        list->setCurrentIndex(-1);
        return;
    }
    const int value = numberOf(held.value);
    // Without words, the item is the count of steps from the minimum: with minimum 1 and step 1,
    // channel 11 gives (11 - 1) / 1 = item 10.
    list->setCurrentIndex(row.words.empty() ? (value - row.minimum) / row.step : wordIndex(row, value));
}

std::optional<int> valueInList(const QComboBox* list, const SettingRow& row)
{
    const int index = list->currentIndex();
    if (index < 0)
        return std::nullopt;
    if (row.words.empty())
        return row.minimum + index * row.step;
    // A list with more items than the row has words gives no value for the extra items.
    if (index >= static_cast<int>(row.words.size()))
        return std::nullopt;
    return row.words[static_cast<std::size_t>(index)].value;
}

void showInPair(const RadioPair& buttons, const SettingRow& row, const SettingValue& reported)
{
    const Held held = heldAfterReport(row, reported);
    // Only index 0 or 1 checks a button, so a value that matches no word in the pair leaves both
    // buttons as they are.
    const int index = held.changes && held.value ? wordIndex(row, numberOf(held.value)) : -1;
    // Checking a button that was not checked runs its rule, as a click does.
    if (index == 0 || index == 1)
        buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

std::optional<int> valueInPair(const RadioPair& buttons, const SettingRow& row)
{
    // The first checked button gives its word's value, and no checked button gives nullopt.
    for (std::size_t i = 0; i < buttons.size() && i < row.words.size(); ++i)
        if (buttons[i]->isChecked())
            return row.words[i].value;
    return std::nullopt;
}

void showInCheckBox(QAbstractButton* box, const SettingRow& row, const SettingValue& reported)
{
    const Held held = heldAfterReport(row, reported);
    if (held.changes && held.value)
        box->setChecked(numberOf(held.value) == 1);
}

int valueInCheckBox(const QAbstractButton* box)
{
    return box->isChecked() ? 1 : 0;
}

void showInSlider(QSlider* slider, const SettingRow& row, const SettingValue& reported)
{
    const Held held = heldAfterReport(row, reported);
    // Integer division: with a step of 5, a threshold of 70 sets position 14.
    if (held.changes && held.value)
        slider->setValue(numberOf(held.value) / row.step);
}

int valueInSlider(const QSlider* slider, const SettingRow& row)
{
    return slider->value() * row.step;
}

void showInTimeField(QTimeEdit* field, const SettingRow& row, const SettingValue& reported)
{
    const Held held = heldAfterReport(row, reported);
    if (held.changes && held.value)
        field->setTime(QTime(0, 0).addSecs(numberOf(held.value)));
}

std::optional<int> valueInTimeField(const QTimeEdit* field)
{
    // Under some system locales the field writes its digits in another script (Arabic-Indic,
    // Devanagari, ...); they are the same numbers.
    std::string text;
    for (const QChar character : field->text()) {
        // Other characters keep only their low seven bits, so parseTimeOfDay always gets ASCII
        // text.
        text.push_back(character.isDigit() ? static_cast<char>('0' + character.digitValue())
                                           : static_cast<char>(character.unicode() & 0x7F));
    }
    return parseTimeOfDay(text);
}

} // namespace kavlo
