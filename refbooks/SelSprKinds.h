#pragma once

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "platform/DataGrid.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

namespace lv::refbooks {

// What the list picker (TfrmSelSpr) shows for each kind it knows.
namespace selspr {

// The picker's kinds are named with the others in core/kinds/Kinds.h.
using namespace lv::listkind;

// What the asking window sets before it configures the picker.
struct Inputs {
    QDateTime date = QDateTime::currentDateTime(); // the reference moment
    int kontra = 0;                                // counterparty filter (1 or more), or the owner of bank accounts
    int numSV = 0;                                 // goods property 1..3
    int daysBack = 14;                             // transfers
    int targetKind = 0;                            // document kinds: the kind about to be created
};

struct Config {
    bool known = false;
    QString sql;
    db::ParamList params;
    std::vector<ui::QueryRowsModel::Column> columns;
    QString keyField = QStringLiteral("ID");
    QString caption; // empty: left as it is
    QSize size;      // a dimension of 0 stays as it is
    bool headers = true;
};

Config configFor(int kind, const Inputs& in);
bool isKnownKind(int kind);

// The text handed back for a row (at most 250 characters): a document's
// number and date, or the element's name.
QString chosenText(int kind, const ui::QueryRowsModel& rows, int row);

// Goods property values: add, rename and delete (refused with the reference
// count while goods carry the value).
int addPropertyValue(int numSV, const QString& name, db::Connection& c = db::current());
void renamePropertyValue(int id, const QString& name, db::Connection& c = db::current());

} // namespace selspr
} // namespace lv::refbooks
