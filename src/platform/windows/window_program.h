#pragma once

namespace kavlo {

// The console program's side of the pair kavlo-rx4.com (the commands, which a command prompt
// waits for) and kavlo-rx4.exe (the window, which it does not): a prompt that finds the console
// program for "kavlo-rx4" without a command starts the window beside it with the same arguments
// and ends, leaving the prompt free. Gives 0 once the window's program runs, 2 (with a message on
// the error stream) when it could not be started.
int startWindowProgram();

} // namespace kavlo

namespace kavlo {

// The window's program is a GUI program, which gets no console of its own: run with a command
// (kavlo-rx4.exe named with its extension), it writes to the console of the prompt that started
// it, where it has one and its output was not redirected.
void useCallersConsole();

} // namespace kavlo
