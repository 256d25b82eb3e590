/*
 * Replaces SQLite's own LIKE and ROUND and adds a collation, through the native handle taken out
 * of the Qt driver. SQLite keeps such registrations per connection, so each connection needs its
 * own install before its first statement that relies on them. The callbacks hold no state and
 * answer through the context they are given.
 */
#include "core/db/SqliteExtensions.h"

#include "core/db/DbError.h"
#include "core/util/Rounding.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace lv::db {

namespace {

QString textArg(sqlite3_value* v) {
    // The text must be fetched before the length: fetching may convert the value to UTF-8, and the
    // byte count then belongs to that form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    return p ? QString::fromUtf8(p, n) : QString();
}

// Matches a case-folded text against a case-folded LIKE pattern ('%' any run,
// '_' one character, an optional escape character).
bool likeMatch(const QChar* s, const QChar* sEnd, const QChar* p, const QChar* pEnd, QChar esc, bool hasEsc) {
    while (p != pEnd) {
        QChar c = *p;
        // Tested before the wildcards, so an escaped "%" or "_" is compared as itself. A pattern
        // that ends in the escape character matches nothing.
        if (hasEsc && c == esc) {
            ++p;
            if (p == pEnd)
                return false;
            if (s == sEnd || *s != *p)
                return false;
            ++s;
            ++p;
            continue;
        }
        if (c == QLatin1Char('%')) {
            // A run of "%" means the same as one; taking it whole saves a nested round of retries
            // for each.
            while (p != pEnd && *p == QLatin1Char('%'))
                ++p;
            if (p == pEnd)
                return true;
            // Tries the rest of the pattern at each later start: for "%ко" on "молоко" the starts
            // 0 to 3 fail and 4 matches.
            for (const QChar* t = s; t <= sEnd; ++t)
                if (likeMatch(t, sEnd, p, pEnd, esc, hasEsc))
                    return true;
            return false;
        }
        if (s == sEnd)
            return false;
        if (c != QLatin1Char('_') && c != *s)
            return false;
        ++s;
        ++p;
    }
    // The whole text must be used up: "мол" does not match "молоко".
    return s == sEnd;
}

void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // SQLite calls like(pattern, text[, escape]).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = textArg(argv[0]).toCaseFolded();
    const QString text = textArg(argv[1]).toCaseFolded();
    QChar esc;
    bool hasEsc = false;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        // Folded because the pattern already is: ESCAPE 'X' has to be found there as "x".
        esc = e.at(0).toCaseFolded();
        hasEsc = true;
    }
    const bool m = likeMatch(text.constData(), text.constData() + text.size(), pattern.constData(),
                             pattern.constData() + pattern.size(), esc, hasEsc);
    sqlite3_result_int(ctx, m ? 1 : 0);
}

void roundFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // argc is checked first, as argv[1] exists only in the two-argument form.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc == 2 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    const int digits = argc == 2 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, lv::roundTo(x, digits));
}

int noCaseCompare(void*, int n1, const void* s1, int n2, const void* s2) {
    const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    // Orders by the folded UTF-16 codes, not by a language's alphabet: "ё" comes after "я".
    // Indexes built with this collation depend on the order, so changing it means rebuilding them.
    const int c = QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

sqlite3* sqliteHandle(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    // The type name is compared before the cast, as another driver's handle would be read as a
    // wrong pointer.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Драйвер базы данных не SQLite"));
    sqlite3* h = *static_cast<sqlite3* const*>(v.data());
    if (!h)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Соединение с базой данных не открыто"));
    return h;
}

void installSqliteExtensions(QSqlDatabase& db) {
    sqlite3* h = sqliteHandle(db);
    // The deterministic flag holds only while a result depends on nothing but its arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SQLite tells functions apart by argument count as well, so both forms are registered;
    // otherwise LIKE with ESCAPE would keep the built-in behaviour.
    int rc = sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "round", 1, flags, nullptr, roundFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "round", 2, flags, nullptr, roundFunc, nullptr, nullptr);
    rc |= sqlite3_create_collation(h, kNoCaseCollation, SQLITE_UTF8, nullptr, noCaseCompare);
    // OR-ed codes show only that some call failed; the combined number is no SQLite code.
    if (rc != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(h)));
}

} // namespace lv::db
