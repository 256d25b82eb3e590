#include "core/db/Dialect.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/sqlite/FileWing.h"
#include "core/db/sqlite/SqliteExtensions.h"

#include <algorithm>

namespace lv::db {

namespace {

// A trigger's statement adding one register row (`row`: NEW, or OLD with
// `sign` "-") to its batch's kept balance, counted as the rule counts it
// (KeptBalances.h): the row's units once, then the kept sum, whose units are
// exact already. A balance that comes to nothing is dropped by the kept
// table's own triggers (keptNothingSql), which fire only when it does,
// instead of a search for it at every row.
QString keepBalanceOf(kept::Register reg, const char* row, const char* sign) {
    const QString r = QLatin1String(row);
    const QString s = QLatin1String(sign);
    QStringList values, added;
    for (const QString& col : kept::sumColumns()) {
        values << s + kept::valueSql(kept::unitsSql(QStringLiteral("COALESCE(%1.%2, 0)").arg(r, col)));
        added << QStringLiteral("%1=%2").arg(
            col, kept::valueSql(kept::keptUnitsSql(col + QStringLiteral("+excluded.") + col)));
    }
    const QString keys = kept::keyColumns().join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5) ON CONFLICT (%2) DO UPDATE SET %6;")
        .arg(kept::tableOf(reg), keys, kept::sumColumns().join(QStringLiteral(", ")), kept::keysOf(r),
             values.join(QStringLiteral(", ")), added.join(QStringLiteral(", ")));
}

// The kept table's triggers that drop a balance the moment it comes to
// nothing, made or changed so by a register row.
QStringList keptNothingSql(kept::Register reg) {
    QStringList sql;
    const QString& table = kept::tableOf(reg);
    for (const QString event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")}) {
        const QString name = table + QStringLiteral("_kept_nothing_") + event.toLower();
        sql << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name);
        sql << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW WHEN %4 BEGIN DELETE FROM %3 WHERE %5; END")
                   .arg(name, event, table, kept::holdsNothingSql(QStringLiteral("NEW")),
                        kept::sameKeys(QString(), QStringLiteral("NEW")));
    }
    return sql;
}

class SqliteDialect final : public Dialect {
public:
    QString ci(const QString& expr) const override {
        return expr + QStringLiteral(" COLLATE ") + QLatin1String(kNoCaseCollation);
    }
    QString like(const QString& expr, const QString& param) const override {
        // like() is replaced by one that folds every alphabet (SqliteExtensions).
        return expr + QStringLiteral(" LIKE ") + param + QStringLiteral(" ESCAPE '\\'");
    }
    QString round(const QString& expr, int digits) const override {
        // The connection's ROUND is replaced by one that rounds halves to even.
        return QStringLiteral("ROUND(%1, %2)").arg(expr, QString::number(digits));
    }
    QString notSaneNumber(const QString& expr, const QString& limitParam) const override {
        // SQLite keeps whatever is written into a REAL column: a text that
        // does not read as a number stays a text (insane_number).
        return QStringLiteral("insane_number(%1, %2)").arg(expr, limitParam);
    }
    QString isNullInOrder(const QString& expr) const override { return expr + QStringLiteral(" IS NULL"); }
    // A unary "+" keeps the planner off the ordering's index.
    QString sortFoundRows(const QString& orderBy) const override { return QLatin1Char('+') + orderBy; }
    int savepointsPerTransaction() const override { return 200; }
    bool oneClockForAll() const override { return false; }
    QString nowSql() const override {
        return QStringLiteral("SELECT strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')");
    }
    QString integerType() const override { return QStringLiteral("INTEGER"); }
    QString realType() const override { return QStringLiteral("REAL"); }
    QString rowIdType() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    int longestName() const override { return 0; }
    // like, round and insane_number are registered on every connection
    // (SqliteExtensions).
    QStringList functionsSql() const override { return {}; }
    // A row changed is written where it stands when it keeps its size, and
    // a statement's rows each run the row triggers anyway.
    QString fillFactorOption(int) const override { return {}; }
    // A kept balance is found by its keys at every register row: kept in
    // their order, one search finds it, where a table by row ID costs a
    // search of its index and another of the table (and a number of the
    // row IDs to keep).
    QString keyedTableClause() const override { return QStringLiteral("WITHOUT ROWID"); }
    QString insertFromArraysSql(const QString&, const QStringList&, const QStringList&) const override { return {}; }
    QVariant arrayParam(const QVariant*, size_t, size_t, size_t, const QString&, const QString&) const override {
        return {};
    }
    // Row triggers: the file's statements run in the program, where a
    // trigger's statements cost about what the program's own would.
    QStringList keptBalancesSql(kept::Register reg) const override {
        QStringList sql;
        const struct {
            const char* suffix;
            const char* event;
            QString body;
        } triggers[] = {
            {"_kept_ins", "INSERT", keepBalanceOf(reg, "NEW", "")},
            {"_kept_del", "DELETE", keepBalanceOf(reg, "OLD", "-")},
            {"_kept_upd", "UPDATE", keepBalanceOf(reg, "OLD", "-") + QLatin1Char(' ') + keepBalanceOf(reg, "NEW", "")},
        };
        const QString counted =
            reg == kept::Register::Balances ? kept::countChangeSql() + QStringLiteral("; ") : QString();
        for (const auto& t : triggers) {
            const QString name = kept::registerOf(reg) + QLatin1String(t.suffix);
            sql << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name);
            sql << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN %4%5 END")
                       .arg(name, QLatin1String(t.event), kept::registerOf(reg), counted, t.body);
        }
        return sql + keptNothingSql(reg);
    }
    QString scratchTableWord() const override { return {}; }
    QString idCounterSql(const QString&) const override { return {}; }
    QString nextIdSql(const QString&) const override { return {}; }
    QStringList tableNames(Connection& c) const override {
        return column(Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                           "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                            c),
                      {});
    }
    QStringList columnNames(const QString& table, Connection& c) const override {
        return column(Query(QStringLiteral("SELECT name FROM pragma_table_info(:pTable) ORDER BY cid"), c),
                      {{":pTable", table}});
    }
    ChecksSql addChecksSql(Connection& c, const QString& table, const QString& createSql, const QStringList& columns,
                           const QList<QPair<QString, QString>>& checks) const override {
        const QString stored =
            scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:pTable"),
                   {{":pTable", table}}, c)
                .toString();
        if (std::all_of(checks.begin(), checks.end(), [&](const auto& k) { return stored.contains(k.first); }))
            return {};
        // SQLite adds no constraint to a stored table: the table is made
        // again (made new, its rows copied with their IDs, the old one
        // dropped, the new one renamed), its rows kept as they are. Its ID
        // counter goes on from where the old one stood, so that no ID of a
        // deleted row is given again. Indexes and triggers went with the old
        // table: the caller makes them again.
        const QString fresh = QStringLiteral("lv_rebuilt");
        QString create = createSql;
        create.replace(QStringLiteral("TABLE %1 (").arg(table), QStringLiteral("TABLE %1 (").arg(fresh));
        const QString cols = columns.join(QStringLiteral(", "));
        return {{QStringLiteral("PRAGMA ignore_check_constraints=ON"), QStringLiteral("DROP TABLE IF EXISTS ") + fresh,
                 create, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(fresh, cols, table),
                 QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, COALESCE((SELECT seq FROM sqlite_sequence "
                                "WHERE name = '%2'), 0)) WHERE name = '%1'")
                     .arg(fresh, table),
                 QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT '%1', seq FROM sqlite_sequence WHERE "
                                "name = '%2' AND NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = '%1')")
                     .arg(fresh, table),
                 QStringLiteral("DROP TABLE ") + table,
                 QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, table)},
                QStringLiteral("PRAGMA ignore_check_constraints=OFF")};
    }

private:
    static QStringList column(Query&& q, Params params) {
        QStringList out;
        q.exec(params);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace

const Dialect& fileDialect() {
    static const SqliteDialect d;
    return d;
}

} // namespace lv::db
