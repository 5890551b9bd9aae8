#include "gui/ui/form_painting.h"

#include "core/i18n/text_table.h"

#include <QAbstractButton>
#include <QLabel>

namespace kavlo {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString textIn(int id, int languageIndex)
{
    return fromUtf8(text(id, languageIndex));
}

void setCaptions(std::initializer_list<Caption> captions, int languageIndex)
{
    for (const Caption& caption : captions) {
        if (auto* label = qobject_cast<QLabel*>(caption.control))
            label->setText(textIn(caption.id, languageIndex));
        else if (auto* button = qobject_cast<QAbstractButton*>(caption.control))
            button->setText(textIn(caption.id, languageIndex));
    }
}

} // namespace kavlo
