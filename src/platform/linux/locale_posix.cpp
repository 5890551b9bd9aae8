#include "core/i18n/language.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace kavlo {
namespace {

// The language part of a locale name: "de" of "de_DE.UTF-8", "sv" of "sv@euro".
std::string languageOf(std::string_view locale)
{
    std::string code;
    for (const char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

} // namespace

// The locale of messages follows LC_ALL, then LC_MESSAGES, then LANG, as the C library does.
// LANGUAGE, the user's list of languages in order ("de:en"), comes first, except under the C
// locale, where gettext ignores it too; a list naming none of ours leaves the locale's language.
std::string systemLanguageCode()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = languageOf(value);
            break;
        }
    }
    if (locale.empty() || locale == "c" || locale == "posix")
        return {};
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string code = languageOf(rest.substr(0, colon));
            if (hasLanguage(code))
                return code;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return locale;
}

} // namespace kavlo
