// The window's face under a family of the program's own: what the font systems read from the
// renamed file, and that nothing of the face but its name changed.
#include "gui/ui/font_names.h"
#include "support/qt_application.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kavlo::test {
namespace {

const QString kFace = QStringLiteral(KAVLO_WINDOW_FACE_FILE);

// Reads the whole face file; a file that cannot be opened gives an empty array, which both tests
// take as a reason to skip.
QByteArray faceFile()
{
    QFile file(kFace);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds the file up as big-endian 32-bit words, the sum that TrueType's checkSumAdjustment field is
// set to balance; a tail of one to three bytes after the last whole word is left out.
quint32 wholeFileChecksum(const QByteArray& font)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at + 4 <= font.size(); at += 4)
        sum += qFromBigEndian<quint32>(font.constData() + at);
    return sum;
}

// Registers the bytes with Qt's font database and lists the families it reads from them; data Qt
// refuses (a negative id) gives an empty list.
QStringList familiesOf(const QByteArray& font)
{
    const int id = QFontDatabase::addApplicationFontFromData(font);
    return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
}

TEST(FontNames, TheRenamedFaceIsReadUnderItsNewFamilyWithTheSameLetters)
{
    const QByteArray original = faceFile();
    if (original.isEmpty())
        GTEST_SKIP() << "no " << kFace.toStdString() << " (fonts-wine)";
    const QByteArray renamed = withFamilyName(original, QStringLiteral("Renamed Face Test"));
    // The renamed face must be read under the new family alone, with no old family beside it.
    ASSERT_EQ(familiesOf(renamed), QStringList{QStringLiteral("Renamed Face Test")});
    // Windows refuses a font whose checksums do not add up.
    EXPECT_EQ(wholeFileChecksum(renamed), 0xB1B0AFBAu);
    // The 13 bytes are the word license in 16-bit characters with the outer zero bytes cut off, so
    // they match in either byte order.
    EXPECT_TRUE(renamed.contains(QByteArray("l\0i\0c\0e\0n\0s\0e", 13))) << "the licence's name went";

    const QStringList originalFamilies = familiesOf(original);
    ASSERT_EQ(originalFamilies.size(), 1);
    const QString text = QStringLiteral("Восстановить заводские настройки, Language S/N:");
    for (const bool bold : {false, true}) {
        QFont face(QStringLiteral("Renamed Face Test"));
        face.setPixelSize(11);
        face.setBold(bold);
        QFont reference(face);
        reference.setFamily(originalFamilies.front());
        EXPECT_EQ(QFontInfo(face).family(), QStringLiteral("Renamed Face Test"));
        EXPECT_DOUBLE_EQ(QFontMetricsF(face).horizontalAdvance(text), QFontMetricsF(reference).horizontalAdvance(text));
        EXPECT_DOUBLE_EQ(QFontMetricsF(face).height(), QFontMetricsF(reference).height());
    }
}

TEST(FontNames, WhatIsNoTrueTypeFileWithNamesGivesNothing)
{
    const QByteArray original = faceFile();
    if (original.isEmpty())
        GTEST_SKIP() << "no " << kFace.toStdString() << " (fonts-wine)";
    QByteArray noNames = original;
    // The first "name" in the file is taken as the tag in the table directory; changing it leaves
    // the font without a name table.
    noNames.replace(noNames.indexOf("name"), 4, "nome");
    QByteArray farTable = original;
    const qsizetype record = farTable.indexOf("name");
    // A directory record is tag, checksum, offset and length, four bytes each, so record + 8 is
    // the table's offset, here pointed at the very end of the file.
    qToBigEndian<quint32>(static_cast<quint32>(farTable.size()), farTable.data() + record + 8);
    QByteArray farString = original;
    const qsizetype names = qFromBigEndian<quint32>(farString.constData() + record + 8);
    // The name table starts with three 16-bit fields, so names + 6 is its first name record and +
    // 10 that record's string offset, set out of reach.
    qToBigEndian<quint16>(0xffff, farString.data() + names + 6 + 10);
    QByteArray manyTables = original;
    // Bytes 4 and 5 of the file hold the table count; 65535 tables cannot fit in it.
    qToBigEndian<quint16>(0xffff, manyTables.data() + 4);
    for (const QByteArray& font : {QByteArray(), original.left(11), original.left(200), noNames, farTable, farString, manyTables})
        EXPECT_TRUE(withFamilyName(font, QStringLiteral("Any")).isEmpty()) << font.size() << " bytes";
}

} // namespace
} // namespace kavlo::test
