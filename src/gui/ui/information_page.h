/*
 * Declares the Information tab widget. Its form class is only forward-declared and owned through a
 * const unique_ptr, so the page's destructor must be defined in the source file.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class InformationPage;
}

namespace kavlo {

// The Information tab: the program's version and maker.
class InformationPage : public QWidget {
    Q_OBJECT

  public:
    explicit InformationPage(QWidget* parent = nullptr);
    ~InformationPage() override;

    void setProgramVersion(const QString& version);
    void applyLanguage(int languageIndex);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const std::unique_ptr<Ui::InformationPage> m_ui;
    // Kept so that each language change can rebuild the version caption.
    QString m_programVersion;
};

} // namespace kavlo
