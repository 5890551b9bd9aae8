#include "gui/ui/notifier.h"

#include <QMessageBox>

namespace kavlo {

void MessageBoxNotifier::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("KAVLO RX 4"), text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace kavlo
