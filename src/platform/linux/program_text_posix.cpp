#include "core/app/program_text.h"

#include <unistd.h>

namespace kavlo {

// The shell's bytes are the program's text already, and the terminal shows UTF-8 as it is.
struct ProgramText::Consoles {};

ProgramText::ProgramText(int argc, char** argv) : m_arguments(argv, argv + argc)
{
    for (std::string& argument : m_arguments)
        m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
}

ProgramText::~ProgramText() = default;

bool isTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace kavlo
