#include "core/app/program_text.h"

#include "platform/windows/wide_text.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace kavlo {
namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A stream of UTF-8 bytes written to a console as UTF-16: the console shows every character
// whatever its code page, where UTF-8 bytes would show as the code page's letters.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) { setp(m_bytes, m_bytes + sizeof m_bytes); }
    ~ConsoleBuffer() override { writeOut(true); }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!writeOut(false))
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return writeOut(false) ? 0 : -1; }

private:
    // Writes what is buffered; the start of a character cut off at the end waits for the rest of
    // it, unless this is the last write.
    bool writeOut(bool last)
    {
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        const std::size_t whole = last ? pending.size() : wholeUtf8Length(pending);
        const std::wstring wide = widenUtf8(pending.substr(0, whole));
        bool ok = true;
        for (std::size_t done = 0; ok && done < wide.size();) {
            DWORD written = 0;
            const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            ok = ::WriteConsoleW(m_console, wide.data() + done, piece, &written, nullptr) && written > 0;
            done += written;
        }
        const std::size_t rest = pending.size() - whole;
        std::memmove(m_bytes, pending.data() + whole, rest);
        setp(m_bytes, m_bytes + sizeof m_bytes);
        pbump(static_cast<int>(rest));
        return ok;
    }

    HANDLE m_console;
    char m_bytes[4096];
};

// One standard stream turned to a console while this lives.
class ConsoleStream {
public:
    ConsoleStream(std::ostream& stream, HANDLE console) : m_stream(stream), m_buffer(console)
    {
        m_stream.flush();
        m_previous = m_stream.rdbuf(&m_buffer);
        // Each insertion is shown at once, as it was before, and in order with the other stream.
        m_flags = m_stream.flags();
        m_stream.setf(std::ios::unitbuf);
    }
    ~ConsoleStream()
    {
        m_stream.flush();
        m_stream.flags(m_flags);
        m_stream.rdbuf(m_previous);
    }
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

private:
    std::ostream& m_stream;
    ConsoleBuffer m_buffer;
    std::streambuf* m_previous = nullptr;
    std::ios::fmtflags m_flags{};
};

} // namespace

struct ProgramText::Consoles {
    std::unique_ptr<ConsoleStream> output;
    std::unique_ptr<ConsoleStream> error;
    std::unique_ptr<ConsoleStream> log;
};

ClosedStreams openClosedStandardStreams()
{
    return {};
}

ProgramText::ProgramText(int argc, char** argv) : m_consoles(std::make_unique<Consoles>())
{
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            m_arguments.push_back(narrowToUtf8(wide[i]));
        ::LocalFree(wide);
    } else {
        m_arguments.assign(argv, argv + argc);
    }
    for (std::string& argument : m_arguments)
        m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);

    if (const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE); isConsole(output))
        m_consoles->output = std::make_unique<ConsoleStream>(std::cout, output);
    if (const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE); isConsole(error)) {
        m_consoles->error = std::make_unique<ConsoleStream>(std::cerr, error);
        m_consoles->log = std::make_unique<ConsoleStream>(std::clog, error);
    }
}

ProgramText::~ProgramText() = default;

bool isTerminal(StandardStream stream)
{
    return isConsole(::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

} // namespace kavlo
