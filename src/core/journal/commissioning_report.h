#pragma once

#include "core/journal/journal_record.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kavlo {

// The report an installer hands to the customer: one row for each unit set up in a span of time,
// from the journal's records, in the user's language.

struct ReportSpan {
    std::optional<std::chrono::system_clock::time_point> from; // none: since the journal began
    std::chrono::system_clock::time_point to;
};

struct ReportOptions {
    std::string title;  // empty: the table's own title
    ReportSpan span;
    int language = 1;
    std::chrono::seconds utcOffset{0}; // the user's clock, for the times shown
};

// The units of the records, each as its last record left it, in the order they were first set
// up. A unit is known by its serial number, or by its node when it gave none.
std::vector<JournalRecord> lastRecordOfEachUnit(const std::vector<JournalRecord>& records);

// One self-contained HTML page: no script and nothing from elsewhere, printed on A4.
std::string reportHtml(const std::vector<JournalRecord>& records, const ReportOptions& options);
// The table alone, as CSV for spreadsheets: UTF-8 with a byte order mark, lines ending CR LF.
std::string reportCsv(const std::vector<JournalRecord>& records, const ReportOptions& options);

// The time as the user's clock shows it: "2026-12-14 10:02".
std::string localTimeShown(std::chrono::system_clock::time_point when, std::chrono::seconds utcOffset);

} // namespace kavlo
