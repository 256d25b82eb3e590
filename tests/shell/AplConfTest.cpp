/*
 * Checks how the program's settings travel between global variables and the settings file:
 * defaults without a file, odd values, a full round trip and the list of plug-ins. Each test gets
 * a temporary program folder, puts a settings file there if it needs one, calls read() and looks
 * at the globals. Those globals are shared by the whole process, so they are reset before and
 * after each test, and also between writing and reading back, where a leftover value would hide a
 * failure.
 */
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/plugins/PlugIn.h"
#include "core/util/IniFile.h"
#include "tests/fixtures/MessageHook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

namespace {

class AplConfTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // The slash at the end is needed because file and folder names are appended to PathApl
        // directly.
        PathApl = dir.path() + QLatin1Char('/');
        resetAplConf();
    }
    void TearDown() override {
        resetGlobals();
        // The temporary folder disappears with the fixture, so its path must not remain for the
        // tests that follow.
        PathApl.clear();
    }
    // Opening for writing truncates the file, so each call replaces the previous content. The text
    // is on disk when the function returns, as QFile closes in its destructor. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void writeFile(const QByteArray& text) {
        QFile f(aplConfPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void read() {
        // A new IniFile is made for each call, so it picks up what was written to disk since the
        // last one.
        const IniFile ini(aplConfPath());
        ReadAplConf(ini);
    }
    QTemporaryDir dir;
};

TEST_F(AplConfTest, MissingFileGivesEveryDefault) {
    read();
    EXPECT_EQ(PathBase, PathApl + "Base/");
    EXPECT_EQ(DBFName, "basesklad.db");
    EXPECT_TRUE(gViewPFS);
    EXPECT_TRUE(gQueryClose);
    EXPECT_EQ(WidthAPL, 940);
    EXPECT_EQ(HegthAPL, 950);
    EXPECT_EQ(TopAPL, 0);
    EXPECT_EQ(LefAPL, 0);
    EXPECT_EQ(PositionMes, 270);
    EXPECT_TRUE(gShowMsg);
    EXPECT_EQ(LanguageFILE, "");
    EXPECT_EQ(DefFontName, "Tahoma");
    EXPECT_EQ(DefFontSize, 8);
    EXPECT_EQ(DefFontChSet, 204);
    EXPECT_EQ(gNumComPortShtrih, "6");
    EXPECT_EQ(gNumComPortDCard, "6");
    EXPECT_EQ(gDateFirst.date(), QDate::currentDate());
    EXPECT_EQ(gDateEnd_DG.date(), QDate::currentDate());
    // 0x3FFF has its lowest 14 bits set.
    EXPECT_EQ(gSelectGurnal, 0x3FFF) << "every kind of document";
    EXPECT_EQ(gSelectGurnal_2, 0x3FFF);
    EXPECT_EQ(PathArh, PathApl + "ArhDB/");
    EXPECT_TRUE(gVisibleTovarNUL);
    EXPECT_EQ(gColumnShowT, 255);
    EXPECT_EQ(gColumnShowK, 255);
    EXPECT_EQ(gEndUserStr, "");
    // Periods without a stored value start and end at midnight of the current day, the end
    // included.
    EXPECT_EQ(gPerRepSaleBeg, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(gEndPerRealExp, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(gNumComPortKassa, 1);
    EXPECT_EQ(gBaudRateKassa, 57600);
    EXPECT_EQ(gDefKassa, 1);
    EXPECT_EQ(QueryToKolvo, 1);
    EXPECT_EQ(gModeButLoadTabDocSpis, 0);
    EXPECT_FALSE(QFile::exists(aplConfPath())) << "reading must not create the file";
}

// What the file holds, what the program makes of it.
struct ValueCase {
    const char* line; // section and key=value
    // A function and not a value, because the global must be looked at after the file has been
    // read.
    std::function<QString()> got;
    const char* expected;
};

TEST_F(AplConfTest, ValuesAreReadCutOrDefaulted) {
    // Numbers that do not parse as a whole, such as 12x, 1.5 or an empty value, fall back to the
    // default. The two masks keep their low 16 bits: 65600 - 65536 = 64 and 70000 - 65536 = 4464.
    // A section name matches in lower case too, but gnumcomportshtrich has an extra c and is
    // another key, so the port stays "6". A day that does not exist, like 31.02.2024, becomes
    // today, and PathBase gains its closing slash.
    const std::vector<ValueCase> cases = {
        {"[ParamApl]\nWidthAPL=1200", [] { return QString::number(WidthAPL); }, "1200"},
        {"[ParamApl]\nWidthAPL=12x", [] { return QString::number(WidthAPL); }, "940"},
        {"[ParamApl]\nHegthAPL=1.5", [] { return QString::number(HegthAPL); }, "950"},
        {"[ParamApl]\nHegthAPL=", [] { return QString::number(HegthAPL); }, "950"},
        {"[ParamApl]\ngQueryClose=0", [] { return QString::number(gQueryClose); }, "0"},
        {"[ParamApl]\ngQueryClose=7", [] { return QString::number(gQueryClose); }, "1"},
        {"[ParamApl]\ngQueryClose=no", [] { return QString::number(gQueryClose); }, "1"},
        {"[ParamApl]\nDefFontChSet=0", [] { return QString::number(DefFontChSet); }, "0"},
        {"[paramwork]\ngnumcomportshtrich=3", [] { return gNumComPortShtrih; }, "6"},
        {"[paramwork]\ngNumComPortShtrih=3", [] { return gNumComPortShtrih; }, "3"},
        // A port key keeps what it holds, a device path too; a number no
        // port has is named as it is when the port does not open.
        {"[ParamWork]\ngNumComPortShtrih=/dev/ttyUSB0", [] { return gNumComPortShtrih; }, "/dev/ttyUSB0"},
        {"[ParamWork]\ngNumComPortShtrih=300", [] { return gNumComPortShtrih; }, "300"},
        {"[ParamWork]\ngNumComPortDCard=/dev/ttyACM0", [] { return gNumComPortDCard; }, "/dev/ttyACM0"},
        {"[ParamKassa]\ngNumComPortKassa=257", [] { return QString::number(gNumComPortKassa); }, "1"},
        {"[ParamWork]\ngSelectGurnal=65600", [] { return QString::number(gSelectGurnal); }, "64"},
        {"[ParamWork]\ngColumnShowK=70000", [] { return QString::number(gColumnShowK); }, "4464"},
        {"[ParamWork]\ngDateFirst=05.02.2024", [] { return gDateFirst.toString("dd.MM.yyyy HH:mm"); },
         "05.02.2024 00:00"},
        {"[ParamWork]\ngDateEnd=31.02.2024", [] { return gDateEnd.date().toString("dd.MM.yyyy"); }, nullptr},
        {"[ParamWork]\ngDateEnd=вчера", [] { return gDateEnd.date().toString("dd.MM.yyyy"); }, nullptr},
        {"[ParReport]\ngPerRepSaleBeg=garbage", [] { return gPerRepSaleBeg.toString("dd.MM.yyyy HH:mm"); }, nullptr},
        {"[ParamApl]\nPathBase=/srv/base", [] { return PathBase; }, "/srv/base/"},
        {"[ParUser]\ngEndUserStr=Кассир 2", [] { return gEndUserStr; }, "Кассир 2"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this a value read in an earlier case could still be there and pass for the
        // result of this one.
        resetAplConf();
        writeFile(QByteArray(c.line) + "\n");
        read();
        // nullptr: the default of a date, today.
        const QString expected =
            c.expected ? QString::fromUtf8(c.expected)
                       : (QString(c.line).contains("ParReport") ? QDate::currentDate().toString("dd.MM.yyyy") + " 00:00"
                                                                : QDate::currentDate().toString("dd.MM.yyyy"));
        // For the ParReport key the default is compared with its time, 00:00, as its getter prints
        // one; the other dates are compared by day alone.
        EXPECT_EQ(c.got(), expected);
    }
}

TEST_F(AplConfTest, WrittenValuesReadBackTheSame) {
    // Starts from the defaults, so settings that are not changed below are written with ordinary
    // values.
    read();
    PathBase = "/data/shop/";
    DBFName = "magazin.db";
    gViewPFS = false;
    WidthAPL = 1280;
    LefAPL = -8;
    DefFontChSet = 0;
    gNumComPortShtrih = "/dev/ttyUSB0";
    // The time is set on purpose, to show that the file drops it: 13:45 comes back as 00:00.
    gDateFirst = QDateTime(QDate(2025, 12, 31), QTime(13, 45));
    gPerRepSaleEnd = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
    // The largest value that fits in 16 bits, so it must come back uncut.
    gSelectGurnal_2 = 65535;
    gEndUserStr = "Иванова";
    gExportDir = "/tmp/exp/";
    gDefKassa = 3;
    gModeButLoadTabDocSpis = 2;
    {
        IniFile ini(aplConfPath());
        WriteAplConf(ini, {});
        // The file is written and the IniFile gone before anything is read back; a failed save
        // stops the test here.
        ASSERT_TRUE(ini.save());
    }
    resetAplConf();
    read();
    EXPECT_EQ(PathBase, "/data/shop/");
    EXPECT_EQ(DBFName, "magazin.db");
    EXPECT_FALSE(gViewPFS);
    EXPECT_EQ(WidthAPL, 1280);
    EXPECT_EQ(LefAPL, -8);
    EXPECT_EQ(DefFontChSet, 0);
    EXPECT_EQ(gNumComPortShtrih, "/dev/ttyUSB0");
    EXPECT_EQ(gDateFirst, QDateTime(QDate(2025, 12, 31), QTime(0, 0))) << "only the date part is kept";
    EXPECT_EQ(gPerRepSaleEnd, QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    EXPECT_EQ(gSelectGurnal_2, 65535);
    EXPECT_EQ(gEndUserStr, "Иванова");
    EXPECT_EQ(gExportDir, "/tmp/exp/");
    EXPECT_EQ(gDefKassa, 3);
    EXPECT_EQ(gModeButLoadTabDocSpis, 2);

    // The file is laid out in the settings' order.
    QFile f(aplConfPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The file has to begin with this section and these two keys, so moving a setting in the
    // writing order breaks the check.
    EXPECT_TRUE(text.startsWith("[ParamApl]\nPathBase=/data/shop/\nDBFName=magazin.db\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("gDateFirst=31.12.2025"));
    EXPECT_TRUE(text.contains("gSelectCenniks=0\ngModeButLoadTabDocSpis=2\n")) << text.toStdString();
    EXPECT_LT(text.indexOf("[ParamKassa]"), text.indexOf("[ParamRealDOC]"));
}

TEST_F(AplConfTest, PlugInListKeepsExistingFilesOnceAndDropsStaleKeys) {
    QDir(PathApl).mkpath("plugins");
    for (const char* f : {"a.plu", "plugins/c.plu"}) {
        // Opening for writing is enough to create the file. It stays empty, as the list is judged
        // by whether a file exists and not by what it contains.
        QFile p(PathApl + f);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    }
    // Of the six entries, 2 and 3 are kept. 1 names no file and 5 names a folder, so both are
    // dropped with a message; 4 and 6 repeat a.plu and are dropped silently.
    writeFile("[PlugInList]\nPlugIn_1=missing.plu\nPlugIn_2=a.plu\nPlugIn_3=plugins/c.plu\nPlugIn_4=a.plu\n"
              "PlugIn_5=plugins\nPlugIn_6=a.plu\n");
    QStringList list;
    // Must be in place before the list is read, since the messages appear during the reading.
    test::MessageHook hook;
    {
        const IniFile ini(aplConfPath());
        list = readPlugInList(ini);
    }
    EXPECT_EQ(list, QStringList({"a.plu", "plugins/c.plu"}));
    // An entry naming no module file (missing, or a folder) is dropped, and
    // the user is told, as for a file that is no module.
    EXPECT_EQ(hook.texts(), QStringList({"Ошибка при загрузки модуля:\rmissing.plu\rФайл модуля не найден!",
                                         "Ошибка при загрузки модуля:\rplugins\rФайл модуля не найден!"}));

    {
        IniFile ini(aplConfPath());
        // Writes the shorter list over a file that still has six keys. The two entries are
        // numbered anew from 1, and the keys from PlugIn_3 on have to go, or they would be read
        // again next time.
        WriteAplConf(ini, list);
        ASSERT_TRUE(ini.save());
    }
    const IniFile ini(aplConfPath());
    // The default "-" would show up here if the key were absent, so a missing key cannot be taken
    // for a stored value.
    EXPECT_EQ(ini.readString("PlugInList", "PlugIn_1", "-"), "a.plu");
    EXPECT_EQ(ini.readString("PlugInList", "PlugIn_2", "-"), "plugins/c.plu");
    for (const char* k : {"PlugIn_3", "PlugIn_4", "PlugIn_5"})
        EXPECT_FALSE(ini.valueExists("PlugInList", k)) << k;
    EXPECT_FALSE(ini.valueExists("PlugInList", "PlugIn_6"));
}

} // namespace
