#include "core/db/sqlite/SqliteExtensions.h"

#include "core/db/DbError.h"
#include "core/util/Rounding.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv::db {

namespace {

// One element of a compiled LIKE pattern: a literal character, '_' (any one
// character) or a run of '%' (any run of characters, the empty one included).
struct LikeToken {
    enum Kind : unsigned char { Literal, One, Any } kind;
    char32_t ch;
};

// The character of UTF-8 text `p` (of `n` bytes) at byte `i`, case-folded,
// and the byte after it. A byte that does not start a well-formed character
// reads as U+FFFD and is passed alone.
inline char32_t foldedAt(const unsigned char* p, int n, int& i) {
    const unsigned char b = p[i];
    if (b < 0x80) {
        ++i;
        return b >= 'A' && b <= 'Z' ? char32_t(b + ('a' - 'A')) : char32_t(b);
    }
    int len = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07, least = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
        const unsigned char cb = p[i + k];
        ok = (cb & 0xC0) == 0x80;
        c = (c << 6) | (cb & 0x3F);
    }
    ok = ok && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    i += ok ? len : 1;
    return ok ? QChar::toCaseFolded(c) : char32_t(0xFFFD);
}

// An argument's text as case-folded code points (so that '_' stands for a
// whole character even outside the basic plane), decoded straight from the
// UTF-8 SQLite holds into a buffer the caller reuses from row to row.
void foldedText(sqlite3_value* v, std::u32string& out) {
    const auto* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    out.clear();
    for (int i = 0; i < n;)
        out.push_back(foldedAt(p, n, i));
}

// Compiles a case-folded pattern; nullopt when it ends in a lone escape
// character (such a pattern matches nothing).
std::optional<std::vector<LikeToken>> compileLike(const std::u32string& p, std::optional<char32_t> esc) {
    std::vector<LikeToken> out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (esc && c == *esc) {
            if (++i == p.size())
                return std::nullopt;
            out.push_back({LikeToken::Literal, p[i]});
        } else if (c == U'%') {
            if (out.empty() || out.back().kind != LikeToken::Any)
                out.push_back({LikeToken::Any, 0});
        } else if (c == U'_') {
            out.push_back({LikeToken::One, 0});
        } else {
            out.push_back({LikeToken::Literal, c});
        }
    }
    return out;
}

// A compiled pattern with the escape character it was compiled for.
struct CompiledLike {
    std::optional<char32_t> esc;
    std::optional<std::vector<LikeToken>> tokens;
};

// Matches a text against a compiled pattern. Greedy, remembering only the
// last '%' seen: when the rest fails, that '%' takes one more character and
// the rest is tried again. An earlier '%' never needs to be revisited (the
// later one can absorb whatever it would have), so a search field cannot
// make this run longer than text length × pattern length steps.
bool likeMatch(const std::u32string& s, const std::vector<LikeToken>& p) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t si = 0, pi = 0, star = kNone, starText = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == LikeToken::Any) {
            star = pi++;
            starText = si;
        } else if (pi < p.size() && (p[pi].kind == LikeToken::One || p[pi].ch == s[si])) {
            ++si;
            ++pi;
        } else if (star != kNone) {
            pi = star + 1;
            si = ++starText;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == LikeToken::Any)
        ++pi;
    return pi == p.size();
}

void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // SQLite calls like(pattern, text[, escape]).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    thread_local std::u32string buffer;
    std::optional<char32_t> esc;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        foldedText(argv[2], buffer);
        if (buffer.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = buffer.front();
    }
    // A search runs one pattern over many rows: it is compiled once and kept
    // with the statement while the pattern stays the same.
    auto* kept = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<CompiledLike> fresh;
    if (!kept || kept->esc != esc) {
        foldedText(argv[0], buffer);
        fresh = std::make_unique<CompiledLike>(CompiledLike{esc, compileLike(buffer, esc)});
        kept = fresh.get();
    }
    bool m = false;
    if (kept->tokens) {
        foldedText(argv[1], buffer);
        m = likeMatch(buffer, *kept->tokens);
    }
    sqlite3_result_int(ctx, m ? 1 : 0);
    // SQLite may free it at once (a pattern that changes from row to row):
    // nothing may touch it after this call.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* p) { delete static_cast<CompiledLike*>(p); });
}

void roundFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc == 2 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    const int digits = argc == 2 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, lv::roundTo(x, digits));
}

// insane_number(x, limit): 1 when a number column holds what no number of it
// may (a text or a blob: SQLite keeps whatever is written into a REAL column;
// an infinity; a magnitude beyond the limit), 0 for a fitting number or NULL.
// One call instead of three built-in functions per column: a posting checks
// every number of its document's lines with it.
void insaneNumberFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool bad = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        bad = true;
        break;
    default: {
        const double v = sqlite3_value_double(argv[0]);
        bad = !std::isfinite(v) || std::fabs(v) > sqlite3_value_double(argv[1]);
    }
    }
    sqlite3_result_int(ctx, bad ? 1 : 0);
}

// Where a folded character sorts among the others as UTF-16 text sorts:
// characters outside the basic plane (surrogate pairs) come between U+D7FF and
// U+E000.
inline char32_t utf16Rank(char32_t c) {
    if (c < 0xD800)
        return c;
    return c >= 0x10000 ? c - 0x10000 + 0xD800 : c + 0x200000;
}

// Both texts folded character by character as they are read, without copying
// them: sorting a list compares every name many times over.
int noCaseCompare(void*, int n1, const void* s1, int n2, const void* s2) {
    const auto* a = static_cast<const unsigned char*>(s1);
    const auto* b = static_cast<const unsigned char*>(s2);
    int i = 0, j = 0;
    while (i < n1 && j < n2) {
        const char32_t x = utf16Rank(foldedAt(a, n1, i));
        const char32_t y = utf16Rank(foldedAt(b, n2, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < n1)
        return 1;
    return j < n2 ? -1 : 0;
}

} // namespace

sqlite3* sqliteHandle(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Драйвер базы данных не SQLite"));
    sqlite3* h = *static_cast<sqlite3* const*>(v.data());
    if (!h)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Соединение с базой данных не открыто"));
    return h;
}

void installSqliteExtensions(QSqlDatabase& db) {
    sqlite3* h = sqliteHandle(db);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "round", 1, flags, nullptr, roundFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "round", 2, flags, nullptr, roundFunc, nullptr, nullptr);
    rc |= sqlite3_create_function(h, "insane_number", 2, flags, nullptr, insaneNumberFunc, nullptr, nullptr);
    rc |= sqlite3_create_collation(h, kNoCaseCollation, SQLITE_UTF8, nullptr, noCaseCompare);
    if (rc != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(h)));
}

} // namespace lv::db
