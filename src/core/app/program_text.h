#pragma once

// Text where the process meets the system. Inside, the program's texts are UTF-8; these turn the
// system's arguments, file names and standard streams into UTF-8 and back.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo {

// The arguments of main in UTF-8, and the standard output and error writing UTF-8 as the system
// shows text, for as long as this lives; made first thing in main. On Linux the arguments are
// the bytes the shell gave. On Windows they are read again from the system's UTF-16 command line
// (main's own come in the ANSI code page, which turns most names into question marks), and a
// console is written in UTF-16, while files and pipes get the UTF-8 bytes.
class ProgramText {
public:
    ProgramText(int argc, char** argv);
    ~ProgramText();
    ProgramText(const ProgramText&) = delete;
    ProgramText& operator=(const ProgramText&) = delete;

    int argc() const { return static_cast<int>(m_arguments.size()); }
    char** argv() { return m_pointers.data(); }

private:
    struct Consoles;

    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers; // with the closing null pointer main's argv has
    std::unique_ptr<Consoles> m_consoles;
};

enum class StandardStream { Output, Error };

// Which of standard input, output and error were closed when the program started.
struct ClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};
// Opens each standard stream that was closed at start on the null device, so that the next file
// the program opens (a settings file, a unit's node) never takes its place and receives what is
// meant for the terminal. Called first thing in main (ProgramText does); a later call gives the
// first one's answer. Windows hands a program no such gaps: there it finds none.
ClosedStreams openClosedStandardStreams();

// Whether the stream goes to a terminal the user watches (on Windows, a console) rather than to a
// file or a pipe.
bool isTerminal(StandardStream stream);

// The file a UTF-8 name given by the user names; on Windows opened by its UTF-16 path, so that a
// name outside the ANSI code page opens too.
inline std::filesystem::path pathFromUtf8(std::string_view name)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

// How many of the bytes can be shown now: all but the start of a UTF-8 character cut off at the
// end, which waits for the rest of it. Bytes that are no UTF-8 at all do not wait.
std::size_t wholeUtf8Length(std::string_view bytes);

} // namespace kavlo
