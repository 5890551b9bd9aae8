#pragma once

#include <string>
#include <string_view>

namespace kavlo::cli {

// The parts of the shell completion and of the manual that come from the command table and the
// keys, so that they can never leave out an option, a command or a value.

// Bash: the list of commands, and a `case` branch for each command setting its options, the
// options that take a value and what its operands are.
std::string completionWordLists();
// Bash: the keys, each with its `=`, and a `case` branch for each key whose values are words.
std::string completionValues();

// roff for the manual: the synopsis of every command; each command with its options; the keys and
// their values; the JSON that the commands print and read; the exit statuses.
std::string manualSynopses();
std::string manualCommands();
std::string manualKeys();
std::string manualJson();
std::string manualExitStatus();

// The JSON of the commands for docs/, in Markdown: the same facts as manualKeys and manualJson.
std::string jsonSchemaMarkdown();

// text with every line that holds "kavlo-rx4-docs: NAME" (in a comment of the template's
// language) replaced by the fragment NAME above; other lines stay as they are.
std::string fillTemplate(std::string_view text);

} // namespace kavlo::cli
