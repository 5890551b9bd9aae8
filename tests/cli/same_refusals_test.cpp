// The window and the command line check a value the same way: walking the setting table, a text
// the window refuses is refused by `set` in the window's own words, in the user's language and
// naming the key; a value that no control of the window can hold is refused with the row's limits.
#include "cli/command_runner.h"
#include "core/settings/setting_table.h"
#include "gui/ui/main_window/unit_wire.h"

#include <QComboBox>
#include <QLineEdit>

namespace kavlo::test {
namespace {

struct Layout {
    WifiLayout layout;
    bool master;
    bool withRouter;
};
constexpr Layout kLayouts[] = {{MasterOwnNetwork, true, false},
                               {MasterWithRouter, true, true},
                               {SlaveOwnNetwork, false, false},
                               {SlaveWithRouter, false, true}};

const Layout& firstLayoutOf(std::uint8_t layouts)
{
    for (const Layout& layout : kLayouts)
        if ((layouts & layout.layout) != 0)
            return layout;
    return kLayouts[0];
}

// A text the row's field takes but the checks refuse, and the layout where they do.
struct TextCase {
    std::string value;
    const Layout* layout;
};

std::vector<TextCase> refusedTexts(const SettingRow& row)
{
    std::vector<TextCase> cases;
    // Letters of two bytes each: within the characters the field takes, beyond the bytes.
    std::string tooLong;
    for (int i = 0; i <= row.text.maxBytes / 2; ++i)
        tooLong += "Д";
    cases.push_back({tooLong, &firstLayoutOf(row.layouts)});
    if (row.text.minCharacters > 0)
        cases.push_back({std::string(static_cast<std::size_t>(row.text.minCharacters - 1), 'a'),
                         &firstLayoutOf(row.text.minimumIn)});
    return cases;
}

// Values of the other kinds that no control of the window holds.
std::vector<std::string> unholdable(const SettingRow& row)
{
    switch (row.kind) {
    case SettingKind::Number: {
        std::vector<std::string> values{std::to_string(row.minimum - 1), std::to_string(row.maximum + 1), "x"};
        if (row.step > 1)
            values.push_back(std::to_string(row.minimum + 1));
        return values;
    }
    case SettingKind::Time: return {"24:00", "12:60", "7:30"};
    case SettingKind::Choice:
    case SettingKind::Flag: return {"nonesuch"};
    case SettingKind::Address: return {"256.1.1.1", "1.2.3"};
    case SettingKind::Text: break;
    }
    return {};
}

std::vector<std::string> modeWords(const Layout& layout)
{
    return {std::string("device_mode=") + (layout.master ? "master" : "slave"),
            std::string("connection_type=") + (layout.withRouter ? "with_router" : "without_router"),
            "wifi_security=wpa2_psk"};
}

TEST(SameRefusals, EverySettingIsRefusedAsTheWindowRefusesIt)
{
    for (const int language : {kEnglish, 4}) {
        for (const SettingRow& row : settingRows()) {
            const std::string key(row.key);
            if (row.kind != SettingKind::Text) {
                for (const std::string& value : unholdable(row)) {
                    SCOPED_TRACE(key + "=" + value);
                    sim::SimUnit unit;
                    cli::CommandRunner commands;
                    commands.language = language;
                    commands.plugged = {&unit};
                    const cli::Outcome refused = commands.run({"set", "--dry-run", key + "=" + value});
                    EXPECT_EQ(refused.status, cli::kExitRefused);
                    EXPECT_NE(refused.err.find("kavlo-rx4 set: " + key + ": "), std::string::npos) << refused.err;
                    EXPECT_NE(refused.err.find("(" + limitText(row) + ")"), std::string::npos) << refused.err;
                }
                continue;
            }
            for (const TextCase& text : refusedTexts(row)) {
                SCOPED_TRACE(key + " of " + std::to_string(text.value.size()) + " bytes");
                UnitHarness window(sim::Model::Calyx, language);
                window.readUnit();
                chooseMode(*window.form, text.layout->master, text.layout->withRouter);
                const WindowControls ui(&*window.form);
                ui.ComboBox_Security_WI_FI->setCurrentIndex(2); // WPA2_PSK
                const QString typed = QString::fromStdString(text.value);
                if (row.code == ParamWifiName)
                    ui.ComboBox_Wi_Fi_name->setEditText(typed);
                else
                    ui.Edit_Password->setText(typed);
                control<QPushButton>(&*window.form, "Button_Apply_Save_Wi_Fi")->click();
                ASSERT_TRUE(window.settle());
                ASSERT_FALSE(window.notifier.messages.isEmpty()) << "the window took it";
                const std::string windowSays = window.notifier.messages.last().toStdString();

                sim::SimUnit unit;
                cli::CommandRunner commands;
                commands.language = language;
                commands.plugged = {&unit};
                std::vector<std::string> words{"set", "--dry-run"};
                for (const std::string& word : modeWords(*text.layout))
                    words.push_back(word);
                words.push_back(key + "=" + text.value);
                const cli::Outcome refused = commands.run(words);
                EXPECT_EQ(refused.status, cli::kExitRefused);
                EXPECT_NE(refused.err.find("kavlo-rx4 set: " + key + ": " + windowSays), std::string::npos)
                    << "the window says: " << windowSays << "\nthe command line: " << refused.err;
            }
        }
    }
}

} // namespace
} // namespace kavlo::test
