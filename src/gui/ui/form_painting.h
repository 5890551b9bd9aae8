#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

class QAbstractButton;
class QWidget;

// What the window and its pages share to paint the session's form values.
namespace kavlo {

// Text of the program's own, UTF-8, as Qt shows it.
QString fromUtf8(std::string_view text);

// Message id in a language.
QString textIn(int id, int languageIndex);

// A label's or button's caption by its message id.
struct Caption {
    QWidget* control;
    int id;
};

void setCaptions(std::initializer_list<Caption> captions, int languageIndex);

// Choice 1 selects one button of a pair, 0 the other; selecting runs the button's rule when it
// was not selected before.
void selectPair(const std::optional<int>& choice, QAbstractButton* forOne, QAbstractButton* forZero);

} // namespace kavlo
