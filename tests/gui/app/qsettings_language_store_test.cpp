/*
 * Checks a language store kept in an INI settings file. A missing file reads as empty, and numbers
 * written come back as their decimal text. A value set by other code comes back as its text. A
 * write where no file can be made fails and leaves nothing to read.
 */
#include "gui/app/qsettings_language_store.h"
#include "support/qt_application.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kavlo::test {
namespace {

TEST(LanguageStore, ReadsBackWhatItWrote)
{
    QTemporaryDir folder;
    QSettingsLanguageStore store(folder.filePath(QStringLiteral("User Program.conf")));
    EXPECT_EQ(store.read(), std::nullopt);
    EXPECT_TRUE(store.write(7));
    EXPECT_EQ(store.read(), std::optional<std::string>("7"));
    EXPECT_TRUE(store.write(0));
    EXPECT_EQ(store.read(), std::optional<std::string>("0"));
}

TEST(LanguageStore, GivesAForeignValueAsItsText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("User Program.conf"));
    QSettings(path, QSettings::IniFormat).setValue(QString::fromLatin1(kLanguageValueName), QStringLiteral("French"));
    EXPECT_EQ(QSettingsLanguageStore(path).read(), std::optional<std::string>("French"));
}

TEST(LanguageStore, WriteFailsWhereNoFileCanBeMade)
{
    QTemporaryDir folder;
    // A file where the settings folder should be: no write can succeed, not even as root.
    const QString blocker = folder.filePath(QStringLiteral("KAVLO RX 4"));
    // Opening this path for writing creates it as an empty file, so the store's path runs through
    // a file instead of a folder.
    QFile(blocker).open(QIODevice::WriteOnly);
    QSettingsLanguageStore store(blocker + QStringLiteral("/User Program.conf"));
    EXPECT_FALSE(store.write(4));
    EXPECT_EQ(store.read(), std::nullopt);
}

} // namespace
} // namespace kavlo::test
