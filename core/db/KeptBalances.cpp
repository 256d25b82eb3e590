#include "core/db/KeptBalances.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/util/Rounding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace lv::db {

namespace kept {

const QString kTable = QStringLiteral("tOstPart");
const QString kCountTable = QStringLiteral("tOstPartVer");
const QString kRegister = QStringLiteral("tRegDvigToROL");
const QString kMovesTable = QStringLiteral("tOstTMC");
const QString kMoves = QStringLiteral("tRegDvigTMC");

const QString& tableOf(Register r) {
    return r == Register::Movements ? kMovesTable : kTable;
}

const QString& registerOf(Register r) {
    return r == Register::Movements ? kMoves : kRegister;
}

QStringList tablesOf(Register r) {
    if (r == Register::Movements)
        return {kMovesTable};
    return {kTable, kCountTable};
}

namespace {

// 10^kPlaces, as the statements write it.
const QString kScale = QStringLiteral("1000000");
constexpr double kScaleValue = 1e6;
static_assert(kPlaces == 6, "kScale spells 10^kPlaces");

} // namespace

const QStringList& keyColumns() {
    static const QStringList k = {QStringLiteral("id_tovar"), QStringLiteral("id_sklad"), QStringLiteral("num_part"),
                                  QStringLiteral("cena"), QStringLiteral("NDSinSumma")};
    return k;
}

const QStringList& sumColumns() {
    static const QStringList s = {QStringLiteral("kolvo"), QStringLiteral("summa"), QStringLiteral("NDS_summa")};
    return s;
}

qint64 units(double value) {
    // The same steps as the engines' ROUND of `value * 10^6` to a whole
    // number. A value no column sanely holds counts nothing.
    const double u = roundTo(value * kScaleValue, 0);
    return std::isfinite(u) && std::fabs(u) < 9.2e18 ? qint64(u) : 0;
}

double valueOf(qint64 u) {
    return double(u) / kScaleValue;
}

QString unitsSql(const QString& expr) {
    return QStringLiteral("ROUND((%1) * %2, 0)").arg(expr, kScale);
}

QString keptUnitsSql(const QString& expr) {
    // A kept value is valueOf(units): times 10^6 it is within a rounding of
    // its units, never near a half.
    return QStringLiteral("ROUND((%1) * %2)").arg(expr, kScale);
}

QString valueSql(const QString& unitsExpr) {
    return QStringLiteral("((%1) / %2.0)").arg(unitsExpr, kScale);
}

QString valueSql(const QString& unitsExpr, int places) {
    Q_ASSERT(places >= 0 && places <= kPlaces);
    // A whole number of units over 10^(kPlaces - places) is exact at its
    // halves, which both engines' ROUND of a real takes to the even whole
    // number, as roundTo does: the same value as roundTo(valueOf(units),
    // places), without the rule's steps for a value of any precision (on a
    // server a long expression a row). Adding zero turns a negative zero
    // into zero, as roundTo does.
    const QString whole = QStringLiteral("1") + QString(kPlaces - places, QLatin1Char('0'));
    const QString scale = QStringLiteral("1") + QString(places, QLatin1Char('0'));
    return QStringLiteral("(ROUND((%1) / %2.0) / %3.0 + 0)").arg(unitsExpr, whole, scale);
}

QString keysOf(const QString& alias) {
    QStringList out;
    for (const QString& k : keyColumns())
        out << QStringLiteral("COALESCE(%1.%2, 0)").arg(alias, k);
    return out.join(QStringLiteral(", "));
}

QString sameKeys(const QString& a, const QString& b) {
    QStringList out;
    for (const QString& k : keyColumns())
        out << QStringLiteral("%1%2=COALESCE(%3.%2, 0)").arg(a.isEmpty() ? QString() : a + QLatin1Char('.'), k, b);
    return out.join(QStringLiteral(" AND "));
}

QString holdsNothingSql(const QString& a) {
    QStringList out;
    for (const QString& s : sumColumns())
        out << QStringLiteral("%1%2=0").arg(a.isEmpty() ? QString() : a + QLatin1Char('.'), s);
    return QLatin1Char('(') + out.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

QString countChangeSql() {
    return QStringLiteral("INSERT INTO %1 (ID, ver) VALUES (1, 1) ON CONFLICT (ID) DO UPDATE SET ver=%1.ver+1")
        .arg(kCountTable);
}

QString countSql() {
    return QStringLiteral("SELECT COALESCE(MAX(ver), 0) FROM %1").arg(kCountTable);
}

namespace {

// The register's rows of alias B as a kept balance counts them, their sign
// turned: keys, then units.
// The units of a sum column of alias B, or 0 for the sum at purchase prices
// when it is not read.
QString unitsOf(const QString& column, bool withSum) {
    if (!withSum && column == QLatin1String("summa"))
        return QStringLiteral("0");
    return unitsSql(QStringLiteral("COALESCE(B.%1, 0)").arg(column));
}

// The column of a sum's units in the rows of batches at a moment.
QString unitsColumn(const QString& sum) {
    return sum == QLatin1String("NDS_summa") ? QStringLiteral("nds_u") : sum + QStringLiteral("_u");
}

QString turnedRows(Register r, const QString& from, const QString& where, bool withRows, bool withSum) {
    QStringList cols;
    for (const QString& k : keyColumns())
        cols << QStringLiteral("COALESCE(B.%1, 0) AS %1").arg(k);
    for (const QString& s : sumColumns())
        cols << QStringLiteral("-%1 AS %2").arg(unitsOf(s, withSum), unitsColumn(s));
    if (withRows)
        cols << QStringLiteral("B.dt_record, B.kod_vid_doc, B.id_doc");
    return QStringLiteral("SELECT %1 FROM %2%3 B WHERE %4")
        .arg(cols.join(QStringLiteral(", ")), from, registerOf(r), where);
}

// The kept balances `where` picks, in units: keys, then units (and, with
// withRows, no moment and no document).
QString keptRows(const BatchesAt& at) {
    QStringList cols;
    for (const QString& k : keyColumns())
        cols << QStringLiteral("B.") + k;
    for (const QString& s : sumColumns())
        cols << QStringLiteral("%1 AS %2")
                    .arg(at.withSum || s != QLatin1String("summa")
                             ? keptUnitsSql(QStringLiteral("COALESCE(B.%1, 0)").arg(s))
                             : QStringLiteral("0"),
                         unitsColumn(s));
    if (at.withRows)
        cols << QStringLiteral("NULL AS dt_record, NULL AS kod_vid_doc, NULL AS id_doc");
    return QStringLiteral("SELECT %1 FROM %2 B WHERE %3").arg(cols.join(QStringLiteral(", ")), tableOf(at.of), at.where);
}

// The register's rows that a kept balance holds and the batch at the moment
// does not, their sign turned: those after the moment, and those left out.
QString rowsOffRows(const BatchesAt& at) {
    QString after = afterMoment(QStringLiteral("B.dt_record"), at.moment) + QStringLiteral(" AND ") +
                    (at.rowsWhere.isEmpty() ? at.where : at.rowsWhere);
    if (!at.rowsJoin.isEmpty())
        after += QStringLiteral(" AND ") + at.rowsJoin;
    QString sql = turnedRows(at.of, at.rowsAfter, after, at.withRows, at.withSum);
    if (!at.leftOut.isEmpty())
        sql +=
            QStringLiteral(" UNION ALL ") +
            turnedRows(at.of, QString(),
                       QStringLiteral("%1 AND B.dt_record<=%2 AND %3").arg(at.leftOut, at.moment, at.where),
                       at.withRows, at.withSum);
    return sql;
}

} // namespace

QString batchRowsAtSql(const BatchesAt& at) {
    return keptRows(at) + QStringLiteral(" UNION ALL ") + rowsOffRows(at);
}

QString batchUnitsAtSql(const BatchesAt& at, const Connection& c) {
    BatchesAt units = at;
    units.withRows = false;
    const QString keyList = keyColumns().join(QStringLiteral(", "));
    QStringList summed;
    for (const QString& s : sumColumns())
        summed << QStringLiteral("SUM(%1) AS %1").arg(unitsColumn(s));
    // The file groups in a sorted tree as cheaply as it joins, and joins a
    // subquery's rows by scanning them again for every kept balance (no
    // index of its own on them): there the kept balances and the rows off
    // them are grouped together.
    if (!c.isServer())
        return QStringLiteral("SELECT %1, %2 FROM (%3) BatchesAt GROUP BY %1")
            .arg(keyList, summed.join(QStringLiteral(", ")), batchRowsAtSql(units));
    QStringList keys, on, sums;
    for (const QString& k : keyColumns()) {
        keys << QStringLiteral("COALESCE(K.%1, L.%1) AS %1").arg(k);
        on << QStringLiteral("K.%1=L.%1").arg(k);
    }
    for (const QString& s : sumColumns())
        sums << QStringLiteral("COALESCE(K.%1, 0) + COALESCE(L.%1, 0) AS %1").arg(unitsColumn(s));
    return QStringLiteral("SELECT %1, %2 FROM (%3) K FULL JOIN (SELECT %4, %5 FROM (%6) RowsOff GROUP BY %4) L ON %7")
        .arg(keys.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), keptRows(units), keyList,
             summed.join(QStringLiteral(", ")), rowsOffRows(units), on.join(QStringLiteral(" AND ")));
}

QString batchesAtSql(const BatchesAt& at) {
    const QString keys = keyColumns().join(QStringLiteral(", "));
    return QStringLiteral("SELECT %1, %2 AS kolvo, %3 AS summa, %4 AS NDS_summa FROM (%5) BatchesAt GROUP BY %1 "
                          "ORDER BY %1")
        .arg(keys, valueSql(QStringLiteral("SUM(kolvo_u)")), valueSql(QStringLiteral("SUM(summa_u)")),
             valueSql(QStringLiteral("SUM(nds_u)")), batchRowsAtSql(at));
}

QString stockAtSql(const QString& goodsExpr, const QString& momentExpr) {
    BatchesAt at;
    at.where = QStringLiteral("B.id_tovar=%1").arg(goodsExpr);
    at.moment = momentExpr;
    return QStringLiteral("(SELECT %1 FROM (%2) StockAt)")
        .arg(valueSql(QStringLiteral("SUM(StockAt.kolvo_u)")), batchRowsAtSql(at));
}

namespace {

// The kept balances as a register's rows sum them, batch by batch, without
// the batches that hold nothing: keys, then values.
QString balancesFromRegisterSql(Register r) {
    QStringList cols, units, nothing;
    for (const QString& k : keyColumns())
        cols << QStringLiteral("COALESCE(R.%1, 0)").arg(k);
    const QString keys = cols.join(QStringLiteral(", "));
    for (const QString& s : sumColumns()) {
        const QString sum = QStringLiteral("SUM(%1)").arg(unitsSql(QStringLiteral("COALESCE(R.%1, 0)").arg(s)));
        units << valueSql(sum);
        nothing << sum + QStringLiteral("<>0");
    }
    return QStringLiteral("SELECT %1, %2 FROM %3 R GROUP BY %1 HAVING %4")
        .arg(keys, units.join(QStringLiteral(", ")), registerOf(r), nothing.join(QStringLiteral(" OR ")));
}

KeptBalance balanceAt(const Query& q) {
    return {q.value(0).toInt(), q.value(1).toInt(),    q.value(2).toInt(),    q.value(3).toDouble(),
            q.value(4).toInt(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble()};
}

} // namespace

} // namespace kept

namespace {

// Whether the database keeps a register's balances: the balance register's
// always (a structure before them is refused earlier), the movements' from
// the structure that made them.
bool keeps(kept::Register r, const QStringList& tables) {
    return r == kept::Register::Balances ||
           keepsBalances(r, [&](const QString& t) { return tables.contains(t, Qt::CaseInsensitive); });
}

} // namespace

void rebuildKeptBalances(Connection& c) {
    const QStringList tables = tableNames(c);
    Transaction tr(c);
    for (const kept::Register r : kept::kRegisters)
        if (keeps(r, tables))
            rebuildKeptBalances(r, c);
    tr.commit();
}

void rebuildKeptBalances(kept::Register r, Connection& c) {
    Transaction tr(c);
    exec(QStringLiteral("DELETE FROM %1").arg(kept::tableOf(r)), {}, c);
    // Written in the order a posting reads them, so that the batches of a
    // goods item in a warehouse lie side by side, not one to a page as the
    // postings' updates leave them.
    exec(QStringLiteral("INSERT INTO %1 (%2, %3) %4 ORDER BY 1, 2, 3, 4, 5")
             .arg(kept::tableOf(r), kept::keyColumns().join(QStringLiteral(", ")),
                  kept::sumColumns().join(QStringLiteral(", ")), kept::balancesFromRegisterSql(r)),
         {}, c);
    if (r == kept::Register::Balances)
        exec(kept::countChangeSql(), {}, c);
    tr.commit();
}

qint64 holdKeptBalances(Connection& c) {
    exec(kept::countChangeSql(), {}, c);
    return keptBalancesChanges(c);
}

qint64 keptBalancesChanges(Connection& c) {
    return cachedScalar(kept::countSql(), {}, c).toLongLong();
}

bool keepsBalances(const std::function<bool(const QString& table)>& has) {
    return keepsBalances(kept::Register::Balances, has);
}

bool keepsBalances(kept::Register r, const std::function<bool(const QString& table)>& has) {
    const QStringList tables = kept::tablesOf(r);
    return has(kept::registerOf(r)) && std::all_of(tables.begin(), tables.end(), has);
}

std::vector<BalanceDifference> keptBalanceDifferences(Connection& c) {
    using Key = std::tuple<int, int, int, double, int>;
    const auto keyOf = [](const KeptBalance& b) { return Key{b.tovar, b.sklad, b.part, b.cena, b.ndsInSumma}; };
    // Both sides are whole numbers of units, added up alike: in step, they
    // are the same numbers.
    const auto same = [&](const std::optional<KeptBalance>& a, const std::optional<KeptBalance>& b) {
        return a && b && a->kolvo == b->kolvo && a->summa == b->summa && a->ndsSumma == b->ndsSumma;
    };
    const QStringList tables = tableNames(c);
    std::vector<BalanceDifference> differ;
    for (const kept::Register r : kept::kRegisters) {
        if (!keeps(r, tables))
            continue;
        std::map<Key, BalanceDifference> all;
        {
            Query q(kept::balancesFromRegisterSql(r), c);
            q.exec();
            while (q.next()) {
                const KeptBalance b = kept::balanceAt(q);
                all[keyOf(b)].fromMovements = b;
            }
        }
        {
            Query q(QStringLiteral("SELECT %1, %2 FROM %3")
                        .arg(kept::keyColumns().join(QStringLiteral(", ")),
                             kept::sumColumns().join(QStringLiteral(", ")), kept::tableOf(r)),
                    c);
            q.exec();
            while (q.next()) {
                const KeptBalance b = kept::balanceAt(q);
                all[keyOf(b)].kept = b;
            }
        }
        for (auto& [key, d] : all)
            if (!same(d.kept, d.fromMovements)) {
                d.of = r;
                differ.push_back(d);
            }
    }
    return differ;
}

} // namespace lv::db
