#pragma once

#include "core/i18n/language_store.h"

#include <QString>

namespace kavlo {

// The language choice in the user's settings file on Linux: "KAVLO RX 4/User Program.conf" in the
// user's configuration folder (Windows keeps it in the registry: RegistryLanguageStore). The file
// is an INI file as Qt's settings write it. Only its first few KiB are ever read (a larger file
// counts as holding no choice), and it is replaced in one step when written; a link in its place
// is read through but never written through.
class QSettingsLanguageStore final : public LanguageStore {
public:
    QSettingsLanguageStore();
    // An INI file at filePath instead of the user's settings.
    explicit QSettingsLanguageStore(QString filePath);

    std::optional<std::string> read() override;
    bool write(int languageIndex) override;

private:
    QString m_filePath;
};

} // namespace kavlo
