/*
 * Holds the back office's settings as globals and moves them to and from the settings file through
 * one table. Each row ties a section and key to the address of a global and to a default, and the
 * reset, read and write functions walk the rows, leaving conversion by type to the helpers of
 * ConfTable. One row without a key marks where the plug-in list is written. databaseLocation
 * builds its answer from the same globals, so they have to be reset or read before it is called.
 */
#include "core/app/AplConf.h"

#include "core/app/ConfTable.h"
#include "core/app/Globals.h"
#include "core/plugins/PlugIn.h"
#include "core/util/IniFile.h"

#include <QDir>

namespace lv {

// Apart from gDefKassa, the numbers and switches below start as zero or false and the strings and
// dates as null. The defaults in the table take effect only through resetAplConf or ReadAplConf.
QString PathBase;
QString DBFName;
QString DBServer;
int DBPort;
QString DBName;
QString DBUser;
QString DBQueryUser;
QString DBQueryWriteUser;
bool gViewPFS;
bool gQueryClose;
int WidthAPL;
int HegthAPL;
int TopAPL;
int LefAPL;
int PositionMes;
bool gShowMsg;
QString LanguageFILE;
QString DefFontName;
int DefFontSize;
int DefFontChSet;

int gSelGroupID_KA;
int gSelGroupID_Tov;
int gTypeSkanerShtrih;
QString gNumComPortShtrih;
QString gNumComPortDCard;
QDateTime gDateFirst;
QDateTime gDateEnd;
QDateTime gDateFirst_DG;
QDateTime gDateEnd_DG;
int gSelSearchMode;
QString gExportDir;
QString gImportDir;
int gModeExpFile;
int gModeImpFile;
int gExpInp;
quint16 gSelectGurnal;
quint16 gSelectGurnal_2;
QString PathArh;
bool gVisibleTovarNUL;
int gSelectRepPagePro;
quint16 gColumnShowT;
quint16 gColumnShowK;
int gTochnostDefPRM;
int gSelectCenniks;
int gModeButLoadTabDocSpis;

QString gEndUserStr;

QDateTime gPerRepSaleBeg;
QDateTime gPerRepSaleEnd;
QDateTime gBegPerRealExp;
QDateTime gEndPerRealExp;

quint8 gNumComPortKassa;
int gBaudRateKassa;
int gAutoKassa;
int gPrnNDSChek;
// Starts at 1, the same as its table default, so code running before the settings are read already
// sees desk 1 and not 0.
int gDefKassa = 1;

// Holds 0 until the settings are reset or read, although its table default is 1.
int QueryToKolvo;

namespace {

using namespace conf;

// Supplies the callable that a row keeps as its default. It is called anew on each reset or read,
// so defaults built from PathApl or the current date use the values of that moment.
#define LV_DEF LV_CONF_DEF

// Every key in the file's order.
const std::vector<Setting>& settings() {
    // Built once, on the first call, and kept for the life of the program. The rows hold addresses
    // of globals, so a read or reset changes those globals directly. The type of the address
    // selects the conversion, and Folder marks the paths that must end in a slash. Row order is
    // the order of writing, which is why gModeButLoadTabDocSpis stands after the plug-in row,
    // apart from the other ParamWork keys. The plug-in row has neither a key nor a default, so
    // every loop must test the key before handing a row to the ConfTable helpers.
    static const std::vector<Setting> table = {
        {"ParamApl", "PathBase", Folder{&PathBase}, LV_DEF(PathApl + QStringLiteral("Base/"))},
        {"ParamApl", "DBFName", &DBFName, LV_DEF(QStringLiteral("basesklad.db"))},
        {"ParamApl", "DBServer", &DBServer, LV_DEF(QString())},
        {"ParamApl", "DBPort", &DBPort, LV_DEF(0)},
        {"ParamApl", "DBName", &DBName, LV_DEF(QString())},
        {"ParamApl", "DBUser", &DBUser, LV_DEF(QString())},
        {"ParamApl", "DBQueryUser", &DBQueryUser, LV_DEF(QString())},
        {"ParamApl", "DBQueryWriteUser", &DBQueryWriteUser, LV_DEF(QString())},
        {"ParamApl", "gViewPFS", &gViewPFS, LV_DEF(true)},
        {"ParamApl", "gQueryClose", &gQueryClose, LV_DEF(true)},
        {"ParamApl", "WidthAPL", &WidthAPL, LV_DEF(940)},
        {"ParamApl", "HegthAPL", &HegthAPL, LV_DEF(950)},
        {"ParamApl", "TopAPL", &TopAPL, LV_DEF(0)},
        {"ParamApl", "LefAPL", &LefAPL, LV_DEF(0)},
        {"ParamApl", "PositionMes", &PositionMes, LV_DEF(270)},
        {"ParamApl", "gShowMsg", &gShowMsg, LV_DEF(true)},
        {"ParamApl", "LanguageFILE", &LanguageFILE, LV_DEF(QString())},
        {"ParamApl", "DefFontName", &DefFontName, LV_DEF(QStringLiteral("Tahoma"))},
        {"ParamApl", "DefFontSize", &DefFontSize, LV_DEF(8)},
        {"ParamApl", "DefFontChSet", &DefFontChSet, LV_DEF(204)},
        {"ParamWork", "gSelGroupID_KA", &gSelGroupID_KA, LV_DEF(0)},
        {"ParamWork", "gSelGroupID_Tov", &gSelGroupID_Tov, LV_DEF(0)},
        {"ParamWork", "gTypeSkanerShtrih", &gTypeSkanerShtrih, LV_DEF(0)},
        // A port's number, or a device path (a USB scanner's /dev/ttyACM0).
        {"ParamWork", "gNumComPortShtrih", &gNumComPortShtrih, LV_DEF(QStringLiteral("6"))},
        {"ParamWork", "gNumComPortDCard", &gNumComPortDCard, LV_DEF(QStringLiteral("6"))},
        {"ParamWork", "gDateFirst", &gDateFirst, LV_DEF(QDateTime::currentDateTime())},
        {"ParamWork", "gDateEnd", &gDateEnd, LV_DEF(QDateTime::currentDateTime())},
        {"ParamWork", "gDateFirst_DG", &gDateFirst_DG, LV_DEF(QDateTime::currentDateTime())},
        {"ParamWork", "gDateEnd_DG", &gDateEnd_DG, LV_DEF(QDateTime::currentDateTime())},
        {"ParamWork", "gSelSearchMode", &gSelSearchMode, LV_DEF(0)},
        // The Windows programs proposed the root of drive C:; here the user's
        // home folder is the place a user looks for exchange files.
        {"ParamWork", "gExportDir", &gExportDir, LV_DEF(QDir::homePath() + QLatin1Char('/'))},
        {"ParamWork", "gImportDir", &gImportDir, LV_DEF(QDir::homePath() + QLatin1Char('/'))},
        {"ParamWork", "gModeExpFile", &gModeExpFile, LV_DEF(0)},
        {"ParamWork", "gModeImpFile", &gModeImpFile, LV_DEF(0)},
        {"ParamWork", "gExpInp", &gExpInp, LV_DEF(0)},
        // A user who never chose the kinds sees every kind (1..14).
        {"ParamWork", "gSelectGurnal", &gSelectGurnal, LV_DEF(0x3FFF)},
        {"ParamWork", "gSelectGurnal_2", &gSelectGurnal_2, LV_DEF(0x3FFF)},
        {"ParamWork", "PathArh", Folder{&PathArh}, LV_DEF(PathApl + QStringLiteral("ArhDB/"))},
        {"ParamWork", "gVisibleTovarNUL", &gVisibleTovarNUL, LV_DEF(true)},
        {"ParamWork", "gSelectRepPagePro", &gSelectRepPagePro, LV_DEF(0)},
        {"ParamWork", "gColumnShowT", &gColumnShowT, LV_DEF(255)},
        {"ParamWork", "gColumnShowK", &gColumnShowK, LV_DEF(255)},
        {"ParamWork", "gTochnostDefPRM", &gTochnostDefPRM, LV_DEF(0)},
        {"ParamWork", "gSelectCenniks", &gSelectCenniks, LV_DEF(0)},
        {"ParUser", "gEndUserStr", &gEndUserStr, LV_DEF(QString())},
        {"ParReport", "gPerRepSaleBeg", &gPerRepSaleBeg, LV_DEF(today())},
        {"ParReport", "gPerRepSaleEnd", &gPerRepSaleEnd, LV_DEF(today())},
        {"ParReport", "gBegPerRealExp", &gBegPerRealExp, LV_DEF(today())},
        {"ParReport", "gEndPerRealExp", &gEndPerRealExp, LV_DEF(today())},
        {"ParamKassa", "gNumComPortKassa", &gNumComPortKassa, LV_DEF(1)},
        {"ParamKassa", "gBaudRateKassa", &gBaudRateKassa, LV_DEF(57600)},
        {"ParamKassa", "gAutoKassa", &gAutoKassa, LV_DEF(0)},
        {"ParamKassa", "gPrnNDSChek", &gPrnNDSChek, LV_DEF(0)},
        {"ParamKassa", "gDefKassa", &gDefKassa, LV_DEF(1)},
        {"ParamRealDOC", "QueryToKolvo", &QueryToKolvo, LV_DEF(1)},
        {"PlugInList", nullptr, static_cast<int*>(nullptr), nullptr},
        {"ParamWork", "gModeButLoadTabDocSpis", &gModeButLoadTabDocSpis, LV_DEF(0)},
    };
    return table;
}

#undef LV_DEF

} // namespace

QString aplConfPath() {
    return PathApl + QStringLiteral("AplConf.ini");
}

db::Location databaseLocation() {
    // A server name made only of spaces counts as empty and selects the database file. The names
    // are trimmed here and not in the globals, so the settings file keeps them as they were typed.
    if (!DBServer.trimmed().isEmpty()) {
        db::Location l = db::Location::server(DBServer.trimmed(), DBPort, DBName.trimmed(), DBUser.trimmed());
        // Passed on even when empty; the "_query" and "_query_write" names are not formed here.
        l.queryUser = DBQueryUser.trimmed();
        l.queryWriteUser = DBQueryWriteUser.trimmed();
        return l;
    }
    // Plain joining, which relies on PathBase ending in a slash: "/opt/app/Base/" and
    // "basesklad.db" give "/opt/app/Base/basesklad.db". Reading the settings adds a missing slash,
    // but code that assigns PathBase itself has to keep it.
    return db::Location::file(PathBase + DBFName);
}

// Skips the plug-in row, whose default is null and cannot be called.
void resetAplConf() {
    for (const Setting& s : settings())
        if (s.key)
            assignDefault(s);
}

// Overwrites every global in the table, so values changed in memory and not yet written are lost.
// The plug-in row is passed over, as its list does not live in a global of this table.
void ReadAplConf(const IniFile& ini) {
    for (const Setting& s : settings())
        if (s.key)
            readSetting(ini, s);
}

// Saves the globals as they stand, without checking them against their defaults or ranges.
void WriteAplConf(IniFile& ini, const QStringList& plugIns) {
    for (const Setting& s : settings()) {
        if (s.key) {
            writeSetting(ini, s);
            continue;
        }
        // Reached only for the row without a key, so the list is written between QueryToKolvo and
        // gModeButLoadTabDocSpis.
        writePlugInList(ini, plugIns);
    }
}

} // namespace lv
