/*
 * Turns dates to and from their stored text, refuses values the database is not to hold, and runs
 * statements. A Query owns at most one Statement: prepare makes it, bind and exec pass through to
 * it, next and value read its rows, and an empty text leaves none until exec reports it. The free
 * functions wrap that sequence for a single call, and whatever differs between engines is asked of
 * the connection's dialect or backend.
 */
#include "core/db/Query.h"

#include "core/db/Backend.h"
#include "core/db/Schema.h"
#include "core/util/Clock.h"
#include "core/util/Format.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <cmath>
#include <cstdio>

namespace lv::db {

QDateTime dayStart(const QDate& d) {
    return QDateTime(d, QTime(0, 0, 0, 0));
}
QDateTime dayEnd(const QDate& d) {
    return QDateTime(d, QTime(23, 59, 59, 999));
}
// The first moment after the period, where dayEnd is the last millisecond within it: a last day of
// 2024-01-31 gives 2024-02-01T00:00:00.000.
QDateTime periodEnd(const QDate& lastDay) {
    return dayStart(lastDay.addDays(1));
}

// The second condition drops values that sort above the last millisecond of the year 9999, which
// the first alone would let through.
QString afterMoment(const QString& column, const QString& moment) {
    return QStringLiteral("(%1>%2 AND %1<='9999-12-31T23:59:59.999')").arg(column, moment);
}

// The text is local time with no zone in it, each part padded with zeros, so that texts with
// four-digit years sort as their moments do. An invalid date gives a null string.
QString toDbDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return {};
    // A posting binds the same date into every row it writes.
    thread_local QDateTime lastDt;
    thread_local QString lastText;
    // The remembered date starts out invalid and an invalid dt has already returned, so the empty
    // first text is never handed out.
    if (dt == lastDt && dt.timeSpec() == lastDt.timeSpec())
        return lastText;
    // Written by hand: every register row binds a date, and the general
    // formatter (locale-aware) costs more than the insert it serves.
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // A four-digit year makes 23 characters, the longer length fromStoredText accepts; the rest is
    // room for longer years.
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second(), t.msec());
    lastDt = dt;
    lastText = QString::fromLatin1(buf, n);
    return lastText;
}

// Cuts the stored text by position: 2024-03-05T10:20:30.000 gives 05.03.2024 in the short form and
// 2024-03-05 otherwise. Only the latter sorts by date.
QString dayTextSql(const QString& expr, DayText form) {
    if (form == DayText::Short)
        return QStringLiteral("(substr(%1,9,2) || '.' || substr(%1,6,2) || '.' || substr(%1,1,4))").arg(expr);
    return QStringLiteral("substr(%1,1,10)").arg(expr);
}

namespace {

// The form every date is written in ("yyyy-MM-ddThh:mm:ss.zzz", or without the
// milliseconds), read by hand: a posting reads its document's date, a report
// a date on every row, and the general ISO reader costs a microsecond or two.
// Anything else (another separator, a zone, a bad day) is left to it.
QDateTime fromStoredText(const QString& s) {
    const qsizetype n = s.size();
    // The length is settled first, because everything below indexes fixed positions without
    // checking the bounds again.
    if (n != 19 && n != 23)
        return {};
    // Only the digits 0 to 9 pass, so a sign or a space inside a field rejects the whole text.
    const auto num = [&](int from, int len, int* out) {
        int x = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            x = x * 10 + (c - u'0');
        }
        *out = x;
        return true;
    };
    if (s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':' || (n == 23 && s[19] != u'.'))
        return {};
    // The milliseconds stay 0 for the text of 19 characters, which has none to read.
    int y, mo, d, h, mi, sec, ms = 0;
    if (!num(0, 4, &y) || !num(5, 2, &mo) || !num(8, 2, &d) || !num(11, 2, &h) || !num(14, 2, &mi) ||
        !num(17, 2, &sec) || (n == 23 && !num(20, 3, &ms)))
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

// Goes from the cheapest reading to the most lenient and returns an invalid date when the value is
// null, empty or unreadable. A value that is already a QDateTime comes back as it is, its time
// spec included.
QDateTime fromDbDateTime(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return dayStart(v.toDate());
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    if (const QDateTime stored = fromStoredText(s); stored.isValid())
        return stored;
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        QString t = s;
        t.replace(QLatin1Char(' '), QLatin1Char('T'));
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!dt.isValid()) {
        // The last resort keeps the day and gives up the time: 2024-03-05 followed by unreadable
        // text becomes midnight of that day.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = dayStart(d);
    }
    // A text with a zone is brought to local time, the form toDbDateTime writes: 10:00Z reads as
    // 13:00 where the clock is three hours ahead.
    if (dt.isValid() && dt.timeSpec() != Qt::LocalTime)
        dt = dt.toLocalTime();
    return dt;
}

namespace {

// The column a parameter's value goes to: "col = :p" (an update, a
// condition) or its place among an insert's columns and values; else the
// parameter's own name.
QString columnOfParameter(const QString& sql, const QString& param) {
    if (!param.startsWith(QLatin1Char(':'))) {
        // A "?" by its number: read as a name standing in its place.
        bool isNumber = false;
        // Markers are counted from 1. For "UPDATE t SET a=?, b=?" and parameter 2 the loop stops
        // at the second mark, which then becomes :lvParam, and the search below finds b.
        const int n = param.toInt(&isNumber);
        qsizetype at = -1;
        for (int seen = 0; isNumber && seen < n;) {
            at = sql.indexOf(QLatin1Char('?'), at + 1);
            if (at < 0)
                break;
            ++seen;
        }
        // Still -1 when the parameter is no number or is below 1, and -1 again when the statement
        // has fewer marks than that.
        if (at < 0)
            return param;
        const QString marker = QStringLiteral(":lvParam");
        // The marker begins with a colon, so this goes only one level deep.
        return columnOfParameter(QString(sql).replace(at, 1, marker), marker);
    }
    // The name becomes part of a pattern, hence the escaping; the word boundary after it keeps :p1
    // from matching inside :p10.
    const QString name = QRegularExpression::escape(param);
    const QRegularExpression assigned(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*") + name +
                                      QStringLiteral("\\b"));
    if (const QRegularExpressionMatch m = assigned.match(sql); m.hasMatch())
        return m.captured(1);
    // Compiled once, on first use. Each list ends at the first closing parenthesis, so a parameter
    // standing after a function call among the values is not found here and gets the name made at
    // the end.
    static const QRegularExpression insert(
        QStringLiteral("INSERT\\s+INTO\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        const QStringList cols = m.captured(1).split(QLatin1Char(','));
        const QStringList vals = m.captured(2).split(QLatin1Char(','));
        // Columns and values pair up by position: "INSERT INTO t (a, b) VALUES (1, :x)" gives b
        // for :x. The shorter list ends the search.
        for (qsizetype i = 0; i < vals.size() && i < cols.size(); ++i)
            if (vals[i].trimmed().compare(param, Qt::CaseInsensitive) == 0)
                return cols[i].trimmed();
    }
    // With no column found, the name loses its colon and a leading p before a capital: :pName
    // becomes Name, while :price stays price.
    QString bare = param.mid(1);
    if (bare.size() > 1 && bare[0] == QLatin1Char('p') && bare[1].isUpper())
        bare = bare.mid(1);
    return bare;
}

} // namespace

// PostgreSQL text cannot hold a zero character, and a C string ends at one, so the value is
// refused whole. The statement and the parameter serve only the message, and the search for the
// column runs only on refusal.
void refuseNulText(const QString& text, const QString& sql, const QString& param) {
    if (!text.contains(QChar(0)))
        return;
    throw DbError(DbError::Kind::Value,
                  QStringLiteral("Текст поля %1 содержит символ с кодом 0: такой текст не сохраняется.\r"
                                 "Уберите этот символ из текста.")
                      .arg(columnOfParameter(sql, param)),
                  sql);
}

// The limit here is the one unstorableNumberText quotes to the user, so the two must change
// together.
bool isStorableNumber(double v) {
    return isSaneNumber(v, kMaxMoney);
}

// NaN and the infinities get words of their own. Other values are shortened to six significant
// digits: 1234567890 gives 1.23457e+09, with kDecimalSeparator in place of the dot.
QString unstorableNumberText(double v) {
    const QString what = std::isnan(v) ? QStringLiteral("не число")
                         : std::isinf(v)
                             ? (v > 0 ? QStringLiteral("бесконечность") : QStringLiteral("минус бесконечность"))
                             : QString::number(v, 'g', 6).replace(QLatin1Char('.'), kDecimalSeparator);
    return QStringLiteral("%1, а в базе данных хранятся только конечные числа не больше %2 по модулю")
        .arg(what, formatFloat(QStringLiteral("#,##0"), kMaxMoney));
}

void refuseUnstorableNumber(double v, const QString& sql, const QString& param) {
    if (isStorableNumber(v))
        return;
    throw DbError(DbError::Kind::Value,
                  QStringLiteral("Число для поля %1 не сохраняется: %2.\rДействие не выполнено, ничего не записано.")
                      .arg(columnOfParameter(sql, param), unstorableNumberText(v)),
                  sql);
}

// Only the address of the connection is kept, so the connection must outlive the query.
Query::Query(Connection& c) : m_conn(&c) {}

Query::Query(const QString& sql, Connection& c) : Query(c) {
    prepare(sql);
}

Query::~Query() = default;

Query& Query::prepare(const QString& sql) {
    m_sql = sql;
    // The old statement goes before the new one is made: if making it throws, the query is left
    // with none instead of the previous text's.
    m_st.reset();
    if (sql.trimmed().isEmpty())
        return *this; // said when run
    m_st = std::make_unique<Statement>(*m_conn, sql, false);
    m_st->setStreamed(m_streamed, m_cancellable);
    return *this;
}

// Without a statement the value is dropped silently; the exec that follows reports the empty text.
Query& Query::bind(const QString& name, const QVariant& value) {
    if (m_st)
        m_st->bind(name, value);
    return *this;
}

Query& Query::bind(Params params) {
    if (m_st)
        m_st->bind(params);
    return *this;
}

Query& Query::bind(const ParamList& params) {
    if (m_st)
        m_st->bind(params);
    return *this;
}

Query& Query::exec() {
    if (!m_st)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Пустой текст запроса"));
    m_st->exec();
    return *this;
}

Query& Query::send() {
    if (!m_st)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Пустой текст запроса"));
    m_st->send();
    return *this;
}

Query& Query::exec(Params params) {
    bind(params);
    return exec();
}

Query& Query::execValues(std::initializer_list<QVariant> values) {
    // The span borrows the list's array, which lives until the caller's full expression ends and
    // so outlasts this call.
    return execValues(std::span<const QVariant>(values.begin(), values.size()));
}

Query& Query::execValues(std::span<const QVariant> values) {
    if (!m_st)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Пустой текст запроса"));
    m_st->execValues(values);
    return *this;
}

bool Query::next() {
    return m_st && m_st->next();
}

qint64 Query::rowBytes() const {
    return m_st ? m_st->rowBytes() : 0;
}

QVariant Query::value(int i) const {
    return m_st ? m_st->value(i) : QVariant();
}

// By name a query without a statement throws, while by index it gives an invalid value, as the
// other readers give zero or empty.
QVariant Query::value(const QString& name) const {
    if (!m_st)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет поля %1 в результате запроса").arg(name), m_sql);
    return m_st->value(name);
}

int Query::numRowsAffected() const {
    return m_st ? m_st->numRowsAffected() : 0;
}

QSqlRecord Query::record() const {
    return m_st ? m_st->record() : QSqlRecord();
}

void Query::finish() {
    if (m_st)
        m_st->finish();
}

// Remembered in the members too, so that a call before prepare takes effect and the setting
// carries over to each later text.
void Query::setStreamed(bool on, bool cancellable) {
    m_streamed = on;
    m_cancellable = cancellable;
    if (m_st)
        m_st->setStreamed(on, cancellable);
}

void exec(const QString& sql, Params params, Connection& c) {
    Query q(sql, c);
    q.exec(params);
}

void send(const QString& sql, Params params, Connection& c) {
    Query q(sql, c);
    q.bind(params);
    q.send();
}

// Reads the first column of the first row. An invalid QVariant is returned when there is no row,
// and later rows are not looked at.
QVariant scalar(const QString& sql, Params params, Connection& c) {
    Query q(sql, c);
    q.exec(params);
    if (!q.next())
        return {};
    return q.value(0);
}

QVariant cachedScalar(const QString& sql, Params params, Connection& c) {
    CachedQuery q(sql, c);
    q->exec(params);
    return q->next() ? q->value(0) : QVariant();
}

void cachedSend(const QString& sql, Params params, Connection& c) {
    CachedQuery q(sql, c);
    q->bind(params);
    q->send();
}

std::optional<QSqlRecord> firstRow(const QString& sql, Params params, Connection& c) {
    Query q(sql, c);
    q.exec(params);
    if (!q.next())
        return std::nullopt;
    // The row is copied out before finish is called on the query that produced it. An empty
    // optional means no row, so a row holding only NULLs is still told apart.
    QSqlRecord r = q.record();
    q.finish();
    return r;
}

qint64 insertReturningId(const QString& sql, Params params, Connection& c) {
    return insertReturningId(sql, ParamList(params.begin(), params.end()), c);
}

// The clause is added to the end of the text, so the insert must come without a closing semicolon
// or a RETURNING of its own, into a table with an ID column. An insert that yields no row throws;
// with several rows the first ID is returned.
qint64 insertReturningId(const QString& sql, const ParamList& params, Connection& c) {
    Query q(sql + QStringLiteral(" RETURNING ID"), c);
    q.bind(params).exec();
    if (!q.next())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Запись не добавлена"), q.sql());
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

// The time comes from a query in the engine's own SQL; an answer that cannot be read as a date
// falls back to this computer's clock.
QDateTime engineNow(Connection& c) {
    const QDateTime dt = fromDbDateTime(scalar(c.dialect().nowSql(), {}, c));
    return dt.isValid() ? dt : QDateTime::currentDateTime();
}

// Unlike engineNow, this asks the backend and runs no scalar query here; a backend that gives no
// time leaves it to computerNow.
QDateTime clockNow(Connection& c) {
    if (const std::optional<qint64> ms = c.backend().serverClockMs())
        return QDateTime::fromMSecsSinceEpoch(*ms);
    return computerNow();
}

// The text suits the engine of the connection passed in, here and in the helpers below, so it must
// not be kept for use on a connection to another engine.
QString ci(const QString& expr, const Connection& c) {
    return c.dialect().ci(expr);
}

QString roundSql(const QString& expr, int digits, const Connection& c) {
    return c.dialect().round(expr, digits);
}

QString likeSql(const QString& expr, const QString& param, const Connection& c) {
    return c.dialect().like(expr, param);
}

QString isNullInOrderSql(const QString& expr, const Connection& c) {
    return c.dialect().isNullInOrder(expr);
}

QString sortFoundRowsSql(const QString& orderBy, const Connection& c) {
    return c.dialect().sortFoundRows(orderBy);
}

int savepointsPerTransaction(const Connection& c) {
    return c.dialect().savepointsPerTransaction();
}

// Makes the user's own wildcards literal: 50% becomes %50\%% for Contains and 50\%% otherwise. The
// condition must take the backslash as its escape character, which SQLite does only where ESCAPE
// names it. An empty text gives a pattern that matches any text.
QString likePattern(const QString& text, LikeMatch how) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar ch : text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    escaped += QLatin1Char('%');
    return how == LikeMatch::Contains ? QLatin1Char('%') + escaped : escaped;
}

QString notSaneNumber(const QString& expr, const QString& limitParam, const Connection& c) {
    return c.dialect().notSaneNumber(expr, limitParam);
}

QStringList tableNames(Connection& c) {
    return c.dialect().tableNames(c);
}

QStringList columnNames(const QString& table, Connection& c) {
    return c.dialect().columnNames(table, c);
}

} // namespace lv::db
