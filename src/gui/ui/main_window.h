#pragma once

#include "core/session/unit_session.h"
#include "gui/ui/form_services.h"
#include "gui/ui/notifier.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class MainWindow;
}

namespace kavlo {

class KeyboardAccess;

// The program's one window. It shows what the unit session reports and hands the user's clicks
// to it; what goes to a unit and when is the session's business. The window holds what spans the
// tabs (the device list, role and connection type, language, messages); each tab is a page class
// that paints its own fields and reads them back into the session's form values.
class MainWindow : public QWidget, private SessionListener {
    Q_OBJECT

  public:
    explicit MainWindow(const FormServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    UnitSession& session() { return m_session; }
    const UnitSession& session() const { return m_session; }
    int languageIndex() const { return m_languageIndex; }
    // Shows the window in another language without storing the choice (the demo's pictures).
    void showLanguage(int languageIndex);
    // Message id in the current language.
    QString textOf(int id) const;

    // Ends the program's work with the units: a running batch completes and a search ends with
    // its end sequence; done runs afterwards (at once when nothing is under way).
    void finishThen(std::function<void()> done);

  signals:
    // The device list has been rebuilt after a device-change event of the controller.
    void deviceChangeHandled();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void selectDevice();
    void readSettings();
    void applyWifiSettings();
    void applyFanSettings();
    void searchNetworks();
    void restoreDefaults();
    void resetFilterTimer();
    void changeLanguage();

  private:
    // What the session reports.
    void unitsChanged() override;
    void formChanged(const std::vector<FormUpdate>& updates) override;
    void networkFound(const std::string& name) override;
    void searchFoundNothing() override;
    void searchEnded() override;
    void unitNotAccessible() override;
    void unitInUse() override;
    bool filterTimerShown() const override;

    void setUpLook();
    void connectSignals();
    void startUp();
    void applyLanguage();
    // Access keys and screen-reader names for the captions as they now read.
    void refreshAccess();

    // The Wi-Fi page's fields for the checked role and connection type.
    void showWifiMode(bool passwordAllowed);

    void showSelectedUnit();
    void describeUnitEntry(int index);
    void showUpdate(const FormUpdate& update);
    void showMessage(int textId, MessageKind kind = MessageKind::Warning);
    void showNoUnit();
    void reportApplyStop(std::optional<SettingStop> stop);
    SettingValues wifiForm() const;

    const std::unique_ptr<Ui::MainWindow> m_ui;
    const FormServices m_services;
    int m_languageIndex;
    UnitSession m_session;
    bool m_closing = false;
    KeyboardAccess* m_keyboard = nullptr;
    std::uint64_t m_shownUnit = 0; // the unit whose serial number the label may show
    // The serial number each unit told, for the device list's descriptions; by the unit's id, as
    // a node may be handed to another unit.
    std::map<std::uint64_t, QString> m_serials;
};

} // namespace kavlo
