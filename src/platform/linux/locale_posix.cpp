#include "core/i18n/language.h"

#include <cctype>
#include <cstdlib>

namespace kavlo {

// The language of messages follows LC_ALL, then LC_MESSAGES, then LANG, as the C library does.
std::string systemLanguageCode()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string code;
        for (const char* p = value; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (code == "c" || code == "posix")
            return {};
        return code;
    }
    return {};
}

} // namespace kavlo
