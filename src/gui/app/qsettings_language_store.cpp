#include "gui/app/qsettings_language_store.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace kavlo {
namespace {

// Where the choice is kept on systems that keep settings in files; empty on Windows, where it
// is the registry.
QString userSettingsFile()
{
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/KAVLO RX 4/User Program.conf");
#endif
}

// Opening a FIFO waits for a writer that never comes, and a device never ends: only a regular
// file, or none yet, is opened.
bool safeToOpen(const QString& filePath)
{
    if (filePath.isEmpty())
        return true;
    const QFileInfo info(filePath);
    return !info.exists() || info.isFile();
}

std::unique_ptr<QSettings> openSettings(const QString& filePath)
{
    if (!filePath.isEmpty())
        return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // On Windows the native format is the registry, where a whole number is kept as a REG_DWORD.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("KAVLO RX 4"), QStringLiteral("User Program"));
}

} // namespace

QSettingsLanguageStore::QSettingsLanguageStore() : m_filePath(userSettingsFile()) {}

QSettingsLanguageStore::QSettingsLanguageStore(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<std::string> QSettingsLanguageStore::read()
{
    if (!safeToOpen(m_filePath))
        return std::nullopt;
    const auto settings = openSettings(m_filePath);
    if (settings->status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = settings->value(QString::fromLatin1(kLanguageValueName));
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

bool QSettingsLanguageStore::write(int languageIndex)
{
    if (!safeToOpen(m_filePath))
        return false;
    const auto settings = openSettings(m_filePath);
    if (!settings->isWritable())
        return false;
    settings->setValue(QString::fromLatin1(kLanguageValueName), languageIndex);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

} // namespace kavlo
