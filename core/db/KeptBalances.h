#pragma once

// The kept balances: what each batch of a goods item holds in a warehouse,
// one row a batch, kept in step with a register by the engine itself in the
// statement that writes the register, whoever runs it, so that a reader
// reads one row a batch whatever the shop's history. Two registers are kept
// so (kept::Register): the balance register (tRegDvigToROL into tOstPart),
// which postings read, and the goods-movement register (tRegDvigTMC into
// tOstTMC), which the stock snapshot sums. Each kept table follows its own
// register alone: the two registers need not agree (a period closing sums
// one into opening rows, the query editor may write either), so a reader
// answers from the balances of the register it names. The rule is stated
// here once, for both:
//
// - Keys: goods item, warehouse, batch, price, VAT mode (keyColumns()); a
//   key a row leaves empty counts as 0.
// - Sums: the quantity, the sum at purchase prices and the VAT
//   (sumColumns()) of every row of the balance register with those keys.
// - One rounding: each row counts in whole units of a millionth (units()),
//   and a balance is the whole number of units its rows add up to. Whole
//   numbers add up alike in any order and any grouping, so a balance kept
//   row by row (the file's triggers), a statement at a time (the server's)
//   or summed afresh from the register (the rebuild, the check) is the same
//   number to its last bit, as long as a batch's sums stay below 9·10^9.
// - One threshold: a balance holds nothing when all three sums come to no
//   unit; then it has no row, and no row is made for it.
// - A batch at a moment is its kept balance less the units of the register's
//   rows after the moment (batchesAtSql), read by every posting, stock query
//   and group posting through that one statement.
// - Every change of the balance register's kept balances counts one change
//   (tOstPartVer); on a server once a transaction. A reader that keeps
//   balances in memory between its transactions takes the count first in
//   each (holdKeptBalances). The movements' balances count nothing: no
//   reader keeps them between transactions, and every posting writes the
//   balance register too.
//
// Each engine's wing spells its triggers from these parts
// (Dialect::keptBalancesSql); nothing else names the balances' tables.

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lv::db {

namespace kept {

// The registers whose rows are kept summed batch by batch by this rule.
enum class Register : int {
    Balances,  // tRegDvigToROL, kept in tOstPart: the batches postings read
    Movements, // tRegDvigTMC, kept in tOstTMC: the stock snapshot's
};
inline constexpr Register kRegisters[] = {Register::Balances, Register::Movements};

// The balance register's kept balances' table, the table of their count of
// changes and the register they follow.
extern const QString kTable;
extern const QString kCountTable;
extern const QString kRegister;
// The goods-movement register's kept balances and the register.
extern const QString kMovesTable;
extern const QString kMoves;
// A register's kept table and the register itself.
const QString& tableOf(Register r);
const QString& registerOf(Register r);
// The tables a register's triggers write: its kept table, and the count of
// changes for the balance register.
QStringList tablesOf(Register r);

// The keys of a kept balance and its sums, as the tables spell them.
const QStringList& keyColumns();
const QStringList& sumColumns();

// The places a row counts to: a unit is 10^-kPlaces.
inline constexpr int kPlaces = 6;
// A row's value in units, as the engines round it (halves to even).
qint64 units(double value);
// A whole number of units as the value a balance keeps.
double valueOf(qint64 units);
// A balance (a whole number of units) with a row counted into it.
inline double add(double balance, double row) {
    return valueOf(units(balance) + units(row));
}

// The same in SQL: the units of a real `expr` (a whole number, as a real),
// and the value of a whole number of units. Both engines' ROUND of a real
// rounds as units() does (the file's registered with each connection, the
// server's made with the database). Kept values are whole numbers of units
// already: the units of a sum of two of them is exact.
QString unitsSql(const QString& expr);
QString valueSql(const QString& unitsExpr);
// The same rounded to `places` (at most kPlaces) as roundTo rounds it,
// halves to even: the value of a whole number of units as a report shows it.
QString valueSql(const QString& unitsExpr, int places);
// The units of a kept value: a whole number of units already, so that the
// engine's own rounding to a whole number gives them back exactly, without
// the rule's steps for halves (which a server runs as a statement of its
// own for every row read).
QString keptUnitsSql(const QString& expr);

// `alias.key` for every key, read as the balances read it (empty as 0), in
// keyColumns()' order, joined by ", ".
QString keysOf(const QString& alias);
// "a.key=b.key AND ..." for every key, b's keys read as keysOf reads them.
QString sameKeys(const QString& a, const QString& b);
// Whether the kept balance of alias `a` (its table's columns) holds nothing.
QString holdsNothingSql(const QString& a);

// The statement that counts one change of the kept balances.
QString countChangeSql();
// The count of changes as this transaction sees it.
QString countSql();

// What a reader of batches at a moment asks of the one statement of them.
struct BatchesAt {
    // The register whose batches are read.
    Register of = Register::Balances;
    // A condition on the keys over alias B, the kept balance's and the
    // register row's alike.
    QString where = QStringLiteral("1=1");
    // The same condition as the register's rows are read by, when it must
    // be spelled otherwise to steer the engine to the index by date (empty:
    // `where`).
    QString rowsWhere;
    // The moment (a parameter or a subquery): the balances after every row
    // up to it, its own included.
    QString moment;
    // Tables the register's rows are read after (", " or " CROSS JOIN "
    // closing them), with a condition joining them: an order the server
    // reads the register's index in.
    QString rowsAfter;
    QString rowsJoin;
    // Rows of the register up to the moment left out too (a condition over
    // B): a document's rows that its re-posting removes first.
    QString leftOut;
    // Whether each row of the register after the moment comes with its
    // moment and document.
    bool withRows = false;
    // Whether the sums at purchase prices are read (summa_u is 0 without).
    bool withSum = true;
};

// The rows whose units add up, batch by batch, to the batches' balances at
// the moment: each kept balance `where` picks, and the register's rows after
// the moment, their sign turned. Columns: id_tovar, id_sklad, num_part,
// cena, NDSinSumma; kolvo_u, summa_u, nds_u (units); with withRows,
// dt_record, kod_vid_doc, id_doc (NULL for a kept balance).
QString batchRowsAtSql(const BatchesAt& at);
// The same summed batch by batch: id_tovar, id_sklad, num_part, cena,
// NDSinSumma, kolvo, summa, NDS_summa as the values a balance keeps, in the
// order of the keys.
QString batchesAtSql(const BatchesAt& at);
// The batches' balances at the moment, one row a batch that has a kept
// balance or moved after the moment, in no order: id_tovar, id_sklad,
// num_part, cena, NDSinSumma; kolvo_u, summa_u, nds_u (units). The same
// balances as batchesAtSql's, for a reader of many batches, in the shape
// the engine reads them fastest: a server joins each kept balance to the
// sum of its rows after the moment (grouping every batch with them cost it
// three times reading them, its grouping spilled to disk), the file groups
// them together.
QString batchUnitsAtSql(const BatchesAt& at, const Connection& c);
// The stock of one goods item at a moment, every warehouse, as a subquery of
// a statement: goods and moment are expressions of it (naming no alias B,
// which the subquery's own tables take); NULL when nothing moved.
QString stockAtSql(const QString& goodsExpr, const QString& momentExpr);

} // namespace kept

// One batch's kept balance: its keys and what it holds.
struct KeptBalance {
    int tovar = 0;
    int sklad = 0;
    int part = 0;
    double cena = 0;
    int ndsInSumma = 0;
    double kolvo = 0;
    double summa = 0;
    double ndsSumma = 0;
};
// A batch whose kept balance is not what the balance register's rows sum
// to; either side may be missing (a balance of nothing).
struct BalanceDifference {
    kept::Register of = kept::Register::Balances;
    std::optional<KeptBalance> kept;
    std::optional<KeptBalance> fromMovements;
};

// Makes the kept balances of both registers again from their rows, in one
// transaction. Throws DbError.
void rebuildKeptBalances(Connection& c);
// The same for one register.
void rebuildKeptBalances(kept::Register r, Connection& c);
// Counts one change of the kept balances and answers the count, inside the
// caller's transaction, whose writes to them it holds back till it ends (on
// a server the count's row stays taken). A reader that keeps the balances in
// memory between its transactions takes it first in each: when the count is
// not one more than it was at its last commit, another program changed them.
qint64 holdKeptBalances(Connection& c);
// The count of the changes as this transaction sees it.
qint64 keptBalancesChanges(Connection& c);
// Whether the database has the kept balances' tables (tOstPart, tOstPartVer)
// beside the register they follow: a structure before them has none.
bool keepsBalances(const std::function<bool(const QString& table)>& has);
// The same for either register's kept balances.
bool keepsBalances(kept::Register r, const std::function<bool(const QString& table)>& has);
// The batches whose kept balance differs from their rows' sums, of every
// register the database keeps; none when they are in step. Throws DbError.
std::vector<BalanceDifference> keptBalanceDifferences(Connection& c);

} // namespace lv::db
