/*
 * Maps language codes and stored choices to columns of the text table. A code's position in kCodes
 * is its column number, and English is the fallback when no code matches.
 */
#include "core/i18n/language.h"

#include "core/i18n/text_table.h"

#include <array>
#include <cctype>

namespace kavlo {

namespace {

std::optional<int> columnOf(std::string_view code)
{
    // The order must follow the table's columns; "en" sits at index 1, the column kEnglish names.
    static constexpr std::array<std::string_view, kLanguageCount> kCodes{"ru", "en", "zh", "uk", "de",
                                                                         "da", "pl", "no", "sv", "fi"};
    // The Norwegian variants are folded into "no" before the lookup.
    if (code == "nb" || code == "nn")
        code = "no";
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (code == kCodes[i])
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace

int languageForLocale(std::string_view code)
{
    return columnOf(code).value_or(kEnglish);
}

bool hasLanguage(std::string_view code)
{
    return columnOf(code).has_value();
}

std::optional<int> parseStoredLanguage(std::string_view stored)
{
    // Exactly one digit: "10", " 3" and "" are all rejected.
    if (stored.size() != 1 || stored[0] < '0' || stored[0] > '9')
        return std::nullopt;
    return stored[0] - '0';
}

int chooseStartLanguage(std::string_view localeCode, std::optional<std::string_view> stored)
{
    // A missing or invalid stored value falls through to the locale instead of failing.
    if (stored)
        if (auto index = parseStoredLanguage(*stored))
            return *index;
    return languageForLocale(localeCode);
}

} // namespace kavlo
