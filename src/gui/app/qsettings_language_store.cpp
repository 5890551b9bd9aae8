#include "gui/app/qsettings_language_store.h"

#include "platform/small_file.h"

#include <QFile>
#include <QStandardPaths>

#include <cctype>
#include <filesystem>
#include <string_view>

namespace kavlo {
namespace {

// The file holds one short line; anything much longer is not ours, and reading it whole could
// take start-up's time and memory.
constexpr std::size_t kSettingsFileLimit = 4096;

constexpr std::string_view kFileKey = "Number%20of%20language";

QString userSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/KAVLO RX 4/User Program.conf");
}

std::filesystem::path nativePath(const QString& filePath)
{
    return std::filesystem::path(QFile::encodeName(filePath).toStdString());
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The key with its %XX escapes undone, the way the INI files of Qt's settings write a space.
std::string unescapedKey(std::string_view key)
{
    const auto digit = [](char c) {
        return c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    std::string result;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 2 < key.size() && std::isxdigit(static_cast<unsigned char>(key[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(key[i + 2]))) {
            result += static_cast<char>(digit(key[i + 1]) * 16 + digit(key[i + 2]));
            i += 2;
        } else {
            result += key[i];
        }
    }
    return result;
}

// The value of "Number of language" in the top section of an INI text ("[General]", or before
// any section), as its text; the last one counts, as in Qt's settings.
std::optional<std::string> languageValueIn(std::string_view ini)
{
    std::optional<std::string> value;
    bool topSection = true;
    while (!ini.empty()) {
        const std::size_t end = ini.find('\n');
        const std::string_view line = trimmed(ini.substr(0, end));
        ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            topSection = line == "[General]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!topSection || equals == std::string_view::npos
            || unescapedKey(trimmed(line.substr(0, equals))) != kLanguageValueName)
            continue;
        std::string_view text = trimmed(line.substr(equals + 1));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        value = std::string(text);
    }
    return value;
}

} // namespace

QSettingsLanguageStore::QSettingsLanguageStore() : m_filePath(userSettingsFile()) {}

QSettingsLanguageStore::QSettingsLanguageStore(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<std::string> QSettingsLanguageStore::read()
{
    const std::optional<std::string> contents = readSmallFile(nativePath(m_filePath), kSettingsFileLimit);
    if (!contents)
        return std::nullopt;
    return languageValueIn(*contents);
}

bool QSettingsLanguageStore::write(int languageIndex)
{
    // The file holds this one value, in the form Qt's settings write it.
    return replaceFile(nativePath(m_filePath),
                       "[General]\n" + std::string(kFileKey) + "=" + std::to_string(languageIndex) + "\n");
}

} // namespace kavlo
