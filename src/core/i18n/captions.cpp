/*
 * Builds readouts and captions by taking their fixed words from the text table by id and language
 * column and formatting numbers around them.
 */
#include "core/i18n/text_table.h"

namespace kavlo {
namespace {

std::string twoDigits(std::uint32_t value)
{
    std::string digits = std::to_string(value);
    // Only single digits get padded; 100 stays "100".
    return value < 10 ? "0" + digits : digits;
}

} // namespace

std::string humidityReadout(int percent, int languageIndex)
{
    return std::to_string(percent) + std::string(text(360, languageIndex));
}

std::string voltageReadout(int percent)
{
    return std::to_string(percent) + " %";
}

// For example, 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, so each field gives "01"
// between texts 370 to 400. Days are not capped, so 120 days give "120".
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

std::string versionCaption(std::string_view programVersion, int languageIndex)
{
    return std::string(text(510, languageIndex)) + std::string(programVersion);
}

int passwordCaptionId(bool master, bool withoutRouter)
{
    // Text 190 only when both flags are set; 200 otherwise.
    return master && withoutRouter ? 190 : 200;
}

} // namespace kavlo
