#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class FilterPage;
}

namespace kavlo {

// The Filter tab: the unit's filter timer and its reset.
class FilterPage : public QWidget {
    Q_OBJECT

  public:
    explicit FilterPage(QWidget* parent = nullptr);
    ~FilterPage() override;

    // The page's controls in the order the Tab key visits them, after the window's own.
    QList<QWidget*> focusOrder() const;

  private:
    friend class MainWindow;
    const std::unique_ptr<Ui::FilterPage> m_ui;
};

} // namespace kavlo
