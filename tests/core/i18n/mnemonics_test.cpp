#include "core/i18n/mnemonics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavlo {
namespace {

std::vector<std::string> marks(std::vector<MnemonicCaption> captions, std::u32string taken = {})
{
    return markMnemonics(captions, taken);
}

TEST(Mnemonics, FirstLettersOfWordsThenAnyLetterThenAnAppendedLetter)
{
    struct Case {
        std::vector<MnemonicCaption> captions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{"Receive current parameters", ""}, {"Restore default parameters", ""}},
         {"&Receive current parameters", "Restore &default parameters"}},
        // A word start of a later caption goes before an inner letter of an earlier one.
        {{{"Ab", ""}, {"Ba", ""}, {"Abc", ""}}, {"&Ab", "&Ba", "Ab&c"}},
        {{{"Wi-Fi channel", ""}, {"Wi-Fi", ""}}, {"&Wi-Fi channel", "Wi-&Fi"}},
        // A caption with no free letter takes one from another that can move to one of its own.
        {{{"Ab", ""}, {"A", ""}}, {"A&b", "&A"}},
        {{{"X", ""}, {"Y", ""}, {"Xbc", ""}, {"Yb", ""}}, {"&X", "&Y", "Xb&c", "Y&b"}},
        // Case does not make two keys, in Latin or Cyrillic.
        {{{"Master", ""}, {"mode", ""}}, {"&Master", "m&ode"}},
        {{{"Ведущий", ""}, {"ведомый", ""}}, {"&Ведущий", "в&едомый"}},
        {{{"Ґанок", ""}, {"ґрунт", ""}}, {"&Ґанок", "ґ&рунт"}},
        // Letters with marks are not typed with one key on every keyboard of their script.
        {{{"Ółą", "Old"}, {"Ä1", ""}}, {"Ółą(&O)", "Ä1(&A)"}},
        {{{"0 - 10V sensor", ""}}, {"0 - 10V &sensor"}},
        // Chinese: a Latin letter of its own text first, else one of the English caption.
        {{{"选择设备", "Select device"}, {"搜索Wi-Fi", "Search Wi-Fi"}, {"语言", "Language"}},
         {"选择设备(&S)", "搜索&Wi-Fi", "语言(&L)"}},
        {{{"选择", "Select"}, {"设备", "Select"}}, {"选择(&S)", "设备(&E)"}},
        // An ampersand of the caption stays one.
        {{{"R&D", ""}}, {"&R&&D"}},
        {{{"Search\nWi-Fi", ""}, {"Save", ""}}, {"&Search\nWi-Fi", "S&ave"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> result = marks(c.captions);
        EXPECT_EQ(result, c.expected) << c.captions.front().text;
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ(withoutMnemonic(result[i]), c.captions[i].text) << result[i];
    }
}

TEST(Mnemonics, KeysTakenByTheAlwaysShownPartStayTakenOnEveryPage)
{
    std::u32string taken;
    EXPECT_EQ(markMnemonics({{"Apply", ""}}, taken), std::vector<std::string>{"&Apply"});
    EXPECT_EQ(taken, U"a");
    std::u32string page = taken;
    EXPECT_EQ(markMnemonics({{"Available", ""}, {"Жар", ""}}, page), (std::vector<std::string>{"A&vailable", "&Жар"}));
    EXPECT_EQ(page, U"avж");
}

TEST(Mnemonics, ACaptionWithNothingLeftStaysWithoutKey)
{
    std::u32string taken;
    for (char32_t c = U'a'; c <= U'z'; ++c)
        taken.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c)
        taken.push_back(c);
    EXPECT_EQ(markMnemonics({{"Apply", "Apply"}, {"设备", "Device"}}, taken),
              (std::vector<std::string>{"Apply", "设备"}));
}

} // namespace
} // namespace kavlo
