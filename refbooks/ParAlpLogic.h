#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lv::refbooks::paralp {

// The list "Общие" of the parameters window: one row per application
// parameter or workstation setting, in the order the window shows them.
// A key ending in "*" is a setting of this workstation ("AplConf.ini"), the
// others are parameters of the database (tParApl).

enum class Kept {
    ParText,     // a text parameter
    ParInt,      // an integer parameter
    PathBase,    // the database folder
    QueryClose,  // "1": ask before closing
    ComKassa,    // the cash register's port
    BaudKassa,   // its speed
    AutoKassa,   // the cash register in use
    PrnNDS,      // VAT on the receipt
    ComDCard,    // the card reader's port
    ShowMsg,     // "1": reminders shown at start
    PositionMes, // offset of the reminders from the right
};

struct Row {
    QString key;
    Kept kept;
    int par = 0; // the parameter's code, for Par... rows
};

const std::vector<Row>& rows();

// The values as the list shows them (a missing parameter shows "0").
QStringList readRows(db::Connection& c = db::current());

// "" when every value can be kept; else the message naming the first row
// that cannot ("Ошибка при заполнении числовых полей!" and its key).
QString checkRows(const QStringList& values);

// Writes the parameters of the rows (in the caller's transaction).
void writeRowParams(const QStringList& values, db::Connection& c = db::current());
// Takes the workstation's settings of the rows (written to "AplConf.ini"
// when the program closes) and the captions of the goods properties.
void applyRowSettings(const QStringList& values);

// A whole number from `text` within [min, max]; false when it is none.
bool wholeIn(const QString& text, int min, int max, int* out = nullptr);

// The message of a number field of the window that holds no fit number.
QString numberMessage(const QString& what);

} // namespace lv::refbooks::paralp
