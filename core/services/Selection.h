#pragma once

#include "core/db/Query.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace lv {

// The multiple choice of goods buffered in tTmpSELECT: a picker writes the
// chosen rows under a selection code, the asking window or record takes them
// over and deletes them. Every reader and writer of that table goes through
// these functions.

// One buffered row of a selection, in the order chosen.
struct SelectedRow {
    int ID = 0;
    int id_element = 0;
    double kolvo = 0;
    QVariant cena;  // null when no price was found
    QVariant summa; // null together with cena
    double ndsStavka = 0;
    double ndsSumma = 0;
    int vid_tov = 0;
    QVariant DopFields; // null unless the asking window's extra mode wrote one
};

// A code no selection uses yet.
int newSelectionCode(db::Connection& c = db::current());

// The rows of a selection code, in the order chosen.
std::vector<SelectedRow> readSelection(int code, db::Connection& c = db::current());
int selectionRowCount(int code, db::Connection& c = db::current());

// Writes one row under `code` (its ID is ignored); returns the new row's ID.
int addSelectionRow(int code, const SelectedRow& row, db::Connection& c = db::current());
// Removes one row of a selection (a row of another code is left alone).
void deleteSelectionRow(int code, int rowId, db::Connection& c = db::current());
// Deletes the rows of a selection code.
void deleteSelection(int code, db::Connection& c = db::current());
// Deletes the rows of a selection code whose goods are of the kind `vidNom`
// (the services a document does not take); returns how many went.
int deleteSelectedOfGoodsKind(int code, int vidNom, db::Connection& c = db::current());

// Copies the rows of a code into `table`: "INSERT INTO <table> (<columns>)
// SELECT <expressions> FROM tTmpSELECT T1 WHERE T1.kod=<code> ORDER BY T1.ID"
// (the expressions are the program's own: T1. columns, numbers, :parameters
// given in `params`). The rows stay; returns the number copied. The caller
// holds the transaction that also deletes them.
int copySelectionInto(int code, const QString& table, const QStringList& columns, const QStringList& expressions,
                      const db::ParamList& params = {}, db::Connection& c = db::current());

// The picker's list of what is chosen so far: ID, NumPP, kod, name, kolvo,
// cena, vid_tov.
QString selectionListSql(int code);

} // namespace lv
