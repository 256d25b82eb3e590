#include "core/db/SchemaBuilder.h"

#include "core/db/Dialect.h"
#include "core/db/Engines.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace lv::db {

void createSchema(Connection& c, int version) {
    Transaction tr(c);
    for (const QString& sql : c.dialect().functionsSql())
        exec(sql, {}, c);
    QStringList created;
    for (const schema::Table& t : schema::tables()) {
        if (t.createdAt > version || (t.droppedAt != 0 && t.droppedAt <= version))
            continue;
        exec(schema::createTableSql(t, version, c), {}, c);
        created << t.name;
    }
    for (const schema::Index& ix : schema::indexes()) {
        if (!created.contains(ix.table))
            continue;
        const schema::Table* t = schema::table(ix.table);
        bool allThere = true;
        const auto cols = t->columnsAt(version);
        for (const QString& name : ix.columns)
            allThere = allThere && std::any_of(cols.begin(), cols.end(),
                                               [&](const schema::Column& col) { return col.name == name; });
        if (allThere)
            exec(schema::createIndexSql(ix, c), {}, c);
    }
    if (keepsBalances([&](const QString& t) { return created.contains(t); }))
        for (const QString& sql : c.dialect().keptBalancesSql())
            exec(sql, {}, c);
    tr.commit();
}

namespace {

// The kept balances as the balance register's rows sum them, batch by batch,
// without the batches that hold nothing.
QString balancesFromRegisterSql() {
    const QString nothing = QLatin1String(schema::kNothingKept);
    return QStringLiteral("SELECT COALESCE(id_tovar, 0), COALESCE(id_sklad, 0), COALESCE(num_part, 0), "
                          "COALESCE(cena, 0), COALESCE(NDSinSumma, 0), SUM(COALESCE(kolvo, 0)), "
                          "SUM(COALESCE(summa, 0)), SUM(COALESCE(NDS_summa, 0)) FROM tRegDvigToROL "
                          "GROUP BY COALESCE(id_tovar, 0), COALESCE(id_sklad, 0), COALESCE(num_part, 0), "
                          "COALESCE(cena, 0), COALESCE(NDSinSumma, 0) "
                          "HAVING NOT (abs(SUM(COALESCE(kolvo, 0)))<%1 AND abs(SUM(COALESCE(summa, 0)))<%1 AND "
                          "abs(SUM(COALESCE(NDS_summa, 0)))<%1)")
        .arg(nothing);
}

KeptBalance balanceAt(const Query& q) {
    return {q.value(0).toInt(), q.value(1).toInt(),    q.value(2).toInt(),    q.value(3).toDouble(),
            q.value(4).toInt(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble()};
}

} // namespace

void rebuildKeptBalances(Connection& c) {
    Transaction tr(c);
    exec(QStringLiteral("DELETE FROM tOstPart"), {}, c);
    // Written in the order a posting reads them, so that the batches of a
    // goods item in a warehouse lie side by side, not one to a page as the
    // postings' updates leave them.
    exec(QStringLiteral("INSERT INTO tOstPart (id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, "
                        "NDS_summa) ") +
             balancesFromRegisterSql() + QStringLiteral(" ORDER BY 1, 2, 3, 4, 5"),
         {}, c);
    exec(QLatin1String(schema::kKeptBalancesBump), {}, c);
    tr.commit();
}

qint64 holdKeptBalances(Connection& c) {
    exec(QLatin1String(schema::kKeptBalancesBump), {}, c);
    return keptBalancesChanges(c);
}

qint64 keptBalancesChanges(Connection& c) {
    return cachedScalar(QStringLiteral("SELECT COALESCE(MAX(ver), 0) FROM tOstPartVer"), {}, c).toLongLong();
}

bool keepsBalances(const std::function<bool(const QString& table)>& has) {
    return has(QStringLiteral("tRegDvigToROL")) &&
           std::all_of(schema::keptTables().begin(), schema::keptTables().end(), has);
}

std::vector<BalanceDifference> keptBalanceDifferences(Connection& c) {
    using Key = std::tuple<int, int, int, double, int>;
    const auto keyOf = [](const KeptBalance& b) { return Key{b.tovar, b.sklad, b.part, b.cena, b.ndsInSumma}; };
    std::map<Key, BalanceDifference> all;
    {
        Query q(balancesFromRegisterSql(), c);
        q.exec();
        while (q.next()) {
            const KeptBalance b = balanceAt(q);
            all[keyOf(b)].fromMovements = b;
        }
    }
    {
        Query q(QStringLiteral("SELECT id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, NDS_summa "
                               "FROM tOstPart"),
                c);
        q.exec();
        while (q.next()) {
            const KeptBalance b = balanceAt(q);
            all[keyOf(b)].kept = b;
        }
    }
    // Sums kept as each row came and summed afresh differ in their last bits.
    const double nothing = QString::fromLatin1(schema::kNothingKept).toDouble();
    const auto same = [&](const std::optional<KeptBalance>& a, const std::optional<KeptBalance>& b) {
        const KeptBalance none{};
        const KeptBalance& x = a ? *a : none;
        const KeptBalance& y = b ? *b : none;
        return std::abs(x.kolvo - y.kolvo) < nothing && std::abs(x.summa - y.summa) < nothing &&
               std::abs(x.ndsSumma - y.ndsSumma) < nothing;
    };
    std::vector<BalanceDifference> differ;
    for (const auto& [key, d] : all)
        if (!same(d.kept, d.fromMovements))
            differ.push_back(d);
    return differ;
}

void seedLockRows(Connection& c) {
    for (const int row : {schema::kWriteLockRow, schema::kPresenceLockRow})
        exec(QStringLiteral("INSERT INTO tBlockingApl (ID, kind, pid) SELECT %1, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM "
                            "tBlockingApl WHERE ID = %1)")
                 .arg(row),
             {}, c);
}

void createLockTable(Connection& c) {
    const schema::Table& t = *schema::table(QStringLiteral("tBlockingApl"));
    if (!tableNames(c).contains(t.name, Qt::CaseInsensitive))
        exec(schema::createTableSql(t, schema::kVersion, c), {}, c);
    seedLockRows(c);
}

void syncIdCounters(Connection& c) {
    if (c.dialect().idCounterSql(QStringLiteral("tUser")).isEmpty())
        return; // the engine takes the largest ID there is
    for (const QString& table : tableNames(c)) {
        const schema::Table* t = schema::table(table);
        if (!t || t->columns.empty() || t->columns.front().type != schema::Type::AutoInc)
            continue;
        exec(c.dialect().idCounterSql(t->name), {}, c);
    }
}

std::unique_ptr<Connection> openEmptyDatabase(const Location& where) {
    return wingOf(where.engine).openEmpty(where);
}

} // namespace lv::db
