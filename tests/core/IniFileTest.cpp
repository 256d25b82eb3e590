/*
 * Checks reading, changing and saving INI files by comparing what the reader returns with the raw
 * bytes on disk. Each test writes or omits a file in its own temporary folder, opens it and asks
 * for typed values, with a default for what is absent or malformed. Changes stay in memory until
 * save() or the destructor writes them, so the tests that look at the saved result let the first
 * object go out of scope and open a second one.
 */
#include "core/util/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

namespace {
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(IniFile, RoundTripKeepsOrderRawValuesAndStrayLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AplConf.ini"));
    // Mixes a comment, a line with no equals sign, Windows line ends and a value that ends in a
    // backslash, all of which have to survive a rewrite.
    writeBytes(path, "; settings\r\n[ParamApl]\r\nPathDB=Base\\basesklad.db\r\nTop=10\r\nbroken line\r\n\r\n"
                     "[ParamWork]\r\ngExportDir=C:\\\r\n");
    {
        IniFile ini(path);
        // Section and key names match without regard to case.
        EXPECT_EQ(ini.readString(QStringLiteral("paramapl"), QStringLiteral("PATHDB"), {}),
                  QStringLiteral("Base\\basesklad.db"));
        EXPECT_EQ(ini.readString(QStringLiteral("ParamWork"), QStringLiteral("gExportDir"), {}),
                  QStringLiteral("C:\\"));
        EXPECT_EQ(ini.readInteger(QStringLiteral("ParamApl"), QStringLiteral("Top"), 0), 10);
        // Only the first equals sign separates key from value, so a value may itself begin and end
        // with one, and its quotes and semicolon are kept as plain text.
        ini.writeString(QStringLiteral("ParamApl"), QStringLiteral("Left"), QStringLiteral("=a;b \"c\"="));
        // Must update the existing Top entry in place: the key list below still shows the file's
        // spelling and order, with no second key.
        ini.writeInteger(QStringLiteral("PARAMAPL"), QStringLiteral("top"), 20);
        ini.writeBool(QStringLiteral("New"), QStringLiteral("Flag"), true);
        ASSERT_TRUE(ini.save());
    }
    IniFile again(path);
    EXPECT_EQ(again.sections(),
              (QStringList{QStringLiteral("ParamApl"), QStringLiteral("ParamWork"), QStringLiteral("New")}));
    EXPECT_EQ(again.keys(QStringLiteral("ParamApl")),
              (QStringList{QStringLiteral("PathDB"), QStringLiteral("Top"), QStringLiteral("Left")}));
    EXPECT_EQ(again.readString(QStringLiteral("ParamApl"), QStringLiteral("Left"), {}), QStringLiteral("=a;b \"c\"="));
    EXPECT_EQ(again.readInteger(QStringLiteral("ParamApl"), QStringLiteral("Top"), 0), 20);
    EXPECT_TRUE(again.readBool(QStringLiteral("New"), QStringLiteral("Flag"), false));
    // A line that is no key is missing from keys() but stays in the file.
    EXPECT_TRUE(readBytes(path).contains("broken line"));
    // Lines are written back with a bare line feed, although the input had carriage returns.
    EXPECT_TRUE(readBytes(path).startsWith("; settings\n"));
}

TEST(IniFile, BadValuesGiveTheDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    writeBytes(path, "[S]\nn=12a\nf=1,5\ng=x\nd=31.02.2026\ngood=09.03.2026\nb=yes\n");
    IniFile ini(path);
    // A number with trailing letters gives the default 7, not the leading 12.
    EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("n"), 7), 7);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("f"), 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("g"), 2.5), 2.5);
    // 31 February is well formed but no real date, so the default is returned.
    EXPECT_EQ(ini.readDate(QStringLiteral("S"), QStringLiteral("d"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(ini.readDate(QStringLiteral("S"), QStringLiteral("good"), QDate()), QDate(2026, 3, 9));
    EXPECT_TRUE(ini.readBool(QStringLiteral("S"), QStringLiteral("b"), true));
    EXPECT_EQ(ini.readString(QStringLiteral("Missing"), QStringLiteral("k"), QStringLiteral("def")),
              QStringLiteral("def"));
    // Falling back to a default must not count as a change, or merely reading would mark the file
    // for saving.
    EXPECT_FALSE(ini.isModified());
}

TEST(IniFile, ReadsCp1251AndWritesUtf8) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LngRUS.ini"));
    // Ё, ё and № lie outside the 0xC0 to 0xFF range in which CP1251 keeps the other Cyrillic
    // letters used here, so a plain offset conversion would get them wrong.
    const QString caption = QStringLiteral("Журнал документов Ёё №");
    writeBytes(path, QByteArray("[HeardForm]\r\nCaption=") + encodeCp1251(caption) + "\r\n");
    {
        IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("HeardForm"), QStringLiteral("Caption"), {}), caption);
        ini.writeString(QStringLiteral("HeardForm"), QStringLiteral("Hint"), QStringLiteral("Подсказка"));
    } // saved on destruction
    // The caption was not touched by the write, yet it is now UTF-8 too: saving converts the whole
    // file and leaves no mixture of encodings.
    EXPECT_TRUE(readBytes(path).contains(caption.toUtf8()));
    IniFile again(path);
    // The same constructor reads the converted file, so the encoding is told from the content and
    // not by the caller.
    EXPECT_EQ(again.readString(QStringLiteral("HeardForm"), QStringLiteral("Caption"), {}), caption);
    EXPECT_EQ(decodeCp1251(encodeCp1251(caption)), caption);
}

TEST(IniFile, MissingFileReadsDefaultsAndDeletesWork) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.ini"));
    // Declared after the folder and so destroyed before it, which leaves a valid folder for
    // anything the destructor saves.
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("w"));
    // Deleting ignores case as reading does, and leaves the other key of the section alone.
    ini.deleteKey(QStringLiteral("a"), QStringLiteral("K"));
    EXPECT_EQ(ini.keys(QStringLiteral("A")), QStringList{QStringLiteral("j")});
    ini.eraseSection(QStringLiteral("a"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("A")));
}
