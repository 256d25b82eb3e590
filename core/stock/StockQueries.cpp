#include "core/stock/StockQueries.h"

#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QRandomGenerator>

#include <optional>

namespace lv {

int groupChildSlot(const QString& table, int groupId, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT Parent1, Parent2, Parent3, Parent4 FROM %1 WHERE ID=%2").arg(table).arg(groupId),
                c);
    q.exec();
    if (!q.next())
        return -1;
    for (int k = 0; k < 4; ++k)
        if (q.value(k).toInt() == 0)
            return k + 1;
    return 0;
}

QString groupMembersFilter(const QString& table, int groupId, const QString& memberColumn, db::Connection& c) {
    const int slot = groupChildSlot(table, groupId, c);
    if (slot < 0)
        return {};
    if (slot == 0)
        return QStringLiteral(" AND (%1=%2)").arg(memberColumn).arg(groupId);
    return QStringLiteral(" AND (%1 IN (SELECT T2.ID FROM %2 T2 WHERE ((T2.Parent%3=%4) OR (T2.ID=%4))))")
        .arg(memberColumn, table)
        .arg(slot)
        .arg(groupId);
}

int newOstTmpCode(db::Connection& c) {
    db::Query probe(c);
    probe.prepare(QStringLiteral("SELECT 1 FROM tOstTMP WHERE kod=:pKod LIMIT 1"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int candidate = 1 + static_cast<int>(QRandomGenerator::global()->bounded(100000));
        probe.exec({{":pKod", candidate}});
        const bool taken = probe.next();
        probe.finish();
        if (!taken)
            return candidate;
    }
    // The table is crowded with old snapshots: a code above them all is free.
    return db::scalar(QStringLiteral("SELECT COALESCE(MAX(kod),0)+1 FROM tOstTMP"), {}, c).toInt();
}

QString stockFilter(int sklad, int tovar, db::Connection& c) {
    QString where = QStringLiteral("(1=1)");
    if (sklad >= 1)
        where += QStringLiteral(" AND (B.id_sklad=%1)").arg(sklad);
    if (tovar > 0) {
        where += QStringLiteral(" AND (B.id_tovar=%1)").arg(tovar);
    } else if (tovar < 0) {
        const QString members =
            groupMembersFilter(QStringLiteral("tGroupTovar"), -tovar, QStringLiteral("tTovar.ParentID"), c);
        if (!members.isEmpty())
            where += QStringLiteral(" AND (B.id_tovar IN (SELECT tTovar.ID FROM tTovar WHERE (1=1)%1))").arg(members);
    }
    return where;
}

QDateTime stockMomentParam(const QDateTime& before) {
    // Stored moments count milliseconds: the rows after the millisecond
    // before `before` are those from it on.
    return before.addMSecs(-1);
}

QString stockSnapshotSql(int sklad, int tovar, const QString& alias, db::Connection& c) {
    return QLatin1Char('(') + stockBatchesSql(stockFilter(sklad, tovar, c), {}, c) + QStringLiteral(") ") + alias;
}

bool anyStock(int sklad, int tovar, const QDateTime& before, db::Connection& c) {
    return db::scalar(
               QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(stockSnapshotSql(sklad, tovar, QStringLiteral("S"), c)),
               {{":pDateRec", stockMomentParam(before)}}, c)
        .isValid();
}

QString stockBatchesSql(const QString& where, const QString& rowsWhere, db::Connection& c) {
    // The movements' answer: the goods-movement register's rows before the
    // moment, summed batch by batch. They are read as the batches of that
    // register at the moment (KeptBalances.h): its own kept balances (which
    // hold every one of its rows, whatever the balance register holds) less
    // its rows after the moment, so that the cost follows how far back the
    // moment lies, not the shop's age.
    db::kept::BatchesAt at;
    at.of = db::kept::Register::Movements;
    at.moment = QStringLiteral(":pDateRec");
    at.where = where;
    at.rowsWhere = rowsWhere;
    // Rounded from the units, which are exact at a half, not from the
    // values: the same numbers at a fraction of the cost on a server.
    const QString kolvo = db::kept::valueSql(QStringLiteral("S.kolvo_u"), 4);
    return QStringLiteral(
               "SELECT S.num_part, S.id_sklad, S.id_tovar, %1 AS kolvo, S.cena, %2 AS summa, %3 AS NDS_summa, "
               "S.NDSinSumma FROM (%4) S WHERE %1<>0")
        .arg(kolvo, db::kept::valueSql(QStringLiteral("S.summa_u"), 4),
             db::kept::valueSql(QStringLiteral("S.nds_u"), 4), db::kept::batchUnitsAtSql(at, c));
}

int FillOstTMP(int sklad, int tovar, const QDateTime& before, db::Connection& c) {
    const QString rows = stockSnapshotSql(sklad, tovar, QStringLiteral("Snapshot"), c);
    // The code is drawn and the rows written under one write lock, so two
    // workstations never share a code, and a drawn code is always free.
    db::Transaction tr(c);
    const int code = newOstTmpCode(c);
    db::Query ins(
        QStringLiteral("INSERT INTO tOstTMP (kod, num_part, id_sklad, id_tovar, kolvo, cena, summa, NDS_summa, "
                       "NDSinSumma) SELECT %1, num_part, id_sklad, id_tovar, kolvo, cena, summa, NDS_summa, "
                       "NDSinSumma FROM %2")
            .arg(QString::number(code), rows),
        c);
    ins.exec({{":pDateRec", stockMomentParam(before)}});
    const int rowsWritten = ins.numRowsAffected();
    tr.commit();
    return rowsWritten > 0 ? code : 0;
}

namespace {

double sumOf(const QString& sql, const char* param, const QDateTime& date, db::Connection& c) {
    return db::scalar(sql, {{param, date}}, c).toDouble(); // an empty sum reads as 0
}

// A sum of one item up to a moment, in one warehouse or in all: read for
// every scanned or chosen item, so prepared once per connection with the
// item, the warehouse and the moment bound.
double itemSum(const QString& sql, int item, int sklad, const QDateTime& date, db::Connection& c) {
    // An empty sum reads as 0.
    if (sklad > 0)
        return db::cachedScalar(sql, {{":pDate", date}, {":pSklad", sklad}, {":pID", item}}, c).toDouble();
    return db::cachedScalar(sql, {{":pDate", date}, {":pID", item}}, c).toDouble();
}

// The quantity of one item in a register up to a moment, in one warehouse or
// in all.
double registerSum(const char* table, const char* itemColumn, int item, int sklad, const QDateTime& date,
                   db::Connection& c) {
    const QString sql =
        QStringLiteral("SELECT SUM(kolvo) FROM %1 WHERE ((dt_record<=:pDate) AND %2(%3=:pID))")
            .arg(QLatin1String(table), sklad > 0 ? QStringLiteral("(id_sklad=:pSklad) AND ") : QString(),
                 QLatin1String(itemColumn));
    return itemSum(sql, item, sklad, date, c);
}

// The stock of goods at a moment as the batches at a moment give it (their
// kept balances less what moved after it): as the balance register sums it,
// read from one row a batch.
double keptStock(int tovar, int sklad, const QDateTime& date, db::Connection& c) {
    db::kept::BatchesAt at;
    at.where =
        QStringLiteral("(B.id_tovar=:pID)") + (sklad > 0 ? QStringLiteral(" AND (B.id_sklad=:pSklad)") : QString());
    at.moment = QStringLiteral(":pDate");
    at.withSum = false;
    const QString sql = QStringLiteral("SELECT %1 FROM (%2) StockAt")
                            .arg(db::kept::valueSql(QStringLiteral("SUM(kolvo_u)")), db::kept::batchRowsAtSql(at));
    return itemSum(sql, tovar, sklad, date, c);
}

} // namespace

double GetStockQty(int tovar, int sklad, const QDateTime& date, db::Connection& c) {
    if (tovar <= 0)
        return 0;
    return keptStock(tovar, sklad, date, c);
}

QString stockAtSql(const QString& goodsExpr, const QString& momentExpr) {
    return db::kept::stockAtSql(goodsExpr, momentExpr);
}

double GetProductQty(int produkt, int sklad, const QDateTime& date, db::Connection& c) {
    return registerSum("tPRMRegDvigToROL", "id_produkt", produkt, sklad, date, c);
}

double GetReservedQty(int tovar, const QDateTime& date, db::Connection& c) {
    if (tovar <= 0)
        return 0;
    return registerSum("tRegReservTov", "id_tovar", tovar, 0, date, c);
}

void FindTovarByCode(const QString& text, int mode, TTovarLookup& r, const QDateTime& date, db::Connection& c) {
    r.ID = -1;
    const QString key = text.left(250);
    // Run at every scan: each of the three lookups is prepared once.
    std::optional<db::CachedQuery> q;
    if (mode == 0) {
        bool ok = false;
        const int kod = key.trimmed().toInt(&ok);
        q.emplace(QStringLiteral("SELECT ID, name FROM tTovar WHERE kod=:pKod ORDER BY ID LIMIT 1"), c);
        (*q)->exec({{":pKod", ok ? kod : 0}});
    } else if (mode == 1) {
        // Articles are typed by people: found whatever the letter case.
        q.emplace(QStringLiteral("SELECT ID, name FROM tTovar WHERE %1=%2 ORDER BY ID LIMIT 1")
                      .arg(db::ci(QStringLiteral("artikul"), c), db::ci(QStringLiteral(":pArt"), c)),
                  c);
        (*q)->exec({{":pArt", key}});
    } else {
        q.emplace(QStringLiteral("SELECT ID, name FROM tTovar WHERE shtrich=:pShtrih ORDER BY ID LIMIT 1"), c);
        (*q)->exec({{":pShtrih", key}});
    }
    if ((*q)->next()) {
        r.ID = (*q)->value(0).toInt();
        r.name = (*q)->value(1).toString().left(250);
        r.stock = GetStockQty(r.ID, 0, date, c);
        r.reserved = GetReservedQty(r.ID, date, c);
        r.kind = 0;
        return;
    }
    if (mode != 2)
        return;
    db::Query p(QStringLiteral("SELECT ID, name_prod FROM tPRMDocSakTab WHERE shtrich=:pShtrih ORDER BY ID LIMIT 1"),
                c);
    p.exec({{":pShtrih", key}});
    if (!p.next())
        return;
    r.ID = p.value(0).toInt();
    r.name = p.value(1).toString().left(250);
    r.stock = GetProductQty(r.ID, 0, date, c);
    r.reserved = 0;
    r.kind = 1;
}

double GetSaldoKA(int kontra, int place, bool desksOnly, const QDateTime& date, db::Connection& c) {
    QString filter;
    if (desksOnly) {
        if (place > 0)
            filter += QStringLiteral(" AND (type_mhd>0)");
    } else if (place >= -1) {
        filter += QStringLiteral(" AND (type_mhd=%1)").arg(place);
    }
    if (kontra > 0)
        filter += QStringLiteral(" AND (T1.id_ka=%1)").arg(kontra);
    else if (kontra < 0)
        filter += groupMembersFilter(QStringLiteral("tGroupKontra"), -kontra, QStringLiteral("tKontra.ParentID"), c);
    return sumOf(QStringLiteral("SELECT SUM(T1.summa) FROM tRegDvigBabos T1, tKontra WHERE ((T1.dt_record<=:pDateEnd) "
                                "AND (T1.id_ka=tKontra.ID)%1)")
                     .arg(filter),
                 ":pDateEnd", date, c);
}

} // namespace lv
