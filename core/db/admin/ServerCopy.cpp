// A shop's database file copied onto a server: read straight from SQLite,
// written through the server's COPY, checked before the transaction that
// holds it all commits.
#include "core/db/admin/ServerCopy.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/sqlite/SqliteConnection.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgStatement.h"
#include "core/db/pg/ServerWing.h"
#include "core/db/sqlite/SqliteExtensions.h"

#include <QDir>
#include <QFileInfo>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace lv::db {

namespace {

QString fileName(const QString& file) {
    return QDir::toNativeSeparators(file);
}

// ---------------------------------------------------------------------------
// The file

// The file, held against every other program for as long as the copy reads
// it, and a connection that reads it without writing a byte.
struct Source {
    std::unique_ptr<FileClaim> claim;
    std::unique_ptr<Connection> conn;
};

Source openSource(const QString& file) {
    const QFileInfo fi(file);
    if (!fi.isFile())
        throw DbError(DbError::Kind::Missing, QStringLiteral("Файл базы данных не найден:\r%1").arg(fileName(file)));
    Source s;
    s.claim = std::make_unique<FileClaim>(file, OpenMode::Exclusive);
    if (!s.claim->held())
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("Файл базы данных открыт другой программой:\r%1\rЗакройте программы, "
                                     "работающие с ним (Lorvane, кассы), и повторите перенос.")
                          .arg(fileName(file)));
    const QString notOurs = QStringLiteral("Файл не является базой данных программы:\r%1").arg(fileName(file));
    try {
        s.conn = openSeparate(Location::file(file), OpenMode::ReadOnly);
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::NotDatabase)
            throw DbError(DbError::Kind::NotDatabase, notOurs);
        throw;
    }
    const QStringList tables = tableNames(*s.conn);
    if (!tables.contains(QLatin1String("tUser"), Qt::CaseInsensitive) ||
        !tables.contains(QLatin1String("tParApl"), Qt::CaseInsensitive))
        throw DbError(DbError::Kind::NotDatabase, notOurs);
    const int version = scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod=100"), {}, *s.conn).toInt();
    if (version > schema::kVersion)
        throw DbError(DbError::Kind::Newer,
                      QStringLiteral("Программа старше базы данных!\rВерсия структуры базы данных: %1, программа "
                                     "знает версии до %2.\rОбновите программу.")
                          .arg(version)
                          .arg(schema::kVersion));
    if (version < schema::kVersion)
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("Структура базы данных в файле устарела (версия %1, программа работает с "
                                     "версией %2):\r%3\rСначала обновите ее: откройте файл в Lorvane в монопольном "
                                     "режиме, затем повторите перенос.")
                          .arg(version)
                          .arg(schema::kVersion)
                          .arg(fileName(file)));
    return s;
}

// A statement on the file, read through SQLite itself: each value with the
// storage class the file gives it, texts as their bytes.
class FileRows {
public:
    FileRows(Connection& c, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(fileOf(c)->handle(), text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(fileOf(c)->handle()));
            sqlite3_finalize(m_st);
            throw DbError(DbError::Kind::Statement, why, sql);
        }
    }
    ~FileRows() { sqlite3_finalize(m_st); }
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;

    bool next() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DbError(DbError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_st))));
        return false;
    }
    sqlite3_stmt* st() const { return m_st; }

private:
    sqlite3_stmt* m_st = nullptr;
};

// ---------------------------------------------------------------------------
// The server's COPY

enum class Kind { Integer, Real, Text };

Kind kindOf(const schema::Column& c) {
    switch (c.type) {
    case schema::Type::Float:
        return Kind::Real;
    case schema::Type::DateTime:
    case schema::Type::Text:
    case schema::Type::Memo:
        return Kind::Text;
    default:
        return Kind::Integer;
    }
}

// A table's rows going into the server through COPY in its text form.
class CopyIn {
public:
    CopyIn(pg_conn* pg, const QString& table, const QStringList& columns) : m_pg(pg), m_table(table) {
        const QByteArray sql =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
        PGresult* r = PQexec(m_pg, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok)
            throw DbError(DbError::Kind::Statement, why, QString::fromUtf8(sql));
        m_open = true;
        m_buffer.reserve(kChunk + 4096);
    }
    ~CopyIn() {
        if (m_open)
            abort("copy abandoned");
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    QByteArray& buffer() { return m_buffer; }
    void rowDone() {
        m_buffer += '\n';
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void finish() {
        flush();
        m_open = false;
        if (PQputCopyEnd(m_pg, nullptr) != 1)
            fail(pgErrorText(m_pg));
        QString why;
        while (PGresult* r = PQgetResult(m_pg)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty())
                why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        }
        if (!why.isEmpty())
            fail(why);
    }
    // Stops the copy: the server throws its rows away (and the transaction
    // around it can only roll back).
    void abort(const char* why) {
        m_open = false;
        PQputCopyEnd(m_pg, why);
        while (PGresult* r = PQgetResult(m_pg))
            PQclear(r);
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void flush() {
        if (m_buffer.isEmpty())
            return;
        if (PQputCopyData(m_pg, m_buffer.constData(), int(m_buffer.size())) != 1) {
            const QString why = pgErrorText(m_pg);
            abort("send failed");
            fail(why);
        }
        m_buffer.clear();
    }
    [[noreturn]] void fail(const QString& why) {
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("Сервер не принял строки таблицы %1:\r%2").arg(m_table, why));
    }

    pg_conn* m_pg;
    QString m_table;
    QByteArray m_buffer;
    bool m_open = false;
};

// Appends text as COPY's text form takes it: the backslash and the characters
// that end a value or a row escaped.
void appendText(QByteArray& out, const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        const char ch = p[i];
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
}

void appendInteger(QByteArray& out, qint64 v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

void appendReal(QByteArray& out, double v) {
    // The shortest text that reads back as the same double.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// A value the server's column cannot keep as the file has it: the copy stops
// and says where, so that it can be put right in the file.
[[noreturn]] void badValue(const QString& table, qint64 id, const QString& column, const QString& value,
                           const QString& why) {
    // The value as a user can read it in a terminal or a window: a NUL (or
    // another control character) would end or garble the message there.
    QString shown;
    for (const QChar ch : value.left(60))
        shown += ch.unicode() < 0x20 || ch.unicode() == 0x7F
                     ? QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'))
                     : QString(ch);
    throw DbError(DbError::Kind::Value,
                  QStringLiteral("Значение не переносится на сервер: таблица %1, строка с ID %2, поле %3: «%4» — "
                                 "%5.\rИсправьте его в файле (например, в редакторе запросов) и повторите перенос.")
                      .arg(table)
                      .arg(id)
                      .arg(column, shown, why));
}

// True when the bytes are UTF-8 as the server takes it: no overlong forms, no
// halves of surrogate pairs, nothing past U+10FFFF. SQLite keeps whatever
// bytes a program gave it (text of an older program in Windows-1251, say).
bool isServerUtf8(const unsigned char* p, int n) {
    int i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong below U+0800
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong below U+10000
            else if (c == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

struct ColumnPlan {
    QString name; // as the schema spells it
    Kind kind;
};

// Appends one value of the file's row as the server's column takes it.
void appendValue(QByteArray& out, sqlite3_stmt* st, int i, const ColumnPlan& col, const QString& table, qint64 id) {
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) {
        out += "\\N";
        return;
    }
    const auto textOf = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    switch (col.kind) {
    case Kind::Integer:
        if (type == SQLITE_INTEGER) {
            appendInteger(out, sqlite3_column_int64(st, i));
            return;
        }
        if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, i);
            // A whole number kept as a real is the same number.
            if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) {
                appendInteger(out, qint64(v));
                return;
            }
        }
        badValue(table, id, col.name, textOf(), QStringLiteral("не целое число"));
    case Kind::Real:
        // The server keeps what the programs bind: finite numbers within
        // what the columns sanely hold (isStorableNumber), nothing else.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, i);
            if (!isStorableNumber(v))
                badValue(table, id, col.name, textOf(), unstorableNumberText(v));
            if (type == SQLITE_INTEGER)
                appendInteger(out, sqlite3_column_int64(st, i));
            else
                appendReal(out, v);
            return;
        }
        badValue(table, id, col.name, textOf(), QStringLiteral("не число"));
    case Kind::Text: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        if (std::memchr(p, '\0', size_t(n)))
            badValue(table, id, col.name, textOf(), QStringLiteral("текст с нулевым символом"));
        if (!isServerUtf8(reinterpret_cast<const unsigned char*>(p), n))
            badValue(table, id, col.name, textOf(), QStringLiteral("текст не в кодировке UTF-8"));
        appendText(out, p, n);
        return;
    }
    }
}

// ---------------------------------------------------------------------------
// The check

// Rows and the sum of their IDs: the same rows under the same IDs.
struct TableSums {
    qint64 rows = 0;
    qint64 ids = 0;
    bool operator==(const TableSums&) const = default;
};

TableSums tableSums(Connection& c, const QString& table) {
    Query q(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(ID), 0) FROM %1").arg(table), c);
    q.exec();
    q.next();
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

// A register summed by two keys, each sum added in the order of the rows'
// IDs: the same rows give the same doubles to the last digit, whichever
// engine read them.
struct RegisterTotals {
    const char* table;
    const char* key1;
    const char* key2;
    std::vector<const char*> values;
};

const RegisterTotals kStock{"tRegDvigTMC", "id_tovar", "id_sklad", {"kolvo", "summa"}};
const RegisterTotals kProducts{"tPRMRegDvigProd", "id_produkt", "id_sklad", {"kolvo", "summa"}};
const RegisterTotals kBalances{"tRegDvigBabos", "id_ka", "type_mhd", {"summa"}};

using Totals = std::map<std::pair<qint64, qint64>, std::array<double, 2>>;

Totals totals(Connection& c, const RegisterTotals& r) {
    QString sql = QStringLiteral("SELECT %1, %2").arg(QLatin1String(r.key1), QLatin1String(r.key2));
    for (const char* v : r.values)
        sql += QStringLiteral(", ") + QLatin1String(v);
    sql += QStringLiteral(" FROM %1 ORDER BY ID").arg(QLatin1String(r.table));
    Query q(c);
    q.prepare(sql).exec();
    Totals out;
    while (q.next()) {
        auto& sums = out[{q.value(0).toLongLong(), q.value(1).toLongLong()}];
        for (size_t i = 0; i < r.values.size(); ++i)
            sums[i] += q.value(int(i) + 2).toDouble();
    }
    return out;
}

QString number(double v) {
    return QString::number(v, 'g', 17);
}

// Differences of one register's totals, at most a few of them named.
void compareTotals(const RegisterTotals& r, const Totals& file, const Totals& server, const QString& what,
                   QStringList& differences) {
    if (file == server)
        return;
    int named = 0;
    auto it = file.begin();
    auto jt = server.begin();
    while ((it != file.end() || jt != server.end()) && named < 5) {
        const auto zero = std::array<double, 2>{};
        const bool fromFile = jt == server.end() || (it != file.end() && it->first <= jt->first);
        const bool fromServer = it == file.end() || (jt != server.end() && jt->first <= it->first);
        const auto key = fromFile ? it->first : jt->first;
        const auto& a = fromFile ? it->second : zero;
        const auto& b = fromServer ? jt->second : zero;
        if (fromFile)
            ++it;
        if (fromServer)
            ++jt;
        for (size_t i = 0; i < r.values.size(); ++i)
            if (a[i] != b[i] || fromFile != fromServer) {
                differences << QStringLiteral("%1 (%2 %3, %4 %5), %6: в файле %7, на сервере %8")
                                   .arg(what, QLatin1String(r.key1))
                                   .arg(key.first)
                                   .arg(QLatin1String(r.key2))
                                   .arg(key.second)
                                   .arg(QLatin1String(r.values[i]), number(a[i]), number(b[i]));
                ++named;
                break;
            }
    }
}

} // namespace

qint64 ServerCopyResult::rows() const {
    qint64 n = 0;
    for (const TableRows& t : tables)
        n += t.rows;
    return n;
}

QString ServerCopyResult::text() const {
    QStringList lines;
    lines << QStringLiteral("Перенесено строк: %1, таблиц: %2.").arg(rows()).arg(tables.size());
    lines << QStringLiteral("Проверено и совпадает с файлом: число строк и их ID в каждой таблице, остатки по "
                            "товарам и складам (%1), сальдо контрагентов (%2).")
                 .arg(stockTotals)
                 .arg(balanceTotals);
    int empty = 0;
    for (const TableRows& t : tables) {
        if (t.rows == 0)
            ++empty;
        else
            lines << QStringLiteral("  %1: %2").arg(t.table).arg(t.rows);
    }
    if (empty > 0)
        lines << QStringLiteral("  пустых таблиц: %1").arg(empty);
    if (!leftOut.isEmpty())
        lines << QStringLiteral("Не перенесено (этого нет в структуре программы): %1")
                     .arg(leftOut.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\r'));
}

ServerCopyResult copyFileToServer(const QString& file, const Location& server, const ServerCopyOptions& options) {
    const auto report = [&](ServerCopyProgress p) {
        if (options.progress)
            options.progress(p);
    };
    if (!server.isServer())
        throw DbError(DbError::Kind::Missing, QStringLiteral("Не задана база данных на сервере."));

    Source source = openSource(file);
    Connection& src = *source.conn;
    auto target = openSeparate(server, OpenMode::Exclusive);
    Connection& dst = *target;
    requireEmptyServerDatabase(dst);

    ServerCopyResult result;
    report({ServerCopyProgress::Stage::Structure});
    Transaction tr(dst);
    createSchema(dst);

    // What goes where: each table of the programs with the columns the file
    // has of it; whatever else the file holds is named, not copied.
    struct TablePlan {
        QString name;
        std::vector<ColumnPlan> columns;
        qint64 rows = 0;
        // Kept balances are not copied: the server makes them from the
        // balance register's rows as they arrive, and they are checked
        // against those rows.
        bool derived = false;
    };
    std::vector<TablePlan> plans;
    const QStringList fileTables = tableNames(src);
    qint64 total = 0;
    for (const QString& name : tableNames(dst)) {
        const schema::Table* t = schema::table(name);
        TablePlan plan{t ? t->name : name, {}, 0, schema::keptByTriggers(name)};
        const auto own = std::find_if(fileTables.begin(), fileTables.end(),
                                      [&](const QString& f) { return f.compare(plan.name, Qt::CaseInsensitive) == 0; });
        if (t && own != fileTables.end()) {
            const QStringList fileColumns = columnNames(*own, src);
            for (const schema::Column& col : t->columnsAt(schema::kVersion))
                if (fileColumns.contains(col.name, Qt::CaseInsensitive))
                    plan.columns.push_back({col.name, kindOf(col)});
            for (const QString& fc : fileColumns)
                if (!t->column(fc) || !std::any_of(plan.columns.begin(), plan.columns.end(), [&](const ColumnPlan& c) {
                        return c.name.compare(fc, Qt::CaseInsensitive) == 0;
                    }))
                    result.leftOut << plan.name + QLatin1Char('.') + fc;
            if (!plan.derived)
                plan.rows = scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(plan.name), {}, src).toLongLong();
            total += plan.rows;
        }
        plans.push_back(plan);
    }
    for (const QString& f : fileTables)
        if (!std::any_of(plans.begin(), plans.end(),
                         [&](const TablePlan& p) { return p.name.compare(f, Qt::CaseInsensitive) == 0; }))
            result.leftOut << f;

    // The rows, each table in the order of its IDs.
    qint64 done = 0;
    for (const TablePlan& plan : plans) {
        result.tables.push_back({plan.name, plan.rows});
        if (plan.rows == 0)
            continue;
        report({ServerCopyProgress::Stage::Rows, plan.name, done, total});
        QStringList names;
        for (const ColumnPlan& c : plan.columns)
            names << c.name;
        const bool hasId = plan.columns.front().name == QLatin1String("ID");
        FileRows rows(src, QStringLiteral("SELECT %1 FROM %2%3")
                               .arg(names.join(QStringLiteral(", ")), plan.name,
                                    hasId ? QStringLiteral(" ORDER BY ID") : QString()));
        CopyIn copy(serverOf(dst)->handle(), plan.name, names);
        while (rows.next()) {
            QByteArray& out = copy.buffer();
            const qint64 id = hasId ? sqlite3_column_int64(rows.st(), 0) : 0;
            for (int i = 0; i < int(plan.columns.size()); ++i) {
                if (i > 0)
                    out += '\t';
                appendValue(out, rows.st(), i, plan.columns[size_t(i)], plan.name, id);
            }
            copy.rowDone();
            if (++done % 20000 == 0)
                report({ServerCopyProgress::Stage::Rows, plan.name, done, total});
        }
        copy.finish();
    }
    report({ServerCopyProgress::Stage::Rows, QString(), done, total});
    for (size_t i = 0; i < plans.size(); ++i)
        if (plans[i].derived)
            result.tables[i].rows =
                scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(plans[i].name), {}, dst).toLongLong();
    syncIdCounters(dst);
    if (options.beforeCheck)
        options.beforeCheck(dst);

    // The check, before anything is kept.
    report({ServerCopyProgress::Stage::Check, QString(), done, total});
    QStringList differences;
    for (const TablePlan& plan : plans) {
        if (plan.derived) {
            const qint64 outOfStep = qint64(keptBalanceDifferences(dst).size());
            if (outOfStep > 0)
                differences << QStringLiteral("%1: остатки партий не совпали с регистром в %2 партиях")
                                   .arg(plan.name)
                                   .arg(outOfStep);
            continue;
        }
        const TableSums onServer = tableSums(dst, plan.name);
        const TableSums inFile = plan.columns.empty() || plan.columns.front().name != QLatin1String("ID")
                                     ? TableSums{}
                                     : tableSums(src, plan.name);
        if (!(onServer == inFile))
            differences << QStringLiteral("%1: в файле строк %2 (сумма ID %3), на сервере %4 (сумма ID %5)")
                               .arg(plan.name)
                               .arg(inFile.rows)
                               .arg(inFile.ids)
                               .arg(onServer.rows)
                               .arg(onServer.ids);
    }
    const struct {
        const RegisterTotals& r;
        const char* what;
        int* count;
    } registers[] = {{kStock, "остаток товара", &result.stockTotals},
                     {kProducts, "остаток изделия", &result.stockTotals},
                     {kBalances, "сальдо контрагента", &result.balanceTotals}};
    for (const auto& reg : registers) {
        const QString table = QLatin1String(reg.r.table);
        const bool inTheFile = std::any_of(plans.begin(), plans.end(), [&](const TablePlan& p) {
            return p.name.compare(table, Qt::CaseInsensitive) == 0 && !p.columns.empty();
        });
        if (!inTheFile)
            continue; // the server's is as empty, which the row counts have checked
        const Totals inFile = totals(src, reg.r);
        const Totals onServer = totals(dst, reg.r);
        compareTotals(reg.r, inFile, onServer, QString::fromUtf8(reg.what), differences);
        *reg.count += int(inFile.size());
    }
    if (!differences.isEmpty())
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("Копия на сервере не совпала с файлом, перенос отменен (база данных на сервере "
                                     "осталась пустой):\r%1")
                          .arg(differences.mid(0, 12).join(QLatin1Char('\r'))));
    // The kept balances the server made as the rows came, checked, written
    // again in the order postings read them: each came to be by updates that
    // left the batches of a goods item one to a page.
    rebuildKeptBalances(dst);
    tr.commit();
    // The planner's figures of the new rows, and every page of them marked
    // as seen by every transaction, at once rather than at the server's next
    // rounds: until a page is so marked, a read from an index alone (the
    // balance register's by goods and date) visits the table's rows too.
    try {
        pgExecSimple(serverOf(dst)->handle(), "VACUUM (ANALYZE)");
    } catch (const DbError&) {
        // the server's own rounds will make them
    }
    report({ServerCopyProgress::Stage::Done, QString(), done, total});
    return result;
}

} // namespace lv::db
