/*
 * Checks how the till's settings travel between the global variables and the settings file. Each
 * test has its own program folder, prepares the file or the globals, and goes through read() and
 * write(). A reset between the two makes sure that a value found afterwards came from the file and
 * not from memory.
 */
#include "core/app/AplConfK.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/util/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

namespace {

class AplConfKTest : public ::testing::Test {
protected:
    // The folder path gets its slash here because other paths are made by plain appending: the
    // default PathBase is expected to be PathApl + "Base/".
    void SetUp() override {
        resetGlobals();
        PathApl = dir.path() + QLatin1Char('/');
        resetAplConfK();
    }
    void TearDown() override {
        resetGlobals();
        PathApl.clear();
    }
    void read() {
        const IniFile ini(aplConfKPath());
        ReadAplConfK(ini);
    }
    // Opens the file already on disk and writes over it, so keys that WriteAplConfK leaves alone
    // stay as they were. A failed ASSERT returns from this helper only; the calling test goes on,
    // marked as failed.
    void write() {
        IniFile ini(aplConfKPath());
        WriteAplConfK(ini);
        ASSERT_TRUE(ini.save());
    }
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
    QString fileText() {
        QFile f(aplConfKPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's file. The folder is
    // removed with the fixture, after TearDown.
    QTemporaryDir dir;
};

TEST_F(AplConfKTest, MissingFileGivesEveryDefault) {
    // Values a previous run left behind must not survive a missing file.
    gAutoKassa = 1;
    gTypeDrvFR = 1;
    fCalcSumSdacha = false;
    kSelSearch = 2;
    read();
    EXPECT_EQ(PathBase, PathApl + "Base/");
    EXPECT_EQ(DBFName, "basesklad.db");
    EXPECT_TRUE(gQueryClose);
    EXPECT_FALSE(fAutoConnectFR);
    EXPECT_EQ(LanguageFILE, "");
    EXPECT_EQ(DefFontName, "Tahoma");
    EXPECT_EQ(DefFontSize, 8);
    EXPECT_EQ(DefFontChSet, 204);
    EXPECT_EQ(gSelGroupID_Tov, 0);
    EXPECT_TRUE(gVisibleTovarNUL);
    EXPECT_EQ(gColumnShowT, 255);
    EXPECT_EQ(gColumnShowK, 255);
    EXPECT_EQ(gTypeSkanerShtrih, 0);
    // The scanner's and card reader's ports are text even by default, unlike the register's port
    // below, which is a number.
    EXPECT_EQ(gNumComPortShtrih, "6");
    EXPECT_EQ(gNumComPortDCard, "6");
    EXPECT_EQ(gSelSearchMode, 0);
    EXPECT_TRUE(gQueryPRNChek);
    EXPECT_EQ(kSelSearch, 0);
    EXPECT_EQ(gEndUserStr, "");
    EXPECT_EQ(gNumComPortKassa, 1);
    EXPECT_EQ(gBaudRateKassa, 57600);
    EXPECT_EQ(gAutoKassa, 0);
    EXPECT_EQ(gOtdelIndex, 0);
    EXPECT_EQ(gPrnNDSChek, 0);
    EXPECT_EQ(gDefKassa, 1);
    EXPECT_EQ(gTypeDrvFR, 0);
    EXPECT_TRUE(fCalcSumSdacha);
    for (int g : {fNalGroup1, fNalGroup2, fNalGroup3, fNalGroup4})
        EXPECT_EQ(g, 0);
    EXPECT_EQ(ModeButAddTOV, 0);
    EXPECT_EQ(ModeButPRN, 0);
    EXPECT_EQ(QueryToKolvo, 1);
    EXPECT_FALSE(QFile::exists(aplConfKPath())) << "reading must not create the file";
}

// The values set here differ from the defaults, so a key lost on the way shows up as its default
// after the second read. LanguageFILE and DefFontSize are changed too, but must come back as ""
// and 8.
TEST_F(AplConfKTest, ClosingWritesEveryKeyButTheLanguageAndFontsAndReadsBack) {
    read();
    fAutoConnectFR = true;
    gQueryPRNChek = false;
    kSelSearch = 2;
    gOtdelIndex = 7;
    gTypeDrvFR = 1;
    fCalcSumSdacha = false;
    fNalGroup1 = 1;
    fNalGroup4 = 4;
    ModeButAddTOV = 3;
    ModeButPRN = 1;
    gAutoKassa = 1;
    gDefKassa = 2;
    gEndUserStr = "Кассир";
    LanguageFILE = "LngENG.ini";
    DefFontSize = 12;
    write();

    const QString text = fileText();
    // The name is searched together with "=", so only an entry counts.
    for (const char* key : {"LanguageFILE", "DefFontName", "DefFontSize", "DefFontChSet"})
        EXPECT_FALSE(text.contains(QLatin1String(key) + "=")) << key;
    for (const char* section :
         {"[ParamApl]", "[ParamWork]", "[ParUser]", "[ParamKassa]", "[ParamNalog]", "[ParamRealDOC]"})
        EXPECT_TRUE(text.contains(QLatin1String(section))) << section;
    // fNalGroup3 was never changed: a key is written even when it holds its default.
    EXPECT_TRUE(text.contains("fNalGroup3=0\n"));
    EXPECT_TRUE(text.contains("gQueryPRNChek=0\n")) << "a bool is written as a Boolean value";

    resetAplConfK();
    read();
    EXPECT_TRUE(fAutoConnectFR);
    EXPECT_FALSE(gQueryPRNChek);
    EXPECT_EQ(kSelSearch, 2);
    EXPECT_EQ(gOtdelIndex, 7);
    EXPECT_EQ(gTypeDrvFR, 1);
    EXPECT_FALSE(fCalcSumSdacha);
    EXPECT_EQ(fNalGroup1, 1);
    EXPECT_EQ(fNalGroup4, 4);
    EXPECT_EQ(ModeButAddTOV, 3);
    EXPECT_EQ(ModeButPRN, 1);
    EXPECT_EQ(gAutoKassa, 1);
    EXPECT_EQ(gDefKassa, 2);
    EXPECT_EQ(gEndUserStr, "Кассир");
    EXPECT_EQ(LanguageFILE, "") << "the language file is never written";
    EXPECT_EQ(DefFontSize, 8);
}

TEST_F(AplConfKTest, ReadOnlyKeysTheUserSetSurviveTheWrite) {
    {
        IniFile ini(aplConfKPath());
        ini.writeString("ParamApl", "LanguageFILE", "lang/LngUKR.ini");
        ini.writeInteger("ParamApl", "DefFontChSet", 0);
        ini.writeString("ParamKassa", "gTypeDrvFR", "atol"); // not a number: the default
        ASSERT_TRUE(ini.save());
    }
    read();
    EXPECT_EQ(LanguageFILE, "lang/LngUKR.ini");
    // Zero is a real value here: were it taken for a missing key, the result would be 204.
    EXPECT_EQ(DefFontChSet, 0);
    EXPECT_EQ(gTypeDrvFR, 0);
    write();
    // If write() had dropped or replaced the two keys, this read would give something other than
    // what the user set.
    read();
    EXPECT_EQ(LanguageFILE, "lang/LngUKR.ini");
    EXPECT_EQ(DefFontChSet, 0);
}

// The scanner's and the card reader's ports may be USB devices named by
// their path: the till keeps the path through a run, and a number stays a
// number.
TEST_F(AplConfKTest, APortKeyKeepsADevicePathOrANumber) {
    {
        IniFile ini(aplConfKPath());
        ini.writeString("ParamWork", "gNumComPortShtrih", "/dev/ttyUSB0");
        // Written as a string and compared as one: "3" must not gain or lose anything on the way.
        ini.writeString("ParamWork", "gNumComPortDCard", "3");
        ASSERT_TRUE(ini.save());
    }
    read();
    EXPECT_EQ(gNumComPortShtrih, "/dev/ttyUSB0");
    EXPECT_EQ(gNumComPortDCard, "3");
    write();
    // The line end in the search closes the value, so gNumComPortDCard=35 would not pass for 3.
    EXPECT_TRUE(fileText().contains("gNumComPortShtrih=/dev/ttyUSB0\n")) << fileText().toStdString();
    EXPECT_TRUE(fileText().contains("gNumComPortDCard=3\n"));
}

} // namespace

namespace {

// The server a workstation's settings name survives the till's writing them
// back at close, and names the database it opens; without it, the file.
TEST_F(AplConfKTest, TheServerKeysSurviveTheWriteBackAndNameTheDatabase) {
    {
        IniFile ini(aplConfKPath());
        ini.writeString("ParamApl", "DBServer", "/var/run/postgresql");
        // Not 5432, PostgreSQL's usual port, so a lost key cannot go unnoticed behind that
        // default.
        ini.writeInteger("ParamApl", "DBPort", 5433);
        ini.writeString("ParamApl", "DBName", "магазин");
        ini.writeString("ParamApl", "DBUser", "kassa");
        ASSERT_TRUE(ini.save());
    }
    read();
    write();
    resetAplConfK();
    read();
    const db::Location where = databaseLocation();
    EXPECT_TRUE(where.isServer());
    EXPECT_EQ(where.host, "/var/run/postgresql");
    EXPECT_EQ(where.port, 5433);
    EXPECT_EQ(where.name, "магазин");
    EXPECT_EQ(where.user, "kassa");

    // Emptied, the same settings name the file again.
    DBServer.clear();
    // Only the host was emptied; port, name and user keep their values, so the host alone decides
    // between server and file. The empty value must also replace the old one on disk, or the next
    // read would bring the server back.
    write();
    resetAplConfK();
    read();
    EXPECT_FALSE(databaseLocation().isServer());
    EXPECT_EQ(databaseLocation().path, PathBase + DBFName);
}

} // namespace
