/*
 * Checks how the command-line front end reads an argument list and what it prints and returns for
 * it. parseCommandLine turns a list of arguments into a command and a misuse text.
 * handleCommandLine takes argc/argv and two streams and returns an exit status, or none when the
 * window should open. The table test runs parseCommandLine alone. The other tests go through
 * handle(), which adds the program name as argument zero and catches both streams, for builds with
 * and without a window.
 */
#include "core/app/command_line.h"
#include "core/i18n/text_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {
namespace {

TEST(CommandLine, ArgumentListsAndWhatTheyAskFor)
{
    // One row per argument list; misuse is a substring, so a row only has to name the offending
    // argument, not the whole message.
    struct Case {
        std::vector<std::string_view> arguments;
        Command command;
        std::string_view misuse; // a part of the complaint; empty when there is none
    };
    const Case cases[] = {
        {{}, Command::Window, ""},
        {{"--help"}, Command::Help, ""},
        {{"-h"}, Command::Help, ""},
        {{"--version"}, Command::Version, ""},
        {{"--version", "--help"}, Command::Help, ""},
        // Qt's options, with their values, are left for Qt.
        {{"-platform", "offscreen"}, Command::Window, ""},
        {{"--platform", "offscreen"}, Command::Window, ""},
        {{"-style", "fusion", "-reverse", "-display", ":1", "-geometry", "670x480+0+0"}, Command::Window, ""},
        {{"-style=fusion", "-qwindowgeometry", "670x480", "-session", "1234_5678"}, Command::Window, ""},
        {{"-platform", "offscreen", "--version"}, Command::Version, ""},
        // A value that looks like an option is still the value.
        {{"-qwindowtitle", "--help"}, Command::Window, ""},
        {{"--bogus"}, Command::Window, "unknown option '--bogus'"},
        {{"-x"}, Command::Window, "unknown option '-x'"},
        {{"-platform=offscreen"}, Command::Window, "unknown option '-platform=offscreen'"},
        {{"--help", "--bogus"}, Command::Window, "unknown option '--bogus'"},
        {{"-platform"}, Command::Window, "option '-platform' needs a value"},
        {{"-reverse", "-style"}, Command::Window, "option '-style' needs a value"},
        {{"list"}, Command::Window, "unexpected argument 'list'"},
        {{"--"}, Command::Window, "unexpected argument '--'"},
        {{"-"}, Command::Window, "unexpected argument '-'"},
    };
    // When a row expects misuse, the command is not checked: {"--help", "--bogus"} only has to
    // complain, whatever command comes back.
    for (const Case& c : cases) {
        // Each argument with a leading space, e.g. " -platform offscreen", so a failure shows
        // which row broke.
        std::string joined;
        for (const std::string_view argument : c.arguments) {
            joined += ' ';
            joined += argument;
        }
        const CommandLine line = parseCommandLine(c.arguments);
        if (c.misuse.empty()) {
            EXPECT_EQ(line.command, c.command) << joined;
            EXPECT_EQ(line.misuse, "") << joined;
        } else {
            // find, not equality, lets parseCommandLine word the rest of its message freely around
            // the quoted argument.
            EXPECT_NE(line.misuse.find(c.misuse), std::string::npos) << joined << ": " << line.misuse;
        }
    }
}

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Returns the status and both streams as text, so a test can check that nothing went to the other
// stream; window=false stands for a build that has no window.
Outcome handle(std::vector<const char*> arguments, bool window = true)
{
    // handleCommandLine gets argv with argument zero first, and the expected texts below print
    // that name back ("Usage: kavlo-rx4", "kavlo-rx4: unknown option").
    arguments.insert(arguments.begin(), "kavlo-rx4");
    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> status =
        handleCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err, window);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndEndWithZero)
{
    const Outcome help = handle({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help goes to standard output with status 0; the listed options must appear somewhere in the
    // text.
    EXPECT_TRUE(help.out.starts_with("Usage: kavlo-rx4 [OPTION]...\n")) << help.out;
    for (const std::string_view listed : {"--help", "--version", "-style", "-reverse"})
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    // The X11 options are offered only where they do something.
    for (const std::string_view x11 : {"-platform", "-display", "-geometry"})
        EXPECT_EQ(help.out.find(x11) != std::string::npos, kThisSystem == System::Linux) << x11;
    EXPECT_EQ(help.err, "");

    const Outcome version = handle({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kavlo-rx4 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, MisuseGoesToStandardErrorWithTheUsageAndEndsWithTwo)
{
    const Outcome misuse = handle({"-platform", "offscreen", "--bogus"});
    EXPECT_EQ(misuse.status, 2);
    EXPECT_EQ(misuse.out, "");
    // The complaint line comes first, then the exact usage text with nothing between them; the
    // valid Qt option before the bad one does not stop the complaint.
    EXPECT_EQ(misuse.err, "kavlo-rx4: unknown option '--bogus'\n" + usageText());
}

TEST(CommandLine, TheWindowOpensSilently)
{
    // An empty list and a list of Qt options alone both give no status, meaning the caller goes on
    // to open the window, and neither stream gets a single character.
    for (const auto& arguments : {std::vector<const char*>{}, std::vector<const char*>{"-platform", "xcb", "-reverse"}}) {
        const Outcome window = handle(arguments);
        EXPECT_EQ(window.status, std::nullopt);
        EXPECT_EQ(window.out + window.err, "");
    }
}

// A build without the window (the Windows one) never falls through to a window it does not have,
// and its help offers neither the window nor Qt's options.
TEST(CommandLine, WithoutTheWindowOnlyHelpVersionAndCommandsRun)
{
    for (const auto& arguments : {std::vector<const char*>{}, std::vector<const char*>{"-platform", "xcb"}}) {
        const Outcome none = handle(arguments, false);
        // Without a window, having nothing to do is misuse, with status 2, just like a bad option.
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.out, "");
        // usageText(false) is the windowless usage, so the complaint is followed by the help of
        // this build.
        EXPECT_EQ(none.err, "kavlo-rx4: no command given\n" + usageText(false));
    }
    const Outcome help = handle({"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("has no window"), std::string::npos) << help.out;
    for (const std::string_view absent : {"opens the program's window", "-platform", "Qt"})
        EXPECT_EQ(help.out.find(absent), std::string::npos) << absent;
    EXPECT_EQ(handle({"--version"}, false).out, "kavlo-rx4 1.0.0.1\n");
}

} // namespace
} // namespace kavlo
