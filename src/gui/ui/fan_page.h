#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class FanPage;
}

namespace kavlo {

// The Fan tab: switch-off permission, air direction or humidity scenario, sensors and timers.
class FanPage : public QWidget {
    Q_OBJECT

  public:
    explicit FanPage(QWidget* parent = nullptr);
    ~FanPage() override;

    // The page's controls in the order the Tab key visits them, after the window's own.
    QList<QWidget*> focusOrder() const;

  private:
    friend class MainWindow;
    const std::unique_ptr<Ui::FanPage> m_ui;
};

} // namespace kavlo
