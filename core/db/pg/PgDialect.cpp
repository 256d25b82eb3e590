#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/pg/ServerWing.h"

namespace lv::db {

namespace {

// What a server database needs beside its tables: the functions the
// statements call that the server lacks (ROUND of a real number to a number
// of places, halves to even as roundTo rounds).
QStringList serverFunctionsSql() {
    // The same steps as roundTo, in the same double arithmetic, so that a sum
    // rounded in a statement equals the one rounded in code. Written in SQL,
    // not as a procedure: the server puts each function's expression in
    // place of its call, where a procedure's interpreter costs microseconds
    // a row (a stock snapshot rounds three sums of every batch). The steps
    // are three functions, each naming the value the next one takes apart,
    // as a statement's planning reads each function's text at every call.
    // None is STRICT, as a strict function is not put in place: a NULL
    // argument gives NULL through the arithmetic all the same.
    return {// The whole number of steps: the floor, and one more above a half;
            // an exact half (within the tolerance) goes to the even one.
            QStringLiteral("CREATE OR REPLACE FUNCTION round_whole(f double precision, diff double precision, "
                           "eps double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$\n"
                           "SELECT f + CASE WHEN abs(diff - 0.5) <= eps THEN f - 2 * floor(f / 2) "
                           "WHEN diff < 0.5 THEN 0 ELSE 1 END\n"
                           "$$"),
            // r is x in steps of the last place kept. The tolerance follows the
            // value's own precision and stays far below the step. Adding zero
            // turns a negative zero into zero: none in stored values.
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION round_scaled(x double precision, r double precision, "
                "scale double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$\n"
                "SELECT CASE\n"
                "    WHEN x = 'NaN'::double precision OR x = 'Infinity'::double precision\n"
                "        OR x = '-Infinity'::double precision OR abs(r) >= 4.5e15 THEN x\n"
                "    ELSE round_whole(floor(r), r - floor(r), least(1e-9 * greatest(1.0::double precision, abs(r)),\n"
                "        greatest(1e-6::double precision, least(0.1::double precision, 8 * 2.220446049250313e-16 * "
                "abs(r))))) / scale + 0::double precision\n"
                "END\n"
                "$$"),
            QStringLiteral("CREATE OR REPLACE FUNCTION round(x double precision, decimals integer)\n"
                           "RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$\n"
                           "SELECT round_scaled(x, x * power(10::double precision, decimals), "
                           "power(10::double precision, decimals))\n"
                           "$$")};
}

// The statement of the balance-keeping function merging `rows` (the register
// rows a statement wrote, each with its sign) into their batches' kept
// balances: one statement for all of them, a balance that comes to nothing
// dropped, none made for nothing.
QString mergeKeptBalances(const QString& rows) {
    const QString nothing = QLatin1String(schema::kNothingKept);
    return QStringLiteral(
               "MERGE INTO tostpart b USING (SELECT id_tovar, id_sklad, num_part, cena, ndsinsumma, sum(kolvo) AS "
               "kolvo, sum(summa) AS summa, sum(nds_summa) AS nds_summa FROM (%1) m "
               "GROUP BY id_tovar, id_sklad, num_part, cena, ndsinsumma) s "
               "ON b.id_tovar = s.id_tovar AND b.id_sklad = s.id_sklad AND b.num_part = s.num_part AND "
               "b.cena = s.cena AND b.ndsinsumma = s.ndsinsumma "
               "WHEN MATCHED AND abs(b.kolvo + s.kolvo) < %2 AND abs(b.summa + s.summa) < %2 AND "
               "abs(b.nds_summa + s.nds_summa) < %2 THEN DELETE "
               "WHEN MATCHED THEN UPDATE SET kolvo = b.kolvo + s.kolvo, summa = b.summa + s.summa, "
               "nds_summa = b.nds_summa + s.nds_summa "
               "WHEN NOT MATCHED AND NOT (abs(s.kolvo) < %2 AND abs(s.summa) < %2 AND abs(s.nds_summa) < %2) THEN "
               "INSERT (id_tovar, id_sklad, num_part, cena, ndsinsumma, kolvo, summa, nds_summa) VALUES "
               "(s.id_tovar, s.id_sklad, s.num_part, s.cena, s.ndsinsumma, s.kolvo, s.summa, s.nds_summa);")
        .arg(rows, nothing);
}

// The rows of a transition table with their sign, their keys as the kept
// balances hold them.
QString signedRows(const char* table, const char* sign) {
    return QStringLiteral("SELECT COALESCE(id_tovar, 0) AS id_tovar, COALESCE(id_sklad, 0) AS id_sklad, "
                          "COALESCE(num_part, 0) AS num_part, COALESCE(cena, 0) AS cena, "
                          "COALESCE(ndsinsumma, 0) AS ndsinsumma, %2COALESCE(kolvo, 0) AS kolvo, "
                          "%2COALESCE(summa, 0) AS summa, %2COALESCE(nds_summa, 0) AS nds_summa FROM %1")
        .arg(QLatin1String(table), QLatin1String(sign));
}

// Statement triggers over the rows each statement wrote: a posting's batch
// of register rows costs one merge, not one a row. The count of changes goes
// first: every writer of the register takes its row before any balance's,
// so two writers never wait for each other the other way round. It goes up
// once a transaction (the transaction's ID kept in a setting of the
// session, undone with the transaction or a savepoint rolled back): each
// rise of the one row in a transaction leaves another version of it that
// the next rise walks, and a transaction of tens of thousands of register
// statements would pay for that more with every statement. The function runs as its
// owner, who made the structure, so that the balances keep in step whoever
// writes the register (the query editor's roles have no right on them).
QStringList serverKeptBalancesSql() {
    const QString function =
        QStringLiteral("CREATE OR REPLACE FUNCTION lv_keep_balances() RETURNS trigger LANGUAGE plpgsql "
                       "SECURITY DEFINER SET search_path FROM CURRENT AS $$\n"
                       "BEGIN\n"
                       "IF current_setting('lv.kept_counted_in', true) IS DISTINCT FROM txid_current()::text THEN\n"
                       "%4;\n"
                       "PERFORM set_config('lv.kept_counted_in', txid_current()::text, false);\n"
                       "END IF;\n"
                       "IF TG_OP = 'INSERT' THEN\n%1\n"
                       "ELSIF TG_OP = 'DELETE' THEN\n%2\n"
                       "ELSE\n%3\n"
                       "END IF;\n"
                       "RETURN NULL;\n"
                       "END\n$$")
            .arg(
                mergeKeptBalances(signedRows("lv_new", "")), mergeKeptBalances(signedRows("lv_old", "-")),
                mergeKeptBalances(signedRows("lv_new", "") + QStringLiteral(" UNION ALL ") + signedRows("lv_old", "-")),
                QLatin1String(schema::kKeptBalancesBump));
    return {function,
            QStringLiteral("CREATE OR REPLACE TRIGGER tregdvigtorol_kept_ins AFTER INSERT ON tregdvigtorol "
                           "REFERENCING NEW TABLE AS lv_new FOR EACH STATEMENT EXECUTE FUNCTION lv_keep_balances()"),
            QStringLiteral("CREATE OR REPLACE TRIGGER tregdvigtorol_kept_del AFTER DELETE ON tregdvigtorol "
                           "REFERENCING OLD TABLE AS lv_old FOR EACH STATEMENT EXECUTE FUNCTION lv_keep_balances()"),
            QStringLiteral("CREATE OR REPLACE TRIGGER tregdvigtorol_kept_upd AFTER UPDATE ON tregdvigtorol "
                           "REFERENCING OLD TABLE AS lv_old NEW TABLE AS lv_new FOR EACH STATEMENT "
                           "EXECUTE FUNCTION lv_keep_balances()")};
}

class PgDialect final : public Dialect {
public:
    QString ci(const QString& expr) const override {
        // The lower-case form compared byte by byte (the "C" collation), so
        // that the list indexes on it serve ordering and prefix searches
        // alike; lower() folds every alphabet in a UTF-8 database.
        return QStringLiteral("(lower(%1) COLLATE \"C\")").arg(expr);
    }
    QString like(const QString& expr, const QString& param) const override {
        return ci(expr) + QStringLiteral(" LIKE lower(") + param + QStringLiteral(") ESCAPE '\\'");
    }
    QString round(const QString& expr, int digits) const override {
        // The server's own round of an exact number rounds halves away from
        // zero: its real twin, made with the database, rounds as roundTo does.
        return QStringLiteral("ROUND(CAST(%1 AS double precision), %2)").arg(expr, QString::number(digits));
    }
    QString notSaneNumber(const QString& expr, const QString& limitParam) const override {
        // A REAL column holds numbers only; NaN compares above every number,
        // so the one comparison also catches it.
        return QStringLiteral("(abs(%1) > CAST(%2 AS double precision))").arg(expr, limitParam);
    }
    // The list indexes hold the folded text.
    QString isNullInOrder(const QString& expr) const override { return ci(expr) + QStringLiteral(" IS NULL"); }
    // The server's planner chooses by itself.
    QString sortFoundRows(const QString& orderBy) const override { return orderBy; }
    // The server keeps a transaction's savepoints in a small cache, past
    // which every statement looks its rows up the slow way.
    int savepointsPerTransaction() const override { return 50; }
    // The server's clock in the workstation's zone (set at the open).
    QString nowSql() const override {
        return QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')");
    }
    QString integerType() const override { return QStringLiteral("BIGINT"); }
    QString realType() const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString rowIdType() const override { return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"); }
    int longestName() const override { return 63; }
    QStringList functionsSql() const override { return serverFunctionsSql(); }
    QStringList keptBalancesSql() const override { return serverKeptBalancesSql(); }
    QString scratchTableWord() const override { return QStringLiteral("UNLOGGED"); }
    QString nextIdSql(const QString& table) const override {
        return QStringLiteral("SELECT nextval(pg_get_serial_sequence('%1', 'id'))").arg(table.toLower());
    }
    // The next ID follows the largest one stored (1 for an empty table).
    QString idCounterSql(const QString& table) const override {
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(ID), 0) + 1, false) "
                              "FROM %1")
            .arg(table.toLower());
    }
    // The catalog keeps names folded to lower case: given back as the
    // programs spell them.
    QStringList tableNames(Connection& c) const override {
        QStringList out;
        Query q(
            QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY tablename"),
            c);
        q.exec();
        while (q.next())
            out << schema::spelledName(q.value(0).toString());
        return out;
    }
    ChecksSql addChecksSql(Connection& c, const QString& table, const QString&, const QStringList&,
                           const QList<QPair<QString, QString>>& checks) const override {
        QStringList there;
        Query q(QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = to_regclass(lower(:pTable)) AND "
                               "contype = 'c'"),
                c);
        q.exec({{":pTable", table}});
        while (q.next())
            there << q.value(0).toString();
        // Added without reading the stored rows (NOT VALID): what is stored
        // stays, what is written from now on is checked.
        ChecksSql out;
        for (const auto& [name, clause] : checks)
            if (!there.contains(name, Qt::CaseInsensitive))
                out.sql << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 NOT VALID").arg(table, name, clause);
        return out;
    }
    QStringList columnNames(const QString& table, Connection& c) const override {
        QStringList out;
        // From the catalog itself: the standard's view of columns joins and
        // filters a dozen catalogs, some 20 ms on a fresh connection, paid by
        // every program for every table whose columns it first asks.
        Query q(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class t ON t.oid = a.attrelid "
                               "JOIN pg_namespace s ON s.oid = t.relnamespace WHERE s.nspname = current_schema() "
                               "AND t.relname = lower(:pTable) AND a.attnum > 0 AND NOT a.attisdropped "
                               "ORDER BY a.attnum"),
                c);
        q.exec({{":pTable", table}});
        while (q.next()) {
            const QString name = q.value(0).toString();
            const QString ofTable = schema::spelledColumn(table, name);
            out << (ofTable.isEmpty() ? schema::spelledName(name) : ofTable);
        }
        return out;
    }
};

} // namespace

const Dialect& serverDialect() {
    static const PgDialect d;
    return d;
}

} // namespace lv::db
