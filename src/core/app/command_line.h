#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavlo {

// What the command line asks for. A later command (a word such as "list") is a new value here,
// recognised where parseCommandLine now refuses a word that is no option.
enum class Command {
    Window,  // no command: the window opens, and Qt reads its own options from the same line
    Help,
    Version,
};

struct CommandLine {
    Command command = Command::Window;
    // Why the line cannot be followed, in words for the user; empty when it can.
    std::string misuse;
};

// Reads the arguments after the program's name. Qt's own options (-platform NAME, -style NAME,
// -display DISPLAY, -reverse, ...) are recognised with their values and left for Qt.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The text --help prints; a build without the window (the Windows one) has the commands alone.
std::string usageText(bool window = true);

// What the window's program says when no window system can be reached: it ends with 2 after it.
std::string noDisplayText();

// Acts on the command line before any window system is touched, so that it works without a
// display: prints the help or the version on out and gives 0, or the misuse and the usage on err
// and gives 2. Gives nothing when the window is to open; in a build without the window that too
// is a misuse.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     bool window = true);

} // namespace kavlo
