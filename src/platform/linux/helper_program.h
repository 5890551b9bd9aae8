#pragma once

namespace kavlo {

// The program users start is small: it hands the process over to the commands' program or to the
// window's, so that a command never loads the window system's libraries (they cost more to load
// than a short command takes to run) and the window loads nothing of the commands'. The two lie
// in the package's folder of helper programs once installed, and beside the program in a build
// tree.
//
// Replaces this process with the helper program `name`, with the same arguments (the process
// keeps its id, so signals still reach it). Returns only when it could not: then it has said why
// on standard error, and the result is the exit status to give. Uses the C library alone, so the
// small program loads no other library.
int execHelperProgram(const char* name, char* argv[]);

} // namespace kavlo
