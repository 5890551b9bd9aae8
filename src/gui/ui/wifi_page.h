#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WifiPage;
}

namespace kavlo {

// The Wi-Fi tab: the network the unit joins or opens, its search and the connection state.
class WifiPage : public QWidget {
    Q_OBJECT

  public:
    explicit WifiPage(QWidget* parent = nullptr);
    ~WifiPage() override;

    // The page's controls in the order the Tab key visits them, after the window's own.
    QList<QWidget*> focusOrder() const;

  private:
    friend class MainWindow;
    const std::unique_ptr<Ui::WifiPage> m_ui;
};

} // namespace kavlo
