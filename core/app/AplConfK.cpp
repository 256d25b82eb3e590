/*
 * Does for the cash desk what AplConf.cpp does for the back office: a table ties the keys of the
 * till's own file to globals, and the reset, read and write functions walk it. Many rows point at
 * globals defined in AplConf.cpp, so the two files feed the same variables and the one read last
 * decides their values. Each row also says whether its key is written back.
 */
#include "core/app/AplConfK.h"

#include "core/app/AplConf.h"
#include "core/app/ConfTable.h"
#include "core/app/Globals.h"

#include <vector>

namespace lv {

bool fAutoConnectFR;
// This switch and fCalcSumSdacha start as true to match their table defaults, so they hold the
// same value before the file is read as after reading a file that lacks them.
bool gQueryPRNChek = true;
int kSelSearch;
int gOtdelIndex;
int gTypeDrvFR;
bool fCalcSumSdacha = true;
int fNalGroup1;
int fNalGroup2;
int fNalGroup3;
int fNalGroup4;
int ModeButAddTOV;
int ModeButPRN;

namespace {

using namespace conf;

// Pairs a common table row with the write rule that only the till needs, so the ConfTable helpers
// work on the inner row unchanged.
struct KSetting {
    Setting s;
    bool written; // false: read only, never written back
};

#define LV_DEF LV_CONF_DEF

// Every key in the file's order.
const std::vector<KSetting>& tillSettings() {
    // Every row has a key and a default, as there is no plug-in row here, so the loops below need
    // no test for a null key. Shared settings without a row, such as DBQueryUser and
    // DBQueryWriteUser, keep whatever value they had when this file is read. A new key added here
    // is read, reset and, if marked true, written with no other change.
    static const std::vector<KSetting> table = {
        {{"ParamApl", "PathBase", Folder{&PathBase}, LV_DEF(PathApl + QStringLiteral("Base/"))}, true},
        {{"ParamApl", "DBFName", &DBFName, LV_DEF(QStringLiteral("basesklad.db"))}, true},
        {{"ParamApl", "DBServer", &DBServer, LV_DEF(QString())}, true},
        {{"ParamApl", "DBPort", &DBPort, LV_DEF(0)}, true},
        {{"ParamApl", "DBName", &DBName, LV_DEF(QString())}, true},
        {{"ParamApl", "DBUser", &DBUser, LV_DEF(QString())}, true},
        {{"ParamApl", "gQueryClose", &gQueryClose, LV_DEF(true)}, true},
        {{"ParamApl", "fAutoConnectFR", &fAutoConnectFR, LV_DEF(false)}, true},
        {{"ParamApl", "LanguageFILE", &LanguageFILE, LV_DEF(QString())}, false},
        {{"ParamApl", "DefFontName", &DefFontName, LV_DEF(QStringLiteral("Tahoma"))}, false},
        {{"ParamApl", "DefFontSize", &DefFontSize, LV_DEF(8)}, false},
        {{"ParamApl", "DefFontChSet", &DefFontChSet, LV_DEF(204)}, false},
        {{"ParamWork", "gSelGroupID_Tov", &gSelGroupID_Tov, LV_DEF(0)}, true},
        {{"ParamWork", "gVisibleTovarNUL", &gVisibleTovarNUL, LV_DEF(true)}, true},
        {{"ParamWork", "gColumnShowT", &gColumnShowT, LV_DEF(255)}, true},
        {{"ParamWork", "gColumnShowK", &gColumnShowK, LV_DEF(255)}, true},
        {{"ParamWork", "gTypeSkanerShtrih", &gTypeSkanerShtrih, LV_DEF(0)}, true},
        // A port's number, or a device path (a USB scanner's /dev/ttyACM0).
        {{"ParamWork", "gNumComPortShtrih", &gNumComPortShtrih, LV_DEF(QStringLiteral("6"))}, true},
        {{"ParamWork", "gNumComPortDCard", &gNumComPortDCard, LV_DEF(QStringLiteral("6"))}, true},
        {{"ParamWork", "gSelSearchMode", &gSelSearchMode, LV_DEF(0)}, true},
        {{"ParamWork", "gQueryPRNChek", &gQueryPRNChek, LV_DEF(true)}, true},
        {{"ParamWork", "kSelSearch", &kSelSearch, LV_DEF(0)}, true},
        {{"ParUser", "gEndUserStr", &gEndUserStr, LV_DEF(QString())}, true},
        {{"ParamKassa", "gNumComPortKassa", &gNumComPortKassa, LV_DEF(1)}, true},
        {{"ParamKassa", "gBaudRateKassa", &gBaudRateKassa, LV_DEF(57600)}, true},
        {{"ParamKassa", "gAutoKassa", &gAutoKassa, LV_DEF(0)}, true},
        {{"ParamKassa", "gOtdelIndex", &gOtdelIndex, LV_DEF(0)}, true},
        {{"ParamKassa", "gPrnNDSChek", &gPrnNDSChek, LV_DEF(0)}, true},
        {{"ParamKassa", "gDefKassa", &gDefKassa, LV_DEF(1)}, true},
        {{"ParamKassa", "gTypeDrvFR", &gTypeDrvFR, LV_DEF(0)}, true},
        {{"ParamKassa", "fCalcSumSdacha", &fCalcSumSdacha, LV_DEF(true)}, true},
        {{"ParamNalog", "fNalGroup1", &fNalGroup1, LV_DEF(0)}, true},
        {{"ParamNalog", "fNalGroup2", &fNalGroup2, LV_DEF(0)}, true},
        {{"ParamNalog", "fNalGroup3", &fNalGroup3, LV_DEF(0)}, true},
        {{"ParamNalog", "fNalGroup4", &fNalGroup4, LV_DEF(0)}, true},
        {{"ParamRealDOC", "ModeButAddTOV", &ModeButAddTOV, LV_DEF(0)}, true},
        {{"ParamRealDOC", "ModeButPRN", &ModeButPRN, LV_DEF(0)}, true},
        {{"ParamRealDOC", "QueryToKolvo", &QueryToKolvo, LV_DEF(1)}, true},
    };
    return table;
}

#undef LV_DEF

} // namespace

QString aplConfKPath() {
    return PathApl + QStringLiteral("AplConfK.ini");
}

// Covers the read-only rows too, and through the shared globals it also changes values the back
// office's table uses.
void resetAplConfK() {
    for (const KSetting& k : tillSettings())
        assignDefault(k.s);
}

// Read-only rows are read like the others, so a language or font set in the till's file takes
// effect in memory.
void ReadAplConfK(const IniFile& ini) {
    for (const KSetting& k : tillSettings())
        readSetting(ini, k.s);
}

void WriteAplConfK(IniFile& ini) {
    // A row marked false is passed over, so a change made in memory to LanguageFILE or a font
    // value is not stored by this function.
    for (const KSetting& k : tillSettings())
        if (k.written)
            writeSetting(ini, k.s);
}

} // namespace lv
