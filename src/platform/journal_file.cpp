/*
 * Keeps the journal as two files, the current one and the older one beside it. append renames the
 * current file over the older one before a line would take it past the bound, then adds the line.
 * readJournal reads the older part, then the current one, into one reading, skipping a missing
 * part and stopping at the first unreadable one.
 */
#include "platform/journal_file.h"

#include "platform/small_file.h"

#include <system_error>

namespace kavlo {

namespace fs = std::filesystem;

namespace {

// Both parts together hold about twice the bound; anything much larger is not our journal.
constexpr std::size_t kReadLimit = 8 * kJournalRotateBytes;

} // namespace

std::string pathText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    // Copied byte by byte, since the char8_t string cannot become a std::string directly.
    return std::string(text.begin(), text.end());
}

std::optional<fs::path> journalFile()
{
    const auto folder = stateFolder();
    return folder ? std::optional(*folder / "journal.jsonl") : std::nullopt;
}

fs::path rotatedJournalFile(const fs::path& file)
{
    fs::path older = file;
    // Only the last extension is replaced, so a file without one gets a plain .1.
    older.replace_extension(".1" + file.extension().string());
    return older;
}

FileJournalStore::FileJournalStore(fs::path file, std::uintmax_t rotateAt) : m_file(std::move(file)), m_rotateAt(rotateAt)
{
}

std::optional<std::string> FileJournalStore::append(std::string_view line)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(m_file, error);
    // The older part is replaced as a whole: the current part then holds the newest bound's worth.
    if (!error && size > 0 && size + line.size() + 1 > m_rotateAt) {
        fs::rename(m_file, rotatedJournalFile(m_file), error);
        if (error)
            return error.message();
    }
    return appendJournalLine(m_file, line);
}

JournalReading readJournal(const fs::path& file, std::string* error)
{
    JournalReading reading;
    for (const fs::path& part : {rotatedJournalFile(file), file}) {
        ReadProblem problem{};
        std::error_code reason;
        const auto text = readSmallFile(part, kReadLimit, &problem, &reason);
        if (text) {
            readJournalText(*text, pathText(part.filename()), reading);
            continue;
        }
        if (problem == ReadProblem::Missing)
            continue;
        if (error)
            *error = pathText(part) + ": " +
                     (problem == ReadProblem::TooLarge         ? std::string("too large to be a journal")
                      : problem == ReadProblem::NotRegularFile ? std::string("not a regular file")
                                                               : reason.message());
        // Records already read from the older part are dropped as well.
        return {};
    }
    return reading;
}

} // namespace kavlo
