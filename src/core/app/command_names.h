#pragma once

#include <string_view>

namespace kavlo {

// The words that name a command, in the order of the usage. Apart from the commands themselves, so
// that the program's small entry tells a command from the window's options without their code.
inline constexpr std::string_view kCommandNames[] = {"list",   "show", "backup",       "apply",            "set",
                                                     "status", "scan", "reset-filter", "restore-defaults", "journal",
                                                     "report"};

constexpr bool isCommandName(std::string_view word)
{
    for (const std::string_view name : kCommandNames)
        if (name == word)
            return true;
    return false;
}

} // namespace kavlo
