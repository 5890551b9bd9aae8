#include "core/i18n/text_table.h"

#include <vector>

namespace kavlo {
namespace {

std::string twoDigits(std::uint32_t value)
{
    std::string digits = std::to_string(value);
    return value < 10 ? "0" + digits : digits;
}

} // namespace

std::string_view text(int id, int languageIndex)
{
    if (id < 0 || id % 10 != 0 || id >= kTextCount || languageIndex < 0 || languageIndex >= kLanguageCount)
        return {};
    return TextTable[static_cast<std::size_t>(id + languageIndex)];
}

std::string humidityReadout(int percent, int languageIndex)
{
    return std::to_string(percent) + std::string(text(360, languageIndex));
}

std::string voltageReadout(int percent)
{
    return std::to_string(percent) + " %";
}

std::string filterTimerText(std::uint32_t seconds, int languageIndex)
{
    std::string caption(text(370, languageIndex));
    caption += twoDigits(seconds / 86400);
    caption += text(380, languageIndex);
    caption += twoDigits((seconds / 3600) % 24);
    caption += text(390, languageIndex);
    caption += twoDigits((seconds / 60) % 60);
    caption += text(400, languageIndex);
    caption += twoDigits(seconds % 60);
    return caption;
}

// "Hours 01, Minutes 30": whole words, since a screen reader spells out a short form ("Std.:").
std::string spokenDuration(std::uint32_t seconds, bool daysAndSeconds, int languageIndex)
{
    struct Part {
        int wordId;
        std::uint32_t value;
    };
    std::vector<Part> parts;
    if (daysAndSeconds)
        parts.push_back({kSpokenDays, seconds / 86400});
    parts.push_back({kSpokenHours, daysAndSeconds ? (seconds / 3600) % 24 : seconds / 3600});
    parts.push_back({kSpokenMinutes, (seconds / 60) % 60});
    if (daysAndSeconds)
        parts.push_back({kSpokenSeconds, seconds % 60});
    std::string spoken;
    for (const Part& part : parts) {
        if (!spoken.empty())
            spoken += ", ";
        spoken += std::string(text(part.wordId, languageIndex)) + " " + twoDigits(part.value);
    }
    return spoken;
}

std::string versionCaption(std::string_view programVersion, int languageIndex)
{
    return std::string(text(510, languageIndex)) + std::string(programVersion);
}

int passwordCaptionId(bool master, bool withoutRouter)
{
    return master && withoutRouter ? 190 : 200;
}

} // namespace kavlo
