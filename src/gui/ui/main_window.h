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
    void writeTimedOut() override;
    bool filterTimerShown() const override;
    void idle() override;
    void journalNotWritten(const std::string& reason) override;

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
    SettingValues formOf(SettingTab tab) const;

    // What was done and waits for the unit to confirm it: an apply read back, a restore read in,
    // a filter reset sent. What the apply wrote of the settings the tab showed.
    enum class Done : std::uint8_t { WifiApply, FanApply, Restore, FilterReset };
    struct Pending {
        Done done;
        std::uint64_t unit = 0;
        SettingValues written;
        // After a filter reset: the count the unit reported since (seconds).
        std::optional<int> filterSeconds;
        // Another program drove the unit or it held a write: what was asked was not all sent.
        bool refused = false;
    };
    struct Status {
        int textId = 0;
        std::vector<int> captionIds;
        // The record of what was done could not be kept in the journal.
        bool journalNotWritten = false;
    };
    // What the window found the unit did, for the journal; it is worded on the status line.
    void recordVerdict(Outcome outcome, std::vector<std::string> differing = {});
    // What the window says it did: a text of the table, then the settings it names, by caption.
    void showStatus(int textId, std::vector<int> captionIds = {});
    void paintStatus();
    // The rows of a tab's apply that the tab shows now, or that it does not show.
    std::vector<const SettingRow*> rowsOf(SettingTab tab, bool shown) const;
    // Before an apply to a unit whose settings the window has not received: what would be
    // overwritten, and whether to go on.
    bool confirmUnreceivedApply(SettingTab tab, std::uint64_t unitId);
    bool askAbout(std::uint64_t unitId, const QString& question);
    void apply(SettingTab tab);
    void awaitDone(Pending pending);
    // The read chain has brought every setting of the selected unit into the window.
    void settingsReceived();
    void filterTimerReported(int seconds);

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
    // The unit whose settings the window shows, read in full since it was listed (0: none).
    std::uint64_t m_receivedUnit = 0;
    std::optional<Pending> m_pending;
    // What the status line says, kept apart from its words so that a change of language rewords it.
    Status m_status;
};

} // namespace kavlo
