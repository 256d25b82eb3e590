#include "core/db/Dialect.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/StoredValue.h"
#include "core/db/pg/ServerWing.h"

#include <charconv>

namespace lv::db {

namespace {

// One column of many rows as the text of an array of the server's: each
// value in its stored form (the one conversion the parameters and COPY
// take), a text quoted, NULL for nothing. Invalid for bytes, which the
// rows' own statements write.
QVariant serverArrayText(const QVariant* values, size_t rows, size_t width, size_t column, const QString& sql,
                         const QString& columnName) {
    struct To {
        QByteArray& out;
        bool sawBytes = false;
        void null() { out += "NULL"; }
        void integer(qint64 v) {
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr - buf);
        }
        void real(double v) {
            // The shortest text that reads back as the same double.
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr - buf);
        }
        void text(const QByteArray& v) {
            out += '"';
            for (const char ch : v) {
                if (ch == '"' || ch == '\\')
                    out += '\\';
                out += ch;
            }
            out += '"';
        }
        void bytes(const QByteArray&) { sawBytes = true; }
    };
    QByteArray out;
    out.reserve(qsizetype(rows) * 12 + 2);
    out += '{';
    To to{out};
    for (size_t r = 0; r < rows; ++r) {
        if (r > 0)
            out += ',';
        putStored(values[r * width + column], to, sql, [&] { return columnName; });
        if (to.sawBytes)
            return {};
    }
    out += '}';
    return QString::fromUtf8(out);
}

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
// rows a statement wrote, each with its sign, in units) into their batches'
// kept balances as the rule counts them (KeptBalances.h): one statement for
// all of them, a balance that comes to nothing dropped, none made for
// nothing. The server folds unquoted names: the tables' spelling serves.
QString mergeKeptBalances(kept::Register reg, const QString& rows) {
    const QStringList& keys = kept::keyColumns();
    const QStringList& sums = kept::sumColumns();
    QStringList summed, on, after, nothingAfter, nothingMade, values;
    for (const QString& s : sums) {
        summed << QStringLiteral("SUM(%1) AS %1").arg(s);
        // The kept value and the rows' units, both whole numbers of units.
        const QString total = QStringLiteral("%1 + s.%2").arg(kept::unitsSql(QStringLiteral("b.") + s), s);
        after << QStringLiteral("%1 = %2").arg(s, kept::valueSql(total));
        nothingAfter << total + QStringLiteral(" = 0");
        nothingMade << QStringLiteral("s.%1 = 0").arg(s);
        values << kept::valueSql(QStringLiteral("s.") + s);
    }
    for (const QString& k : keys)
        on << QStringLiteral("b.%1 = s.%1").arg(k);
    const QString keyList = keys.join(QStringLiteral(", "));
    return QStringLiteral("MERGE INTO %1 b USING (SELECT %2, %3 FROM (%4) m GROUP BY %2) s ON %5 "
                          "WHEN MATCHED AND %6 THEN DELETE "
                          "WHEN MATCHED THEN UPDATE SET %7 "
                          "WHEN NOT MATCHED AND NOT (%8) THEN INSERT (%2, %9) VALUES (s.%10, %11);")
        .arg(kept::tableOf(reg), keyList, summed.join(QStringLiteral(", ")), rows, on.join(QStringLiteral(" AND ")),
             nothingAfter.join(QStringLiteral(" AND ")), after.join(QStringLiteral(", ")),
             nothingMade.join(QStringLiteral(" AND ")), sums.join(QStringLiteral(", ")))
        .arg(keys.join(QStringLiteral(", s.")), values.join(QStringLiteral(", ")));
}

// The rows of a transition table with their sign and their keys as the kept
// balances hold them, counted in units.
QString signedRows(const char* table, const char* sign) {
    QStringList cols;
    for (const QString& k : kept::keyColumns())
        cols << QStringLiteral("COALESCE(%1, 0) AS %1").arg(k);
    for (const QString& s : kept::sumColumns())
        cols << QStringLiteral("%1%2 AS %3")
                    .arg(QLatin1String(sign), kept::unitsSql(QStringLiteral("COALESCE(%1, 0)").arg(s)), s);
    return QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), QLatin1String(table));
}

// Whether this transaction has counted its change already: the count's row
// as this transaction sees it was written by a transaction still under way,
// which can only be this one (another's is seen once it commits), itself or
// one of its savepoints. Nothing a caller can set answers it: the row's own
// xmin, made whole with the current epoch, and the server's own record of
// that transaction (an ID of an epoch before the first reads as none). A
// savepoint rolled back takes its version with it, and the change is
// counted again.
QString countedInThisTransaction() {
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM (SELECT v.xmin::text::bigint AS x, txid_current() AS t FROM %1 v "
               "WHERE v.id = 1) w WHERE txid_status(GREATEST(w.t - (w.t & 4294967295) + w.x - CASE WHEN w.x > "
               "(w.t & 4294967295) THEN 4294967296 ELSE 0 END, 0)) = 'in progress')")
        .arg(kept::kCountTable);
}

// Statement triggers over the rows each statement wrote: a posting's batch
// of register rows costs one merge, not one a row. The count of changes goes
// first: every writer of the register takes its row before any balance's,
// so two writers never wait for each other the other way round. It goes up
// once a transaction: each rise of the one row in a transaction leaves
// another version of it that the next rise walks, and a transaction of tens
// of thousands of register statements would pay for that more with every
// statement. The function runs as its owner, who made the structure, so
// that the balances keep in step whoever writes the register (the query
// editor's roles have no right on them). Its merge reads the balances a
// statement touched along their keys' index, whose pages a shop's server
// holds in memory: priced as reads from a disk, a posting's few rows were
// joined to every balance of the stock read whole, under the write lock,
// at a cost that grew with the stock; a statement of many rows (a group
// posting's) is still joined whole.
QStringList serverKeptBalancesSql(kept::Register reg) {
    // The balance register's function counts the change first; the
    // movements' balances count none (KeptBalances.h).
    const bool counted = reg == kept::Register::Balances;
    const QString function = counted ? QStringLiteral("lv_keep_balances") : QStringLiteral("lv_keep_movements");
    const QString count =
        counted
            ? QStringLiteral("IF NOT %1 THEN\n%2;\nEND IF;\n").arg(countedInThisTransaction(), kept::countChangeSql())
            : QString();
    const QString body =
        QStringLiteral("CREATE OR REPLACE FUNCTION %4() RETURNS trigger LANGUAGE plpgsql "
                       "SECURITY DEFINER SET search_path FROM CURRENT SET random_page_cost = 1.1 AS $$\n"
                       "BEGIN\n"
                       "%5"
                       "IF TG_OP = 'INSERT' THEN\n%1\n"
                       "ELSIF TG_OP = 'DELETE' THEN\n%2\n"
                       "ELSE\n%3\n"
                       "END IF;\n"
                       "RETURN NULL;\n"
                       "END\n$$")
            .arg(mergeKeptBalances(reg, signedRows("lv_new", "")), mergeKeptBalances(reg, signedRows("lv_old", "-")),
                 mergeKeptBalances(reg, signedRows("lv_new", "") + QStringLiteral(" UNION ALL ") +
                                            signedRows("lv_old", "-")),
                 function, count);
    QStringList sql = {body};
    const struct {
        const char* suffix;
        const char* event;
        const char* tables;
    } triggers[] = {
        {"_kept_ins", "INSERT", "NEW TABLE AS lv_new"},
        {"_kept_del", "DELETE", "OLD TABLE AS lv_old"},
        {"_kept_upd", "UPDATE", "OLD TABLE AS lv_old NEW TABLE AS lv_new"},
    };
    for (const auto& t : triggers)
        sql << QStringLiteral("CREATE OR REPLACE TRIGGER %1%2 AFTER %3 ON %1 REFERENCING %4 FOR EACH STATEMENT "
                              "EXECUTE FUNCTION %5()")
                   .arg(kept::registerOf(reg).toLower(), QLatin1String(t.suffix), QLatin1String(t.event),
                        QLatin1String(t.tables), function);
    return sql;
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
    bool oneClockForAll() const override { return true; }
    QString nowSql() const override {
        return QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')");
    }
    QString integerType() const override { return QStringLiteral("BIGINT"); }
    QString realType() const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString rowIdType() const override { return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"); }
    int longestName() const override { return 63; }
    QStringList functionsSql() const override { return serverFunctionsSql(); }
    QStringList keptBalancesSql(kept::Register r) const override { return serverKeptBalancesSql(r); }
    QString scratchTableWord() const override { return QStringLiteral("UNLOGGED"); }
    QString fillFactorOption(int percent) const override { return QStringLiteral("fillfactor = %1").arg(percent); }
    // The arrays unnested side by side give the rows in their order, and
    // their IDs follow it.
    QString insertFromArraysSql(const QString& table, const QStringList& columns,
                                const QStringList& types) const override {
        QStringList arrays;
        for (const QString& t : types)
            arrays << QStringLiteral("CAST(? AS %1[])").arg(t);
        return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
            .arg(table, columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
    }
    QVariant arrayParam(const QVariant* values, size_t rows, size_t width, size_t column, const QString& sql,
                        const QString& columnName) const override {
        return serverArrayText(values, rows, width, column, sql, columnName);
    }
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
