#pragma once

#include <QString>

namespace lv {

class IniFile;

// The cash desk's workstation settings, kept in "AplConfK.ini" beside the
// program. As with the back office's file, each key is the program-wide value
// of the same name; the keys the two programs share (the database file, the
// scanner, the fiscal register's port and the workstation's cash desk...) are
// the values declared in AplConf.h. The till window reads the file when it is
// created and writes it back when it closes after a completed login; the
// windows that edit these values change them in memory only.

// section ParamApl (PathBase, DBFName, the server keys DBServer, DBPort,
// DBName and DBUser, gQueryClose, LanguageFILE and the
// font keys are shared)
extern bool fAutoConnectFR; // connect the fiscal register when the till is shown

// section ParamWork (gSelGroupID_Tov, gVisibleTovarNUL, gColumnShowT,
// gColumnShowK, gTypeSkanerShtrih, gNumComPortShtrih, gNumComPortDCard and
// gSelSearchMode are shared)
extern bool gQueryPRNChek; // ask before printing a fiscal receipt
extern int kSelSearch;     // till search: 0 code, 1 article, 2 barcode

// section ParUser: gEndUserStr is shared.

// section ParamKassa (gNumComPortKassa, gBaudRateKassa, gAutoKassa,
// gPrnNDSChek and gDefKassa are shared)
extern int gOtdelIndex;     // department forced on every receipt line: 0 by goods, 1..9 that one
extern int gTypeDrvFR;      // fiscal driver: 0 Mercury, 1 ATOL
extern bool fCalcSumSdacha; // without fiscal printing, offer the change calculator after posting

// section ParamNalog: department mapped to the register's tax groups 1..4 (0 none)
extern int fNalGroup1;
extern int fNalGroup2;
extern int fNalGroup3;
extern int fNalGroup4;

// section ParamRealDOC (QueryToKolvo is shared)
extern int ModeButAddTOV; // last used entry of the till's add button (0..4)
extern int ModeButPRN;    // last used goods-receipt format (0 A4, 1 58 mm)

// The settings file of the cash desk: PathApl + "AplConfK.ini".
QString aplConfKPath();

// Puts every key of the cash desk's file to its default.
void resetAplConfK();

// Reads every key of the file; a missing key or a value that is not a number
// gives the default.
void ReadAplConfK(const IniFile& ini);

// Writes every key back in the file's order, except the language file and the
// three font keys, which the program only reads.
void WriteAplConfK(IniFile& ini);

} // namespace lv
