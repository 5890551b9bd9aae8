#pragma once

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

  private:
    friend class MainWindow;
    const std::unique_ptr<Ui::InformationPage> m_ui;
};

} // namespace kavlo
