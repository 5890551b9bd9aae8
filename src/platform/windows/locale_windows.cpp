#include "core/i18n/language.h"

#include <windows.h>

namespace kavlo {

// The ISO 639 name of the user's default locale ("de", "nb", ...).
std::string systemLanguageCode()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetLocaleInfoW(::GetUserDefaultLCID(), LOCALE_SISO639LANGNAME, name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return {};
    std::string code;
    for (const wchar_t* p = name; *p; ++p) {
        if (*p >= L'A' && *p <= L'Z')
            code += static_cast<char>(*p - L'A' + 'a');
        else if (*p >= L'a' && *p <= L'z')
            code += static_cast<char>(*p);
        else
            return {};
    }
    return code;
}

} // namespace kavlo
