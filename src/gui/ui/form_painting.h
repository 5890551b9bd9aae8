#pragma once

#include <QString>

#include <initializer_list>
#include <string_view>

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

} // namespace kavlo
