/*
 * Turns a JournalRecord into one line of JSON and back, with the pieces both directions share:
 * enum keys, UTC timestamps, a settings file digest, the list of changes and secret removal.
 * recordJson writes the fields parseJournalLine reads; parsing needs format 1, a valid utc time, a
 * known operation and a known outcome, and leaves every other field at its default when it is
 * missing or has the wrong type. Settings pass through withoutSecrets on both paths.
 */
#include "core/journal/journal_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace kavlo {
namespace {

using namespace std::chrono;

// Each key's position must match the declaration order of JournalOperation, because the enum's
// value is the index in both directions; the same holds for kOutcomeKeys and Outcome.
constexpr std::array<std::string_view, 5> kOperationKeys{"wifi_apply", "fan_apply", "apply", "restore_defaults",
                                                         "filter_reset"};
constexpr std::array<std::string_view, 5> kOutcomeKeys{"held", "held_differently", "not_taken", "unconfirmed",
                                                       "stopped"};

template <typename E, std::size_t N>
std::optional<E> enumOf(const std::array<std::string_view, N>& keys, const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto found = std::ranges::find(keys, value.get_ref<const std::string&>());
    if (found == keys.end())
        return std::nullopt;
    return static_cast<E>(found - keys.begin());
}

std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    // The whole span must lie within text and parse as one number; "1a" in a two-character span
    // fails because from_chars stops before its end.
    if (from + count > text.size())
        return std::nullopt;
    const char* begin = text.data() + from;
    const auto [end, error] = std::from_chars(begin, begin + count, value);
    if (error != std::errc() || end != begin + count)
        return std::nullopt;
    return value;
}

std::string textOr(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // A missing key or a value of another type gives an empty string instead of failing, which is
    // what lets optional fields default.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::string_view operationKey(JournalOperation operation)
{
    return kOperationKeys[static_cast<std::size_t>(operation)];
}

std::string_view outcomeKey(Outcome outcome)
{
    return kOutcomeKeys[static_cast<std::size_t>(outcome)];
}

std::string utcText(system_clock::time_point when)
{
    // floor rounds toward earlier days, so times before the epoch still land on the right date;
    // sub-second parts are dropped, not rounded.
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<system_clock::time_point> parseUtcText(std::string_view text)
{
    // Only the exact 20-character form utcText writes is accepted: no fractions and no offset
    // other than Z.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2), h = digits(text, 11, 2),
               mi = digits(text, 14, 2), s = digits(text, 17, 2);
    // A second of 60 is allowed; it is added as 60 seconds, so 10:02:60 reads as 10:03:00.
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 60)
        return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    // Rejects days a month lacks, such as day 31 in a 30-day month or February 29 outside a leap
    // year.
    if (!date.ok())
        return std::nullopt;
    return sys_days(date) + hours(*h) + minutes(*mi) + seconds(*s);
}

Json recordJson(const JournalRecord& record)
{
    Json verdict = Json::object();
    verdict["outcome"] = outcomeKey(record.verdict.outcome);
    if (!record.verdict.differing.empty())
        verdict["differing"] = record.verdict.differing;
    if (record.verdict.exitStatus)
        verdict["exit_status"] = *record.verdict.exitStatus;
    if (!record.verdict.signal.empty())
        verdict["signal"] = record.verdict.signal;
    Json program = Json::object();
    // Only a command's record carries its command line; parseJournalLine leaves it empty when it
    // is absent.
    program["face"] = record.face == JournalFace::Window ? "window" : "command";
    if (record.face == JournalFace::Command)
        program["command_line"] = record.commandLine;
    if (!record.settingsFile.empty())
        program["settings_file"] = record.settingsFile;
    return Json{
        {"format", 1},
        {"utc", utcText(record.when)},
        {"local", record.localTime},
        {"program", program},
        {"unit", {{"serial_number", record.serial}, {"model", record.model}, {"node", record.node}}},
        {"operation", operationKey(record.operation)},
        {"changes", record.changes},
        {"verdict", verdict},
        {"links", record.links},
        {"settings", withoutSecrets(record.settings)},
    };
}

// An indent of -1 keeps the dump on one line, and invalid UTF-8 in a string is replaced instead of
// making dump throw.
std::string journalLine(const JournalRecord& record)
{
    // Names from units are bytes as they came: never let one break the line's JSON.
    return recordJson(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<JournalRecord> parseJournalLine(std::string_view line)
{
    // With exceptions off, bad JSON is marked discarded instead of throwing, so a cut line simply
    // gives none.
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.value("format", 0) != 1)
        return std::nullopt;
    JournalRecord record;
    const auto when = parseUtcText(textOr(json, "utc"));
    const auto operation = enumOf<JournalOperation>(kOperationKeys, json.value("operation", Json()));
    // A missing unit, program or verdict defaults to an empty object, so only utc, operation and
    // the verdict's outcome are required.
    const Json unit = json.value("unit", Json::object());
    const Json program = json.value("program", Json::object());
    const Json verdict = json.value("verdict", Json::object());
    if (!when || !operation || !unit.is_object() || !program.is_object() || !verdict.is_object())
        return std::nullopt;
    const auto outcome = enumOf<Outcome>(kOutcomeKeys, verdict.value("outcome", Json()));
    if (!outcome)
        return std::nullopt;
    record.when = *when;
    record.operation = *operation;
    record.localTime = textOr(json, "local");
    // Any face other than "command", including none, reads as Window.
    record.face = textOr(program, "face") == "command" ? JournalFace::Command : JournalFace::Window;
    record.commandLine = textOr(program, "command_line");
    record.settingsFile = textOr(program, "settings_file");
    record.serial = textOr(unit, "serial_number");
    record.model = textOr(unit, "model");
    record.node = textOr(unit, "node");
    record.verdict.outcome = *outcome;
    if (const auto differing = verdict.find("differing"); differing != verdict.end() && differing->is_array())
        for (const Json& key : *differing)
            if (key.is_string())
                record.verdict.differing.push_back(key.get<std::string>());
    if (const auto status = verdict.find("exit_status"); status != verdict.end() && status->is_number_integer())
        record.verdict.exitStatus = status->get<int>();
    record.verdict.signal = textOr(verdict, "signal");
    for (const auto& [field, key] : {std::pair{&record.changes, "changes"}, std::pair{&record.links, "links"},
                                     std::pair{&record.settings, "settings"}}) {
        const auto found = json.find(key);
        // A field is copied only when its type matches the default (an array for changes, objects
        // for the others); otherwise the default stays.
        if (found != json.end() && found->type() == field->type())
            *field = *found;
    }
    // A hand-edited line still never brings a secret into a report.
    record.settings = withoutSecrets(std::move(record.settings));
    return record;
}

std::string fileDigest(std::string_view text)
{
    // Bytes are folded in one at a time, xor before multiply, into a 64-bit unsigned value that
    // wraps on overflow.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

Json changesBetween(const Json& before, const Json& after)
{
    Json changes = Json::array();
    // Only the keys of after are visited, so a key that after drops is not reported. For example,
    // before {a:1} and after {a:1,b:2} give one change: b from null to 2.
    for (const auto& [key, value] : after.items()) {
        const auto old = before.find(key);
        const Json from = old == before.end() ? Json(nullptr) : *old;
        if (from == value)
            continue;
        // A secret's old and new values never enter the list, only the fact that it changed.
        if (isSecretKey(key))
            changes.push_back({{"key", key}, {"changed", true}});
        else
            changes.push_back({{"key", key}, {"old", from}, {"new", value}});
    }
    return changes;
}

Json withoutSecrets(Json settings)
{
    if (!settings.is_object())
        return Json::object();
    for (auto it = settings.begin(); it != settings.end();)
        it = isSecretKey(it.key()) ? settings.erase(it) : std::next(it);
    return settings;
}

} // namespace kavlo
