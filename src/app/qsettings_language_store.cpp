/*
 * Keeps the program's language choice in Qt settings: an INI file when a path was given, otherwise
 * the native per-user store. Every read and write opens the settings afresh, so the path is the
 * only state kept between calls. read gives the stored value as text, or nothing when the store
 * fails or holds no value; write stores the index as a whole number and reports whether it reached
 * the store.
 */
#include "app/qsettings_language_store.h"

#include <QSettings>

#include <memory>

namespace kavlo {
namespace {

std::unique_ptr<QSettings> openSettings(const QString& filePath)
{
    if (!filePath.isEmpty())
        return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // On Windows the native format is the registry, where a whole number is kept as a REG_DWORD.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("KAVLO RX 4"), QStringLiteral("User Program"));
}

} // namespace

QSettingsLanguageStore::QSettingsLanguageStore() = default;

QSettingsLanguageStore::QSettingsLanguageStore(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<std::string> QSettingsLanguageStore::read()
{
    const auto settings = openSettings(m_filePath);
    if (settings->status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = settings->value(QString::fromLatin1(kLanguageValueName));
    if (!value.isValid())
        return std::nullopt;
    // A whole number written by write comes back as its decimal text, so an index of 3 reads as
    // "3".
    return value.toString().toStdString();
}

bool QSettingsLanguageStore::write(int languageIndex)
{
    const auto settings = openSettings(m_filePath);
    if (!settings->isWritable())
        return false;
    settings->setValue(QString::fromLatin1(kLanguageValueName), languageIndex);
    // The flush comes before the status check, so a write that fails on the way to disk or
    // registry makes write return false.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

} // namespace kavlo
