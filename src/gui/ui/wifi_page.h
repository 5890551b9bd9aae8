#pragma once

#include "core/device/unit_text.h"
#include "core/settings/form_mapping.h"
#include "gui/ui/setting_controls.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace Ui {
class WifiPage;
}

namespace kavlo {

// The Wi-Fi tab: the network the unit joins or opens, its search and the connection state. Which
// of its fields show follows the role and connection type the window's top panels choose.
class WifiPage : public QWidget {
    Q_OBJECT

  public:
    explicit WifiPage(QWidget* parent = nullptr);
    ~WifiPage() override;

    // Without a unit the connection panels read as lost; a unit's panels wait for its next report.
    void applyLanguage(int languageIndex, bool unitSelected);

    // The fields for a role and connection type. A choice of slave or of a router allows a
    // password; a choice of master or of no router takes it away in an open own network.
    void showMode(bool master, bool withoutRouter, bool passwordAllowed);

    // Paints a Wi-Fi field or a connection state; false for a field of another page.
    bool showUpdate(const FormUpdate& update);
    // No unit: both connection panels show lost.
    void showLinksLost();

    // The page as the apply reads it, in the unit's values; the role and connection type are the
    // window's.
    SettingValues form() const;
    // Whether the page shows the control of a setting now: not where it or a panel holding it is
    // hidden. False for a setting that is not the page's.
    bool showsSetting(std::uint8_t code) const;

    // A search: the name field waits for the first name found and gets the typed name back when
    // the search ends without one.
    void beginSearch();
    void showFoundNetwork(const std::string& name);
    void endSearch();

  signals:
    void applyClicked();
    void searchClicked();

  private slots:
    void securityChanged();
    void slaveAddressModeChanged();
    void copyMasterAddressToGateway();

  private:
    void applyLayout();
    void disablePasswordIfOpenOwnNetwork();
    void showLinkState(QLabel* panel, bool connected, int connectedText, int disconnectedText);
    std::string nameBytesToSend() const;

    // Shows text from a unit or a scan whole, even beyond what the user may type.
    static void showUncut(QLineEdit* edit, const QString& text);

    const std::unique_ptr<Ui::WifiPage> m_ui;
    int m_languageIndex = 0;
    bool m_master = true;
    bool m_withoutRouter = true;
    // The name and password as the unit last sent them, so an unedited text goes back as the same
    // bytes, whatever their encoding.
    UnitText m_nameFromUnit;
    UnitText m_passwordFromUnit;
    // The network name shown before a search put its waiting text in the field.
    std::optional<QString> m_nameBeforeSearch;
};

} // namespace kavlo
