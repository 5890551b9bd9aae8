#pragma once

#include "core/device/hid_controller.h"
#include "core/device/incoming_report.h"
#include "core/settings/network_search.h"
#include "core/settings/operations.h"
#include "core/settings/parameter_sink.h"
#include "core/settings/switchable_timer.h"
#include "core/settings/settings_record.h"
#include "gui/ui/form_services.h"
#include "gui/ui/notifier.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QTimeEdit;
class QTimer;

namespace Ui {
class TForm1;
}

// The program's one window. Its controls, the values the whole program shares and every event
// handler live here; the handlers of each area are in their own main_window_*.cpp file.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(const kavlo::FormServices& services, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by the names of the form.
    const std::unique_ptr<Ui::TForm1> ui;

    kavlo::SettingsRecord SettingsRecord;
    kavlo::HidDevice* CurrentDevice = nullptr;
    int LanguageIndex;
    QString ProgramVersion;
    QTimer* Timer1; // repeats the network scan request
    QTimer* Timer2; // ends a network search
    QTimer* Timer3; // status poll, every second for the whole run
    kavlo::HidController& JvHidDeviceController1;

    // Start values of the controls that depend on the moment and the language.
    void FormCreate();
    void ApplyLanguage();

    // Frames the value for the selected unit and writes it; nothing happens without one.
    void SendParameter(std::uint8_t code, std::string_view payload);
    // Payload text: one byte per character, the low 8 bits of each UTF-16 unit.
    static std::string toPayload(const QString& text);
    // Each byte as the character U+0000..U+00FF.
    static QString fromPayload(std::string_view payload);

    // The fixed blocking pauses between writes.
    void pause(int milliseconds);
    // Sends through SendParameter and pauses through pause(); what the operations write to.
    kavlo::ParameterSink& sink();

    // Message id in the current language.
    QString textOf(int id) const;
    // A modal message with text id in the current language.
    void showMessage(int textId, kavlo::MessageKind kind = kavlo::MessageKind::Warning);

    // Event handlers.
    void ComboBox_Choose_deviceClick();
    bool JvHidDeviceController1Enumerate(kavlo::HidDevice& device, int index);
    void JvHidDeviceController1DeviceChange();
    void JvHidDeviceController1DeviceData(kavlo::HidDevice& device, std::uint8_t reportId,
                                          std::span<const std::uint8_t> data);
    void Button_Get_current_parametersClick();
    void Button_Apply_Save_Wi_FiClick();
    void Button_Apply_Save_FanClick();
    void Button_Search_Wi_FiClick();
    void Timer1Timer();
    void Timer2Timer();
    void Button_Restore_default_parametersClick();
    void Button_Reset_filter_timerClick();
    void Timer3Timer();
    void RadioButton_masterClick();
    void RadioButton_slaveClick();
    void RadioButton_without_routerClick();
    void RadioButton_with_routerClick();
    void ComboBox_Security_WI_FIChange();
    void ComboBox_IP_SlaveChange();
    void JvIPAddress_IP_MasterKeyUp();
    void TrackBar_Humidity_sensorChange();
    void TrackBar_External_sensor2Change();
    void ComboBox_LanguageChange();
    void Label_User_ManualClick();

signals:
    // The device list has been rebuilt after a device-change event of the controller.
    void deviceChangeHandled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FormSink final : public kavlo::ParameterSink {
    public:
        explicit FormSink(TForm1& form) : m_form(form) {}
        void send(std::uint8_t code, std::string_view payload) override;
        void pause(std::chrono::milliseconds duration) override;

    private:
        TForm1& m_form;
    };

    // A window timer as the operations switch it: on only when it is off, so a running
    // interval is never restarted.
    class TimerSwitch final : public kavlo::SwitchableTimer {
    public:
        explicit TimerSwitch(QTimer* timer) : m_timer(timer) {}
        bool isOn() const override;
        void switchOn() override;
        void switchOff() override;

    private:
        QTimer* m_timer;
    };

    void setUpLook();
    void connectSignals();

    // Wi-Fi tab layout for the checked role and connection type.
    void applyWifiLayout();
    void disablePasswordIfOpenOwnNetwork();

    // Device list and reports.
    void releaseDevices();
    void showReport(const kavlo::IncomingReport& report);
    void setTimeField(QTimeEdit* field, std::uint32_t seconds);
    void showLinkState(QLabel* panel, bool connected, int connectedText, int disconnectedText);
    void tellNoAccessOnce();

    // Shows text from a unit or a scan whole, even beyond what the user may type.
    static void showUncut(QLineEdit* edit, const QString& text);

    // Operations.
    bool requireDevice();
    void reportApplyStop(kavlo::ApplyStop stop);
    void networkSearchReply(std::span<const std::uint8_t> data);

    const kavlo::FormServices m_services;
    FormSink m_sink{*this};
    // The device of each list entry, in list order; the list owns them until the next rebuild.
    std::vector<kavlo::HidDevice*> m_deviceEntries;
    bool m_noAccessTold = false;
    TimerSwitch m_repeatSearch{Timer1};
    TimerSwitch m_finishSearch{Timer2};
    kavlo::NetworkSearch m_networkSearch{m_repeatSearch, m_finishSearch};
};
