#pragma once

#include <QList>
#include <QString>

namespace kavlo {

class MainWindow;

// A caption wider than the room its control gives it.
struct CaptionMisfit {
    QString control; // the control's object name
    QString caption;
    int needed; // pixels the caption takes
    int given;  // pixels the control has for it
};

// Every caption of the window, in its current language and font, that does not fit its control:
// labels, buttons, check boxes and radio buttons, hidden ones included, in both roles (so both
// password captions) and with the slider read-outs at their widest. The window is left in the
// slave role.
QList<CaptionMisfit> captionMisfits(MainWindow& form);

} // namespace kavlo
