#include "core/app/program_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kavlo {

// The shell's bytes are the program's text already, and the terminal shows UTF-8 as it is.
struct ProgramText::Consoles {};

ClosedStreams openClosedStandardStreams()
{
    static const ClosedStreams closed = [] {
        ClosedStreams found;
        for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
                continue;
            // open gives the lowest free descriptor, which is this one: those below it are open.
            if (::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) != descriptor)
                continue;
            (descriptor == STDIN_FILENO ? found.input : descriptor == STDOUT_FILENO ? found.output : found.error) = true;
        }
        return found;
    }();
    return closed;
}

ProgramText::ProgramText(int argc, char** argv) : m_arguments(argv, argv + argc)
{
    openClosedStandardStreams();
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
