#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/db/Location.h"

namespace lv {

class IniFile;

// The back office's workstation settings, kept in "AplConf.ini" beside the
// program. Each key of the file is one program-wide value of the same name;
// the main window reads them all when it is created and writes them back when
// it closes after a completed login. Windows change them in memory only.
//
// Folders end in '/'.

// section ParamApl
extern QString PathBase; // folder of the database file
extern QString DBFName;  // database file name
// A database on a PostgreSQL server, in place of the file when DBServer is
// not empty: the host (or a socket's folder), the port (0: the default), the
// database and the server user (empty: the system user's name). The password
// stays in libpq's own password file, never here.
extern QString DBServer;
extern int DBPort;
extern QString DBName;
extern QString DBUser;
// The server users the query editor's statements run as, each of its own and
// bounded by the server: for a user who may only read rows (empty: DBUser's
// name with "_query" after it), and for one who may change rows of the
// editor's tables (empty: "_query_write" after it).
extern QString DBQueryUser;
extern QString DBQueryWriteUser;
extern bool gViewPFS;    // quick-launch bar shown
extern bool gQueryClose; // ask before closing the program
extern int WidthAPL;     // main window geometry
extern int HegthAPL;
extern int TopAPL;
extern int LefAPL;
extern int PositionMes;      // horizontal anchor of the reminder labels
extern bool gShowMsg;        // show due reminders at start
extern QString LanguageFILE; // language file, relative to the program folder
extern QString DefFontName;
extern int DefFontSize;
extern int DefFontChSet; // 204 Cyrillic; anything else: Latin titles

// section ParamWork
extern int gSelGroupID_KA;
extern int gSelGroupID_Tov;
extern int gTypeSkanerShtrih; // 0 none, 1 serial port, 2 keyboard
// The scanner's and the card reader's port: a number ("6", named "COM6") or a
// device path ("/dev/ttyUSB0").
extern QString gNumComPortShtrih;
extern QString gNumComPortDCard;
extern QDateTime gDateFirst; // period of the general journal
extern QDateTime gDateEnd;
extern QDateTime gDateFirst_DG; // period of the additional journal
extern QDateTime gDateEnd_DG;
extern int gSelSearchMode;
extern QString gExportDir;
extern QString gImportDir;
extern int gModeExpFile;
extern int gModeImpFile;
extern int gExpInp;
extern quint16 gSelectGurnal;   // document-kind mask of the general journal
extern quint16 gSelectGurnal_2; // of the additional journal
extern QString PathArh;         // folder of database backups
extern bool gVisibleTovarNUL;
extern int gSelectRepPagePro;
extern quint16 gColumnShowT;
extern quint16 gColumnShowK;
extern int gTochnostDefPRM;
extern int gSelectCenniks;
extern int gModeButLoadTabDocSpis;

// section ParUser
extern QString gEndUserStr; // last login name

// section ParReport
extern QDateTime gPerRepSaleBeg;
extern QDateTime gPerRepSaleEnd;
extern QDateTime gBegPerRealExp;
extern QDateTime gEndPerRealExp;

// section ParamKassa
extern quint8 gNumComPortKassa;
extern int gBaudRateKassa;
extern int gAutoKassa;
extern int gPrnNDSChek;
extern int gDefKassa; // the workstation's cash desk (tKassa.ID)

// section ParamRealDOC
extern int QueryToKolvo;

// The settings file of the back office: PathApl + "AplConf.ini".
QString aplConfPath();

// The database the settings name: the server's when DBServer is set, else
// the file PathBase + DBFName.
db::Location databaseLocation();

// Puts every setting to its default (defaults that name folders follow PathApl).
void resetAplConf();

// Reads every setting; a missing key, a value that is not a number or not a
// date gives the default, a number wider than its setting is cut to its width.
void ReadAplConf(const IniFile& ini);

// Writes every setting back in the file's order, the plug-in list (read with
// readPlugInList) in its place, and gModeButLoadTabDocSpis last. The caller
// sets the values it owns (geometry, language file) before.
void WriteAplConf(IniFile& ini, const QStringList& plugIns);

} // namespace lv
