#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavlo {

// Column of the text table for an ISO 639 language code; English for anything unknown.
// Norwegian systems report "nb" or "nn", which count as "no".
int languageForLocale(std::string_view code);

// Whether the text table has a column for the ISO 639 code ("nb" and "nn" included).
bool hasLanguage(std::string_view code);

// A stored language choice as its text form; only a whole number from 0 to 9 counts.
std::optional<int> parseStoredLanguage(std::string_view stored);

// The stored choice wins over the locale whenever it is valid.
int chooseStartLanguage(std::string_view localeCode, std::optional<std::string_view> stored);

// Lower-case ISO 639 language of the user's locale, or "" when there is none. Where the user
// lists the languages they read in order (LANGUAGE on POSIX systems), the first one the table
// has comes before the locale's.
std::string systemLanguageCode();

} // namespace kavlo
