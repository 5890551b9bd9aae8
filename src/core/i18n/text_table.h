#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavlo {

inline constexpr int kLanguageCount = 10;
inline constexpr int kEnglish = 1;

// Messages 0..630 are the window's captions and messages; the ones above extend the table
// for situations the program reports on its own.
inline constexpr int kMessageNoValueChosen = 640; // followed by the caption of the setting
inline constexpr int kMessageNoAccess = 650;      // a unit is listed but may not be opened
inline constexpr int kMessageLanguageNotSaved = 660; // the choice could not be stored; kept for this run
inline constexpr int kMessageNoNetworkFound = 670;  // a search ended without a reply
inline constexpr int kMessageNameTooLong = 680;      // the network name is over 32 bytes
inline constexpr int kMessagePasswordTooLong = 690;  // the password is over 60 bytes
inline constexpr int kMessageNoMarkPlace = 700;      // a second copy could not be kept from starting
inline constexpr int kMessageOk = 710;               // the button that closes a message box
inline constexpr int kMessageShowPassword = 720;   // the eye beside the password
inline constexpr int kMessageWifiLinkName = 730;   // what a screen reader calls the Wi-Fi state panel
inline constexpr int kMessageMasterLinkName = 740; // ... the master state panel
inline constexpr int kMessageFilterTimerName = 750; // ... the filter timer read-out
inline constexpr int kMessageNoUnit = 760;        // an action needs a unit and none is listed
inline constexpr int kMessageBytesPerLetter = 770; // what a byte limit means for letters beyond A-Z
inline constexpr int kMessagePasswordBytes = 780;  // ... and the password's byte limit beside its characters
inline constexpr int kMessageUnitInUse = 790;     // another program drives the unit
inline constexpr int kMessageControlCharacter = 800; // a network name or password holds one
inline constexpr int kMessageConfirmRestore = 810; // asked before the factory settings are restored
inline constexpr int kMessageConfirmFilterReset = 820;
inline constexpr int kMessageYes = 830;            // the buttons of a question
inline constexpr int kMessageNo = 840;
inline constexpr int kMessageApplyUnread = 850;    // an apply to a unit whose settings were not received
inline constexpr int kMessageApplyHidden = 860;    // ... followed by the settings the tab does not show
inline constexpr int kMessageApplyAnyway = 870;    // ... and the question
inline constexpr int kStatusWifiWritten = 880;     // the status line after an apply read back unchanged
inline constexpr int kStatusFanWritten = 890;
inline constexpr int kStatusReadBackDiffers = 900; // followed by the captions of the settings that differ
inline constexpr int kStatusNotReadBack = 910;     // the unit did not answer the read back
inline constexpr int kStatusFilterReset = 920;
inline constexpr int kStatusRestored = 930;
inline constexpr int kStatusFilterNotReset = 940;    // the filter timer reads back its old count
inline constexpr int kStatusFilterNotReadBack = 950; // the unit did not answer the timer's read back
inline constexpr int kMessageWriteTimedOut = 960;    // the unit held a written report past the limit
inline constexpr int kMessageCount = 97;
inline constexpr int kTextCount = kMessageCount * kLanguageCount;

// Entry id + language index is message id in that language (UTF-8).
extern const std::array<const char*, kTextCount> TextTable;

// The items of the language list, in column order.
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageItems{
    "РУС", "ENG", "中文", "УКР", "DEU", "DAN", "POL", "NOR", "SWE", "FIN"};

// The system whose words a message uses where it names a path, a file or a step of one system
// (the table's entries are Linux's; system_texts.cpp has the Windows forms).
enum class System { Linux, Windows };
#ifdef _WIN32
inline constexpr System kThisSystem = System::Windows;
#else
inline constexpr System kThisSystem = System::Linux;
#endif

// Message id in the given language, in the form of the system; an id or language outside the
// table gives "".
std::string_view text(int id, int languageIndex, System system = kThisSystem);

// Captions composed of several pieces.
// The read-outs beside the threshold sliders, of a threshold in percent.
std::string humidityReadout(int percent, int languageIndex); // "70 %RH"
std::string voltageReadout(int percent);                     // "50 %"
std::string filterTimerText(std::uint32_t seconds, int languageIndex);
std::string versionCaption(std::string_view programVersion, int languageIndex);
// 190 in master mode without router, 200 otherwise.
int passwordCaptionId(bool master, bool withoutRouter);

} // namespace kavlo
