#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavlo {

// Column of the text table for an ISO 639 language code; English for anything unknown.
// Norwegian systems report "nb" or "nn", which count as "no".
int languageForLocale(std::string_view code);

// A stored language choice as its text form; only a whole number from 0 to 9 counts.
std::optional<int> parseStoredLanguage(std::string_view stored);

// The stored choice wins over the locale whenever it is valid.
int chooseStartLanguage(std::string_view localeCode, std::optional<std::string_view> stored);

// Lower-case two-letter language of the user's locale, or "" when there is none.
std::string systemLanguageCode();

} // namespace kavlo
