/*
 * Checks three parts of the language handling against tables of cases. The first is how the
 * starting language is chosen from a locale code and a stored setting. The second is how the
 * system's language code is read from the POSIX locale variables. The third is how captions built
 * from pieces of the text table come out in English. Each row is checked in a loop that names its
 * inputs on failure, so one bad row does not hide the others.
 */
#include "core/i18n/language.h"
#include "core/i18n/text_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavlo {
namespace {

// The locale code maps to a column case-sensitively: "de" gives 4, but "DE", "fr" and "" fall back
// to kEnglish, and nb, nn and no all give 7. A stored value wins only as a plain decimal in range:
// "9" gives 9, while "10", "-1", "x", "" and " 3" with its leading blank are all passed over for
// the locale's column.
TEST(ChooseStartLanguage, LocaleAndStoredValue)
{
    struct Case {
        const char* locale;
        std::optional<std::string_view> stored;
        int expected;
    };
    const Case cases[] = {
        {"de", std::nullopt, 4},  {"fr", std::nullopt, kEnglish}, {"zh", std::nullopt, 2},
        {"", std::nullopt, kEnglish}, {"nb", std::nullopt, 7}, {"nn", std::nullopt, 7},
        {"no", std::nullopt, 7},  {"DE", std::nullopt, kEnglish}, {"en", "0", 0},
        {"de", "9", 9},           {"fi", "1", 1},                 {"de", "10", 4},
        {"de", "-1", 4},          {"de", "x", 4},                 {"de", "", 4},
        {"sv", " 3", 8},          {"uk", "3.5", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseStartLanguage(c.locale, c.stored), c.expected)
            << c.locale << " / " << (c.stored ? std::string(*c.stored) : "none");
}

// The environment's locale is POSIX's; Windows has its own user locale, tested with its platform.
#ifndef _WIN32
TEST(SystemLanguageCode, FollowsTheUsersLanguagesThenTheMessageLocale)
{
    struct Case {
        const char* language; // LANGUAGE
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", "", "de_DE.UTF-8", "de"},
        {"", "", "nb_NO.UTF-8", "en_US.UTF-8", "nb"},
        {"", "zh_TW", "ru_RU", "en", "zh"},
        {"", "", "", "C.UTF-8", ""},
        {"", "", "", "POSIX", ""},
        {"", "", "", "", ""},
        {"", "", "", "sv@euro", "sv"},
        // The user's list first, its first language the table has.
        {"de:en", "", "", "en_US.UTF-8", "de"},
        {"fr_FR:pt:fi", "", "", "en_US.UTF-8", "fi"},
        {"nn_NO", "", "", "sv_SE.UTF-8", "nn"},
        // A list of languages the table lacks, or an empty entry, leaves the locale's.
        {"fr:pt", "", "", "sv_SE.UTF-8", "sv"},
        {":", "", "", "pl_PL.UTF-8", "pl"},
        // Under the C locale the list is ignored, as gettext does.
        {"de", "", "", "C.UTF-8", ""},
        {"de", "", "", "", ""},
    };
    // Each case sets all four variables, with unused ones set to empty. The expected results treat
    // an empty value as absent, so LC_ALL decides first, then LC_MESSAGES, then LANG. A LANGUAGE
    // list is read only when that locale is not C, POSIX or empty.
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(systemLanguageCode(), c.expected)
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
    unsetenv("LANGUAGE");
}
#endif

// 0xFFFFFF seconds is 194 days and 15615 seconds, which is 4 h 20 min 15 s, so the day count is
// not cut to two digits. An id with no entry (545) and a column past the table (10) both give an
// empty string.
TEST(Captions, ComposedPieces)
{
    EXPECT_EQ(filterTimerText(9, kEnglish), "Days: 00    Hours: 00    Minutes: 00    Seconds: 09");
    EXPECT_EQ(filterTimerText(0x01E240, kEnglish), "Days: 01    Hours: 10    Minutes: 17    Seconds: 36");
    EXPECT_EQ(filterTimerText(0xFFFFFF, kEnglish), "Days: 194    Hours: 04    Minutes: 20    Seconds: 15");
    EXPECT_EQ(humidityReadout(60, kEnglish), "60 %RH");
    EXPECT_EQ(voltageReadout(100), "100 %");
    EXPECT_EQ(versionCaption("1.0.0", kEnglish), "Version: 1.0.0");
    // Caption 190 is chosen only when both flags are set; either flag alone gives 200.
    EXPECT_EQ(passwordCaptionId(true, true), 190);
    EXPECT_EQ(passwordCaptionId(true, false), 200);
    EXPECT_EQ(passwordCaptionId(false, true), 200);
    EXPECT_EQ(text(545, kEnglish), "");
    EXPECT_EQ(text(540, 10), "");
    EXPECT_EQ(text(540, kEnglish), "   No devices");
}

} // namespace
} // namespace kavlo
