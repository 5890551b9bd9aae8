/*
 * Reads, checks and writes settings files and backups. Text comes from a file or standard input
 * with a size limit. It is then parsed with a depth bound, its format, model and top-level keys
 * are checked, and its settings are handed to checkSettings. Backups are checked once before the
 * unit is read and again by the single write, which uses owner-only permissions.
 */
#include "cli/settings_file.h"

#include "cli/exit_status.h"
#include "cli/wording.h"
#include "core/app/program_text.h"
#include "platform/small_file.h"

#include <istream>

namespace kavlo::cli {
namespace {

// Parses JSON, refusing nesting deeper than kMaxJsonDepth while it parses: the deep part is
// never built, so no copy or destruction of it can run out of stack.
std::optional<Json> parseBounded(std::string_view text, std::string& error)
{
    bool tooDeep = false;
    // Once tooDeep is set it stays set, so the deep element and everything parsed after it are
    // rejected.
    Json::parser_callback_t keepShallow = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // With exceptions off, a syntax error gives a discarded value instead of throwing.
    Json parsed = Json::parse(text, keepShallow, false);
    // Tested before the discarded check, so excessive depth gets its own message.
    if (tooDeep) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels: not a settings file";
        return std::nullopt;
    }
    if (parsed.is_discarded() || !parsed.is_object()) {
        error = "not a settings file (JSON object expected)";
        return std::nullopt;
    }
    return parsed;
}

} // namespace

Json settingsFileJson(UnitModel model, const Json& settings)
{
    Json file = Json::object();
    file["format"] = kSettingsFormat;
    file["model"] = std::string(modelName(model));
    file["settings"] = settings;
    return file;
}

std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error, int* status, int language)
{
    const auto fail = [&](int code, std::string message) -> std::optional<SettingsFile> {
        error = std::move(message);
        if (status)
            *status = code;
        return std::nullopt;
    };
    std::string problem;
    const std::optional<Json> file = parseBounded(text, problem);
    if (!file)
        return fail(kExitUsage, problem);
    const auto format = file->find("format");
    // The format must be an integer equal to kSettingsFormat; 1.0 or "1" is refused.
    if (format == file->end() || !format->is_number_integer() || *format != kSettingsFormat)
        return fail(kExitUsage, "format: only version " + std::to_string(kSettingsFormat) + " is known");
    SettingsFile result;
    const auto model = file->find("model");
    // "Calyx DUO" selects that model, and "Calyx" keeps the default. A missing model or any other
    // value is refused.
    if (model != file->end() && *model == std::string(modelName(UnitModel::CalyxDuo)))
        result.model = UnitModel::CalyxDuo;
    else if (model == file->end() || *model != std::string(modelName(UnitModel::Calyx)))
        return fail(kExitRefused, "model: expected \"Calyx\" or \"Calyx DUO\"");
    // A "status" key, as `show --json` writes it, is allowed and ignored.
    for (const auto& [name, value] : file->items())
        if (name != "format" && name != "model" && name != "settings" && name != "status")
            return fail(kExitRefused, "unknown key: " + printable(name));
    const auto settings = file->find("settings");
    // A missing "settings" means no changes; a non-object value is caught by checkSettings.
    result.settings = settings == file->end() ? Json::object() : *settings;
    if (auto refused = checkSettings(result.settings, language))
        return fail(kExitRefused, *refused);
    return result;
}

std::string readSettingsText(const std::string& path, std::istream& in)
{
    if (path == "-") {
        // One byte more than the limit is requested, so input exactly at the limit passes and
        // anything larger is detected.
        std::string contents(kMaxSettingsFileBytes + 1, '\0');
        in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
        contents.resize(static_cast<std::size_t>(in.gcount()));
        // Reaching end of input sets only eof and fail, not bad, so a short input is accepted.
        if (in.bad())
            throw Failure(kExitUsage, "standard input could not be read");
        if (contents.size() > kMaxSettingsFileBytes)
            throw Failure(kExitUsage, "standard input: larger than a settings file can be");
        return contents;
    }
    // If readSmallFile leaves problem untouched, the failure falls through to the system error's
    // message.
    ReadProblem problem = ReadProblem::Unreadable;
    std::error_code error;
    if (auto contents = readSmallFile(pathFromUtf8(path), kMaxSettingsFileBytes, &problem, &error))
        return *std::move(contents);
    const std::string shown = printable(path);
    switch (problem) {
    case ReadProblem::Missing: throw Failure(kExitUsage, shown + ": no such file");
    case ReadProblem::NotRegularFile: throw Failure(kExitUsage, shown + ": not a regular file; a settings file is one");
    case ReadProblem::TooLarge: throw Failure(kExitUsage, shown + ": larger than a settings file can be");
    case ReadProblem::Unreadable: break;
    }
    throw Failure(kExitUsage, shown + ": " + error.message());
}

namespace {

[[noreturn]] void refuseBackup(WriteOutcome outcome, const std::string& path, const std::error_code& error)
{
    const std::string shown = printable(path);
    switch (outcome) {
    case WriteOutcome::Exists: throw Failure(kExitUsage, shown + " exists; give --force to replace it");
    case WriteOutcome::NotRegularFile:
        throw Failure(kExitUsage, shown + ": not a regular file; a backup goes to a regular file or a new name");
    case WriteOutcome::Written:
    // These outcomes get the system error's message, with the note that nothing was written.
    case WriteOutcome::Failed: break;
    }
    throw Failure(kExitUsage, shown + ": " + error.message() + "; nothing was written");
}

} // namespace

void checkBackupTarget(const std::string& path, bool force)
{
    std::error_code error;
    // symlink_status looks at a link itself, so a symbolic link counts as not a regular file. A
    // status error reads as not existing and is left for writeBackup.
    const auto status = std::filesystem::symlink_status(pathFromUtf8(path), error);
    if (!std::filesystem::exists(status))
        return;
    if (!std::filesystem::is_regular_file(status))
        refuseBackup(WriteOutcome::NotRegularFile, path, error);
    if (!force)
        refuseBackup(WriteOutcome::Exists, path, error);
}

void writeBackup(const std::string& path, std::string_view contents, bool force)
{
    std::error_code error;
    // newNameOnly is the opposite of force: without force the write fails on an existing name
    // instead of replacing it.
    const WriteOutcome outcome =
        writeWholeFile(pathFromUtf8(path), contents, {.ownerOnly = true, .newNameOnly = !force, .makeFolder = false}, &error);
    if (outcome != WriteOutcome::Written)
        refuseBackup(outcome, path, error);
}

} // namespace kavlo::cli
