#pragma once

#include "cli/command.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::cli {

// Every command, in the order of the usage. The only list of them: the program's entry checks its
// own word list against it, and the usage, the help, the completion and the manual are made from it.
std::span<const CommandSpec* const> commandTable();
const CommandSpec* findCommand(std::string_view name);

// One word of a synopsis: an operand, or an option in brackets: "[--set KEY=VALUE]...",
// "[--unit N | --serial S]".
std::vector<std::string> synopsisWords(const CommandSpec& definition);
// "show [--unit N | --serial S] [--json] ..."
std::string synopsis(const CommandSpec& definition);

// The program's usage, for `kavlo-rx4 COMMAND` mistakes and the window's --help.
void printUsage(std::ostream& stream, const std::string& program);
// A command's help: its synopsis, what it does, its options, and for apply and set the keys.
void printCommandHelp(std::ostream& stream, const std::string& program, const CommandSpec& definition);

// text broken into lines of at most width columns, each after indent blanks.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width = 78);

} // namespace kavlo::cli
