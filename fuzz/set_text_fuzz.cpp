// KEY=VALUE words come from anyone's script: every byte is hostile. The command line's own reading
// of `set`'s words must end in a clear refusal or give settings that a file could hold, and each
// value written the way `show` prints it must read back as the same value.
#include "cli/command.h"
#include "cli/command_table.h"
#include "cli/settings_change.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kavlo::cli;
    // The words of the command line, each ended by a zero byte as in argv.
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back().push_back(static_cast<char>(data[i]));
    }
    try {
        const Arguments args = parseArguments(*findCommand("set"), words);
        if (args.help)
            return 0;
        const Json settings = overridesFrom(args.operands);
        if (checkSettings(settings))
            std::abort();
        for (const auto& [key, value] : settings.items()) {
            const Json again = overridesFrom({key + "=" + settingWord(value)});
            if (again.at(key) != value)
                std::abort();
        }
    } catch (const Failure& failure) {
        if (failure.message().empty() || (failure.status() != kExitUsage && failure.status() != kExitRefused))
            std::abort();
    }
    return 0;
}
