/*
 * Turns journal records of commissioned units into a report, either an HTML page for printing or a
 * CSV for a spreadsheet, in one language of the text table. Both first reduce the records to one
 * per unit with lastRecordOfEachUnit, then fill one row per unit from kColumns, whose functions
 * render each cell from the record's settings, verdict and link states. Cells and the page's
 * per-unit settings tables show a setting only where belongs() says the unit's window would show
 * it, worded as the window words it. Text bound for HTML passes through escaped(), and text bound
 * for CSV through csvField().
 */
#include "core/journal/commissioning_report.h"

#include "core/device/param_codes.h"
#include "core/i18n/text_table.h"
#include "core/device/unit_model.h"
#include "core/settings/setting_table.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kavlo {
namespace {

using namespace std::chrono;

// Copies the table text so callers can join it with +. An id or language outside the table gives
// an empty string.
std::string textIn(int id, int language)
{
    return std::string(text(id, language));
}

// A text that leads on to what follows it: a blank after its colon, none after a full-width one.
std::string leadIn(int id, int language)
{
    const std::string lead = textIn(id, language);
    // Example: a lead text ending in an ASCII colon gets one blank appended, so the value follows
    // after a space. One ending in the full-width colon is returned as it stands.
    return lead.ends_with("\xEF\xBC\x9A") ? lead : lead + " ";
}

// A caption as a heading: without the limits in brackets or the colon that leads on.
std::string nameOf(int captionId, int language)
{
    std::string name = textIn(captionId, language);
    // Removes trailing blanks and colons, then leading blanks, then one trailing full-width colon.
    // A blank left before that colon is removed by the second call.
    const auto trim = [&name] {
        while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
            name.pop_back();
        while (name.starts_with(' '))
            name.erase(0, 1);
        // The full-width colon of Chinese captions.
        if (name.ends_with("\xEF\xBC\x9A"))
            name.resize(name.size() - 3);
    };
    trim();
    // Cuts from the last opening bracket of either form, ASCII first. The at > 0 test keeps a
    // caption that begins with a bracket from becoming empty. Example: "Password (8-60):" trims to
    // "Password (8-60)", is cut to "Password ", and the second trim gives "Password".
    for (const std::string_view open : {std::string_view("("), std::string_view("\xEF\xBC\x88")})
        if (const std::size_t at = name.rfind(open); at != std::string::npos && at > 0)
            name.resize(at);
    trim();
    return name;
}

// A setting's value as the window shows it, in the language: a choice by its caption, a flag as
// yes or no.
std::string valueShown(const SettingRow& row, const Json& value, int language)
{
    if (value.is_boolean())
        return textIn(value.get<bool>() ? kMessageYes : kMessageNo, language);
    // Whole numbers print in decimal. Slider rows add " %", so a value of 70 on a slider row shows
    // as "70 %".
    if (value.is_number_integer())
        return std::to_string(value.get<long long>()) + (row.control == SettingControl::Slider ? " %" : "");
    // Any other JSON type, such as a float, null, array or object, shows as an empty cell.
    if (!value.is_string())
        return "";
    const std::string& word = value.get_ref<const std::string&>();
    // A choice word shows as its caption when findWord knows it and its captionId is not 0. An
    // unknown word, and every non-choice string such as a name or an address, shows as stored.
    if (row.kind == SettingKind::Choice)
        if (const ChoiceWord* choice = findWord(row, word); choice && choice->captionId != 0)
            return textIn(choice->captionId, language);
    return word;
}

// Whether the unit's window would show the setting: its model has it, and the Wi-Fi tab shows
// it for the unit's role and connection type. A unit reports every value it stores, also those
// its mode leaves unused.
bool belongs(const SettingRow& row, const Json& settings, std::string_view model)
{
    // Any model name other than the CalyxDuo one is checked as a Calyx.
    if (!appliesTo(row.models, model == modelName(UnitModel::CalyxDuo) ? UnitModel::CalyxDuo : UnitModel::Calyx))
        return false;
    // Rows off the Wi-Fi tab depend on the model alone. So do the role and connection rows, which
    // choose the tab's layout.
    if (row.tab != SettingTab::Wifi || row.code == ParamDeviceMode || row.code == ParamConnectionType)
        return true;
    const auto mode = settings.find("device_mode");
    const auto connection = settings.find("connection_type");
    // Without both choices on record the layout cannot be told, so the row is kept instead of
    // hidden.
    if (mode == settings.end() || connection == settings.end())
        return true;
    // The role maps to 1 for "master" and 0 otherwise; the connection maps to 1 for "with_router"
    // and 2 otherwise. The row belongs when its layouts mask shares a bit with that layout.
    // Example: a slave without a router is checked against wifiLayout(0, 2).
    return (row.layouts & wifiLayout(*mode == "master" ? 1 : 0, *connection == "with_router" ? 1 : 2)) != 0;
}

std::string shownOf(const JournalRecord& record, std::string_view key, int language)
{
    const SettingRow* row = findSetting(key);
    const auto value = record.settings.find(std::string(key));
    // Empty when the key has no setting row, the record lacks the value, or the unit's window
    // would not show it. A column therefore stays blank for settings the unit's mode leaves
    // unused.
    return row && value != record.settings.end() && belongs(*row, record.settings, record.model)
               ? valueShown(*row, *value, language)
               : std::string();
}

std::string verdictShown(const Verdict& verdict, int language)
{
    switch (verdict.outcome) {
    case Outcome::Held: return textIn(kReportHeld, language);
    case Outcome::HeldDifferently: {
        // Lists each differing setting by its heading, joined by ", ". "filter_timer" has no
        // setting row, so it takes the timer read-out's name; any other key without a row shows as
        // the key itself.
        std::string line = leadIn(kReportHeldDifferently, language);
        for (std::size_t i = 0; i < verdict.differing.size(); ++i) {
            const SettingRow* row = findSetting(verdict.differing[i]);
            line += (i ? ", " : "") + (row ? nameOf(row->captionId, language)
                                         : verdict.differing[i] == "filter_timer" ? nameOf(kMessageFilterTimerName, language)
                                                                                  : verdict.differing[i]);
        }
        return line;
    }
    case Outcome::NotTaken: return textIn(kReportNotTaken, language);
    case Outcome::Unconfirmed: return textIn(kReportUnconfirmed, language);
    case Outcome::Stopped: break;
    }
    // Reached by Stopped and by any outcome value that no case names. The signal, when present,
    // follows in brackets.
    return textIn(kReportStopped, language) + (verdict.signal.empty() ? "" : " (" + verdict.signal + ")");
}

std::string linksShown(const Json& links, int language)
{
    std::string shown;
    // Each link key pairs with two caption ids. The first is shown when the state is "connected",
    // the second for any other state string.
    for (const auto& [key, up, down] : {std::tuple{"wifi_link_state", 270, 280}, std::tuple{"master_link_state", 290, 300}}) {
        const auto state = links.find(key);
        // A missing or non-string state is skipped, so a record without link states gives an empty
        // cell.
        if (state == links.end() || !state->is_string())
            continue;
        shown += (shown.empty() ? "" : "; ") + textIn(*state == "connected" ? up : down, language);
    }
    return shown;
}

std::string fanShown(const JournalRecord& record, int language)
{
    const Json& settings = record.settings;
    std::vector<std::string> parts;
    // These two go through shownOf, so the model and layout filter applies. Empty values are
    // dropped.
    for (const std::string_view key : {"fan_direction", "humidity_scenario"})
        if (std::string value = shownOf(record, key, language); !value.empty())
            parts.push_back(std::move(value));
    // Each sensor flag pairs with its threshold key. The relay sensor has none, which the empty
    // key marks.
    const std::pair<std::string_view, std::string_view> sensors[] = {{"humidity_sensor_on", "humidity_threshold"},
                                                                     {"relay_sensor_on", ""},
                                                                     {"voltage_sensor_on", "voltage_threshold"}};
    for (const auto& [on, threshold] : sensors) {
        const auto flag = settings.find(std::string(on));
        // Only a flag that is JSON true counts. A missing flag, false, or a non-boolean value
        // leaves the sensor out.
        if (flag == settings.end() || *flag != true)
            continue;
        // Relies on every key in sensors having a row in the setting table, since the pointer
        // findSetting returns is used without a check; the same holds for the threshold keys
        // below.
        std::string part = nameOf(findSetting(on)->captionId, language);
        // The threshold is added only for sensors that have one and only when the record holds it,
        // rendered by valueShown after the sensor's heading.
        if (const auto level = settings.find(std::string(threshold)); !threshold.empty() && level != settings.end())
            part += " " + valueShown(*findSetting(threshold), *level, language);
        parts.push_back(std::move(part));
    }
    std::string shown;
    for (const std::string& part : parts)
        shown += (shown.empty() ? "" : "; ") + part;
    return shown;
}

std::string addressesShown(const JournalRecord& record, int language)
{
    const Json& settings = record.settings;
    std::string shown;
    const auto add = [&shown](std::string part) {
        if (!part.empty())
            shown += (shown.empty() ? "" : "; ") + part;
    };
    // A slave's own address mode and address come first; a master never lists them.
    const bool slave = settings.value("device_mode", "") == "slave";
    if (slave) {
        add(shownOf(record, "slave_ip_mode", language));
        // The own address is listed only when the mode is not "dhcp". A missing mode reads as ""
        // and so counts as not dhcp.
        if (const std::string own = shownOf(record, "slave_address", language); settings.value("slave_ip_mode", "") != "dhcp" && !own.empty())
            add(nameOf(230, language) + " " + own);
    }
    // The master and gateway addresses are added for every role, each behind its caption's
    // heading, whenever shownOf finds them shown.
    for (const auto& [key, caption] : {std::pair{"master_address", 220}, std::pair{"gateway_address", 630}})
        if (const std::string address = shownOf(record, key, language); !address.empty())
            add(nameOf(caption, language) + " " + address);
    return shown;
}

// One column of the unit summary. The HTML table and the CSV share these columns, so both keep the
// same order and contents.
struct Column {
    int captionId;
    // Share of the HTML table's width in percent; the widths in kColumns add up to 100. The CSV
    // ignores it.
    int widthPercent;
    // Renders the cell from the unit's kept record and the report options. It is a plain function
    // pointer, so only lambdas without captures fit.
    std::string (*value)(const JournalRecord&, const ReportOptions&);
};

// Ordered as the report's columns, left to right. Ids written as plain numbers are caption ids
// from the window's part of the table.
const Column kColumns[] = {
    {kReportSerialNumber, 12, [](const JournalRecord& r, const ReportOptions&) { return r.serial; }},
    {kReportModel, 5, [](const JournalRecord& r, const ReportOptions&) { return r.model; }},
    {kReportRole, 5, [](const JournalRecord& r, const ReportOptions& o) { return shownOf(r, "device_mode", o.language); }},
    {240, 6, [](const JournalRecord& r, const ReportOptions& o) {
         // The slave number is blank for a master or a record with no role, even if the unit
         // stores one.
         return r.settings.value("device_mode", "") == "slave" ? shownOf(r, "slave_number", o.language) : std::string();
     }},
    {kReportConnection, 8, [](const JournalRecord& r, const ReportOptions& o) { return shownOf(r, "connection_type", o.language); }},
    {130, 9, [](const JournalRecord& r, const ReportOptions& o) { return shownOf(r, "wifi_name", o.language); }},
    {210, 6, [](const JournalRecord& r, const ReportOptions& o) { return shownOf(r, "wifi_channel", o.language); }},
    {kReportAddresses, 12, [](const JournalRecord& r, const ReportOptions& o) { return addressesShown(r, o.language); }},
    {100, 12, [](const JournalRecord& r, const ReportOptions& o) { return fanShown(r, o.language); }},
    {kReportLastWritten, 7, [](const JournalRecord& r, const ReportOptions& o) { return localTimeShown(r.when, o.utcOffset); }},
    {kReportResult, 10, [](const JournalRecord& r, const ReportOptions& o) { return verdictShown(r.verdict, o.language); }},
    {kReportLinks, 8, [](const JournalRecord& r, const ReportOptions& o) { return linksShown(r.links, o.language); }},
};

// Escapes the four characters that would end text or a quoted attribute value in HTML, so values
// taken from a unit cannot add markup.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // A control character from a unit's name has no place in a page.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

std::string csvField(const std::string& text)
{
    // A field a spreadsheet would take for a formula is kept as text.
    std::string field = !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos ? "'" + text : text;
    // Every field is quoted and its inner quotes doubled, so commas and line breaks in a value
    // stay inside one field. Example: a"b becomes "a""b", and -5 becomes "'-5".
    std::string out = "\"";
    for (const char c : field)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string titleOf(const ReportOptions& options)
{
    // A title given in the options replaces the table's default title.
    return options.title.empty() ? textIn(kReportTitle, options.language) : options.title;
}

std::string spanShown(const std::vector<JournalRecord>& units, const ReportOptions& options)
{
    std::optional<system_clock::time_point> from = options.span.from;
    // Without a given start, the period starts at the earliest of the records kept per unit. With
    // neither, the start side is left blank and only the end shows.
    if (!from && !units.empty())
        from = std::ranges::min(units, {}, &JournalRecord::when).when;
    return (from ? localTimeShown(*from, options.utcOffset) : std::string()) + " \xE2\x80\x93 " +
           localTimeShown(options.span.to, options.utcOffset);
}

// HTML's lang of a column of the text table.
constexpr std::string_view kLanguageTags[kLanguageCount] = {"ru", "en", "zh", "uk", "de", "da", "pl", "nb", "sv", "fi"};

constexpr std::string_view kStyle = R"(
@page { size: A4 landscape; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", "WenQuanYi Micro Hei", "Microsoft YaHei", "Segoe UI", sans-serif;
       font-size: 10pt; color: #000; background: #fff; margin: 0 auto; max-width: 277mm; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 12pt; margin: 6mm 0 2mm; }
h3 { font-size: 10.5pt; margin: 4mm 0 1mm; }
table { border-collapse: collapse; width: 100%; }
table.units { table-layout: fixed; font-size: 7.5pt; }
th, td { border: 0.3mm solid #777; padding: 0.8mm 1.2mm; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
thead th { background: #e8e8e8; font-size: 7pt; overflow-wrap: break-word; hyphens: auto; }
table.settings { width: auto; min-width: 50%; font-size: 8.5pt; }
table.settings th { font-weight: normal; background: #f4f4f4; }
section.unit { break-inside: avoid; page-break-inside: avoid; }
@media print {
  body { max-width: none; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; page-break-inside: avoid; }
}
)";

} // namespace

// Floors to whole seconds and shifts the instant by the offset before formatting it as UTC, so the
// text reads as time at that offset.
std::string localTimeShown(system_clock::time_point when, seconds utcOffset)
{
    const std::string utc = utcText(floor<seconds>(when) + utcOffset);
    // Keeps characters 0–9 and 11–15 of utcText's result with a blank between, dropping the
    // character at 10 and anything after the minutes.
    return utc.substr(0, 10) + " " + utc.substr(11, 5);
}

std::vector<JournalRecord> lastRecordOfEachUnit(const std::vector<JournalRecord>& records)
{
    std::vector<JournalRecord> units;
    std::map<std::string, std::size_t> place;
    for (const JournalRecord& record : records) {
        // Units with a serial are keyed by it, the others by node. The prefixes keep a serial and
        // a node with the same text apart.
        const std::string key = record.serial.empty() ? "node " + record.node : "serial " + record.serial;
        if (const auto found = place.find(key); found != place.end()) {
            // A later record replaces the kept one in place, so units keep the order of their
            // first record while showing their last. Example: A1, B1, A2 gives A2, B1. "Last"
            // means by position in records, not by time.
            units[found->second] = record;
            continue;
        }
        place.emplace(key, units.size());
        units.push_back(record);
    }
    return units;
}

std::string reportHtml(const std::vector<JournalRecord>& records, const ReportOptions& options)
{
    const int language = options.language;
    const std::vector<JournalRecord> units = lastRecordOfEachUnit(records);
    // Only the lang tag clamps the language. The texts themselves come out empty for a language
    // outside the table.
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + std::string(kLanguageTags[std::clamp(language, 0, kLanguageCount - 1)]) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(titleOf(options)) + "</title>\n<style>" +
                       std::string(kStyle) + "</style>\n</head>\n<body>\n";
    html += "<h1>" + escaped(titleOf(options)) + "</h1>\n";
    html += "<p>" + escaped(leadIn(kReportPeriod, language) + spanShown(units, options)) + "</p>\n";
    // With no units the page ends after the period and a note, without an empty table.
    if (units.empty()) {
        html += "<p>" + escaped(textIn(kReportNoUnits, language)) + "</p>\n</body>\n</html>\n";
        return html;
    }
    html += "<table class=\"units\">\n<colgroup>";
    for (const Column& column : kColumns)
        html += "<col style=\"width: " + std::to_string(column.widthPercent) + "%\">";
    html += "</colgroup>\n<thead><tr>";
    for (const Column& column : kColumns)
        html += "<th>" + escaped(nameOf(column.captionId, language)) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const JournalRecord& unit : units) {
        html += "<tr>";
        for (const Column& column : kColumns)
            html += "<td>" + escaped(column.value(unit, options)) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n<h2>" + escaped(textIn(kReportSettingsAfter, language)) + "</h2>\n";
    for (const JournalRecord& unit : units) {
        html += "<section class=\"unit\">\n<h3>" + escaped(nameOf(kReportSerialNumber, language) + " " + unit.serial + " \xE2\x80\x94 " +
                                                        unit.model + ", " + localTimeShown(unit.when, options.utcOffset)) +
                "</h3>\n<table class=\"settings\">\n";
        // Lists every stored setting the window would show, in the setting table's order. Secret
        // keys are left out of the page whatever their value.
        for (const SettingRow& row : settingRows()) {
            const auto value = unit.settings.find(std::string(row.key));
            if (value == unit.settings.end() || isSecretKey(row.key) || !belongs(row, unit.settings, unit.model))
                continue;
            // The role and the connection by the table's words, not the window's prompts to choose.
            const int caption = row.code == ParamDeviceMode       ? kReportRole
                                : row.code == ParamConnectionType ? kReportConnection
                                                                  : row.captionId;
            // The address mode's list sits under the slave address's caption in the window.
            const std::string name = row.code == ParamSlaveIpMode ? nameOf(caption, language) + " (" + nameOf(250, language) +
                                                                        " / " + nameOf(260, language) + ")"
                                                                  : nameOf(caption, language);
            html += "<tr><th>" + escaped(name) + "</th><td>" +
                    escaped(valueShown(row, *value, language)) + "</td></tr>\n";
        }
        html += "</table>\n</section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

std::string reportCsv(const std::vector<JournalRecord>& records, const ReportOptions& options)
{
    // Starts with the UTF-8 byte order mark, so spreadsheet programs read the non-Latin captions
    // as UTF-8.
    std::string csv = "\xEF\xBB\xBF";
    std::string line;
    for (const Column& column : kColumns)
        line += (line.empty() ? "" : ",") + csvField(nameOf(column.captionId, options.language));
    // Rows end in CR LF, as CSV files commonly do.
    csv += line + "\r\n";
    // With no units the file holds only the header row, unlike the HTML page, which adds a note.
    for (const JournalRecord& unit : lastRecordOfEachUnit(records)) {
        line.clear();
        for (std::size_t i = 0; i < std::size(kColumns); ++i)
            line += (i ? "," : "") + csvField(kColumns[i].value(unit, options));
        csv += line + "\r\n";
    }
    return csv;
}

} // namespace kavlo
