#pragma once

#include "core/settings/settings_json.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {

// One change made to a unit, as the journal keeps it: one JSON object on one line of the user's
// journal (JSON Lines), written once the operation's verdict is known.

enum class JournalFace : std::uint8_t { Window, Command };

enum class JournalOperation : std::uint8_t {
    WifiApply,       // the window's Wi-Fi Apply/Save
    FanApply,        // the window's Fan Apply/Save
    Apply,           // both batches, as `apply` and `set` send them
    RestoreDefaults,
    FilterReset,
};

// What the unit did with the operation, as the face that ran it found.
enum class Outcome : std::uint8_t {
    Held,            // the unit reads back every value written
    HeldDifferently, // it reads back other values for Verdict::differing
    NotTaken,        // it refused the batch, went or stopped answering before it was sent
    Unconfirmed,     // sent, but the unit did not answer the read back
    Stopped,         // a signal stopped the command once the batch under way was sent whole
};

struct Verdict {
    Outcome outcome = Outcome::Unconfirmed;
    std::vector<std::string> differing; // keys, with HeldDifferently
    std::optional<int> exitStatus;      // a command's
    std::string signal;                 // "SIGINT", with Stopped

    bool operator==(const Verdict&) const = default;
};

struct JournalRecord {
    std::chrono::system_clock::time_point when;
    std::string localTime; // "2026-12-14T11:02:03+01:00": the installer's own clock
    JournalFace face = JournalFace::Window;
    std::string commandLine; // a command's, its secrets masked
    std::string settingsFile; // the digest of the settings file a command applied (fileDigest)
    std::string serial;
    std::string model;
    std::string node;
    JournalOperation operation = JournalOperation::Apply;
    // {"key", "old", "new"} for each setting changed; the password as {"key", "changed": true}.
    Json changes = Json::array();
    Verdict verdict;
    // wifi_link_state and master_link_state of the first status poll after the operation.
    Json links = Json::object();
    // The unit's settings after the operation, the password left out.
    Json settings = Json::object();
};

std::string_view operationKey(JournalOperation operation);
std::string_view outcomeKey(Outcome outcome);

// "2026-12-14T10:02:03Z"
std::string utcText(std::chrono::system_clock::time_point when);
std::optional<std::chrono::system_clock::time_point> parseUtcText(std::string_view text);

Json recordJson(const JournalRecord& record);
// One line, without its line end.
std::string journalLine(const JournalRecord& record);
// A line that is not a whole record of this program gives none.
std::optional<JournalRecord> parseJournalLine(std::string_view line);

// What tells one settings file from another: FNV-1a of its text, in hex.
std::string fileDigest(std::string_view text);

// What changed from before to after, by key; a secret only as changed or not. A key before lacks
// is changed from null.
Json changesBetween(const Json& before, const Json& after);
// The settings without their secrets.
Json withoutSecrets(Json settings);

} // namespace kavlo
