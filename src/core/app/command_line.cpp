/*
 * Reads the arguments after the program's name before any window system is touched: the program's
 * own options are collected, Qt's options are recognised and stepped over with their values, and
 * anything else ends the reading with a misuse message. handleCommandLine turns argv into views,
 * runs parseCommandLine and either prints help, version or misuse with an exit code, or gives
 * nothing so the window can open. usageText and noDisplayText share kProgramName and commandList,
 * so both name the same commands.
 */
#include "core/app/command_line.h"

#include "core/app/version.h"
#include "core/app/command_names.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace kavlo {
namespace {

constexpr std::string_view kProgramName = "kavlo-rx4";

// The program's own options.
struct OwnOption {
    std::string_view longName;
    std::string_view shortName; // empty when there is none
    Command command;
    std::string_view summary;
};

// Both the parser and the usage read this table; its order is the order of the lines under
// "Options:".
constexpr OwnOption kOwnOptions[] = {
    {"--help", "-h", Command::Help, "show this help and exit"},
    {"--version", "", Command::Version, "show the version and exit"},
};

// The options Qt takes from the command line (the application, the widgets and the X11 platform),
// spelt with one dash; Qt accepts two as well.
struct QtOption {
    std::string_view name;
    bool takesValue;
    // Only -style and -stylesheet set this, so "-style=NAME" is matched while "-platform=NAME" is
    // unknown.
    bool takesJoinedValue; // also as -name=VALUE
};

constexpr QtOption kQtOptions[] = {
    {"-platform", true, false},        {"-platformpluginpath", true, false}, {"-platformtheme", true, false},
    {"-plugin", true, false},          {"-qwindowgeometry", true, false},    {"-qwindowtitle", true, false},
    {"-qwindowicon", true, false},     {"-session", true, false},            {"-style", true, true},
    {"-stylesheet", true, true},       {"-display", true, false},            {"-geometry", true, false},
    {"-title", true, false},           {"-icon", true, false},               {"-name", true, false},
    {"-visual", true, false},          {"-reverse", false, false},           {"-widgetcount", false, false},
    {"-testability", false, false},    {"-nograb", false, false},            {"-dograb", false, false},
    {"-sync", false, false},
};

std::string quoted(std::string_view argument)
{
    // Appended piece by piece: GCC 12 at -O2 misreads the chain of operator+ as an overlapping copy.
    std::string text;
    text.reserve(argument.size() + 2);
    text += '\'';
    text += argument;
    text += '\'';
    return text;
}

// "list, show, ..., restore-defaults"
std::string commandList()
{
    // The separator is chosen by whether anything is written yet, so there is none before the
    // first name or after the last.
    std::string list;
    for (const std::string_view name : kCommandNames)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLine line;
    // Every own option is kept in order, so the choice between them is made once the whole line is
    // read.
    std::vector<Command> asked;
    // Reading stops at the first misuse, so only that one is reported and later arguments are
    // never looked at.
    for (std::size_t i = 0; i < arguments.size() && line.misuse.empty(); ++i) {
        const std::string_view argument = arguments[i];
        const auto own = std::ranges::find_if(kOwnOptions, [argument](const OwnOption& option) {
            return argument == option.longName || (!option.shortName.empty() && argument == option.shortName);
        });
        if (own != std::end(kOwnOptions)) {
            asked.push_back(own->command);
            continue;
        }
        // A bare word is refused because no command word is recognised here; "-" and "--" are
        // refused with it.
        if (!argument.starts_with('-') || argument == "-" || argument == "--") {
            line.misuse = "unexpected argument " + quoted(argument);
            continue;
        }
        // One dash is dropped from "--name" so both spellings meet the one-dash table:
        // "--style=NAME" is looked up as "-style=NAME".
        const std::string_view name = argument.starts_with("--") ? argument.substr(1) : argument;
        const auto qt = std::ranges::find_if(kQtOptions, [name](const QtOption& option) {
            return name == option.name || (option.takesJoinedValue && name.starts_with(option.name)
                                           && name.substr(option.name.size()).starts_with('='));
        });
        if (qt == std::end(kQtOptions)) {
            line.misuse = "unknown option " + quoted(argument);
        } else if (qt->takesValue && name == qt->name) {
            // A value-taking option as the last argument has nothing to take; the ++i below then
            // ends the loop as well.
            if (i + 1 == arguments.size())
                line.misuse = "option " + quoted(argument) + " needs a value";
            ++i; // the value is Qt's too, whatever it looks like
        }
    }
    // Help wins over the version, as both end the program at once.
    if (line.misuse.empty() && !asked.empty())
        line.command = std::ranges::find(asked, Command::Help) != asked.end() ? Command::Help : asked.front();
    return line;
}

std::string usageText(bool window)
{
    const std::string name(kProgramName);
    std::string text = "Usage: " + name + " [OPTION]...\n"
                       "       " + name + " COMMAND [OPTIONS]\n";
    text += window ? "Configures KAVLO RX 4 ventilation units plugged in by USB: opens the program's window,\n"
                     "or with a command works on the command line without a window:\n"
                   : "Configures KAVLO RX 4 ventilation units plugged in by USB with a command (this build\n"
                     "has no window):\n";
    text += "  " + commandList() + "\n"
            "(" + name + " COMMAND --help tells more).\n"
            "\n"
            "Options:\n";
    for (const OwnOption& option : kOwnOptions) {
        // Four blanks stand where "-h, " would be, so every long name starts in the same column.
        std::string names = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
        names += option.longName;
        // Pads to at least 16 columns and always leaves two blanks: "-h, --help" (10) and "
        // --version" (13) both become 16, so the summaries line up.
        names.resize(std::max<std::size_t>(names.size() + 2, 16), ' ');
        text += "  " + names + std::string(option.summary) + "\n";
    }
    // A build without the window says nothing of Qt's options.
    if (!window)
        return text;
#ifdef _WIN32
    // The X11 options do nothing on Windows: only those that do are offered.
    text += "\n"
            "Qt's own options reach the window, for example -style NAME and -reverse.\n";
#else
    text += "\n"
            "Qt's own options reach the window system, for example -platform NAME, -style NAME,\n"
            "-display DISPLAY, -geometry WxH+X+Y, -reverse and -session ID.\n";
#endif
    return text;
}

std::string noDisplayText()
{
    const std::string name(kProgramName);
    return name + ": the window needs a display, and none could be reached.\n"
                  "Without one, a command does the work: " + commandList() + ".\n"
                  "(" + name + " COMMAND --help tells more.)\n";
}

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     bool window)
{
    std::vector<std::string_view> arguments;
    // Starts at 1 to skip the program's name; the views point into argv, which outlives the parse
    // within this call.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    // A line that asks for nothing is a misuse only when no window can open; both cases end with
    // exit code 2.
    if (!line.misuse.empty() || (line.command == Command::Window && !window)) {
        err << kProgramName << ": " << (line.misuse.empty() ? "no command given" : line.misuse) << "\n"
            << usageText(window);
        return 2;
    }
    switch (line.command) {
    case Command::Help: out << usageText(window); return 0;
    case Command::Version: out << kProgramName << ' ' << kFileVersion << '\n'; return 0;
    case Command::Window: break;
    }
    // Window: the caller goes on and opens the window.
    return std::nullopt;
}

} // namespace kavlo
