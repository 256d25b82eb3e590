/*
 * Turns a statement's text into what the server's statement check judges before anything runs: its
 * names in order with their depth in parentheses, the functions it calls, and whether it locks
 * rows. The text passes through two steps: significant() drops blanks and comments from the
 * lexer's tokens and gives each remaining one its depth, then readStatement() walks that list once
 * and decides from a name's neighbours what the name is. There is no grammar here, so every
 * decision rests on adjacent tokens. Nothing is kept between statements but the constant set of
 * grammar words.
 */
#include "core/db/pg/StatementWords.h"

#include "core/db/pg/ServerLexer.h"

#include <QSet>

#include <algorithm>

namespace lv::db {

namespace {

// A token of the statement that is neither blank nor a comment.
struct Sig {
    // Other stands for whatever is neither a name nor punctuation, a text constant for one. Its
    // text stays empty because only its place between its neighbours matters.
    enum Type { Name, Punct, Other };
    Type type;
    QString text; // a name upper case; a punctuation character
    // Keeps a quoted "select" or "cast" from passing for the grammar's word, since text alone no
    // longer shows the quotes.
    bool quoted;
    int depth; // of parentheses it stands at ("(" and ")" at the outer one)
    qsizetype from;
    qsizetype to;
};

std::vector<Sig> significant(const QString& sql) {
    using pglex::Kind;
    const std::vector<pglex::Token> all = pglex::tokens(sql);
    const auto textOf = [&](size_t k) { return sql.mid(all[k].from, all[k].to - all[k].from); };
    // Gives the first index from k on that is neither blank nor comment, or all.size() at the end
    // of the text, so callers compare before they index.
    const auto skipBlank = [&](size_t k) {
        while (k < all.size() && (all[k].kind == Kind::Space || all[k].kind == Kind::Comment))
            ++k;
        return k;
    };
    std::vector<Sig> out;
    int depth = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        const pglex::Token& t = all[k];
        switch (t.kind) {
        case Kind::Space:
        case Kind::Comment:
            break;
        case Kind::Word:
            out.push_back({Sig::Name, textOf(k).toUpper(), false, depth, t.from, t.to});
            break;
        case Kind::QuotedName: {
            out.push_back({Sig::Name, pglex::quotedName(sql, all, k).toUpper(), true, depth, t.from, t.to});
            // A U&"..." name's UESCAPE 'c' belongs to the name.
            const size_t word = skipBlank(k + 1);
            if (word < all.size() && all[word].kind == Kind::Word &&
                textOf(word).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0) {
                const size_t escape = skipBlank(word + 1);
                // Moving k to the escape's constant makes the loop go on after it; otherwise
                // UESCAPE would appear as a word of the statement. Without a constant after it, k
                // stays and UESCAPE is read as an ordinary name.
                if (escape < all.size() && all[escape].kind == Kind::Text)
                    k = escape;
            }
            break;
        }
        case Kind::Punct: {
            const QChar c = sql[t.from];
            // The closing parenthesis lowers the depth before it is stored and the opening one
            // raises it after, which puts both at the outer level. A surplus ")" takes the depth
            // below zero, and listing() allows for that.
            if (c == QLatin1Char(')'))
                --depth;
            out.push_back({Sig::Punct, QString(c), false, depth, t.from, t.to});
            if (c == QLatin1Char('('))
                ++depth;
            break;
        }
        default:
            // A constant must keep its place in the list: in $1.ts_stat it is what shows that the
            // name follows a value and not another name.
            out.push_back({Sig::Other, QString(), false, depth, t.from, t.to});
            break;
        }
    }
    return out;
}

// The grammar's own words that stand before parentheses of their own: not
// calls, or calls the grammar spells for functions every shop needs (CAST,
// EXTRACT, SUBSTRING, TRIM, COALESCE, NULLIF, GREATEST, LEAST), or a type's
// modifiers (NUMERIC(10, 2)).
const QSet<QString>& grammarWords() {
    // Filled once, on first use. The entries have to be upper case, as Sig::text is. A word added
    // here is no longer reported as a call when it stands bare before "(", so the check of
    // function names does not see it.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"AND",
                              "OR",
                              "NOT",
                              "IN",
                              "EXISTS",
                              "ANY",
                              "ALL",
                              "SOME",
                              "VALUES",
                              "SELECT",
                              "FROM",
                              "JOIN",
                              "LATERAL",
                              "ON",
                              "USING",
                              "WHERE",
                              "HAVING",
                              "BY",
                              "AS",
                              "INTO",
                              "OVER",
                              "FILTER",
                              "GROUP",
                              "ROW",
                              "ARRAY",
                              "CAST",
                              "EXTRACT",
                              "OVERLAY",
                              "POSITION",
                              "SUBSTRING",
                              "TRIM",
                              "COALESCE",
                              "NULLIF",
                              "GREATEST",
                              "LEAST",
                              "NORMALIZE",
                              "CASE",
                              "WHEN",
                              "THEN",
                              "ELSE",
                              "IS",
                              "LIKE",
                              "ILIKE",
                              "TO",
                              "BETWEEN",
                              "SYMMETRIC",
                              "ASYMMETRIC",
                              "UNION",
                              "INTERSECT",
                              "EXCEPT",
                              "DISTINCT",
                              "RETURNING",
                              "SET",
                              "CONFLICT",
                              "LIMIT",
                              "OFFSET",
                              "FIRST",
                              "NEXT",
                              "ROWS",
                              "RANGE",
                              "GROUPS",
                              "TABLESAMPLE",
                              "SYSTEM",
                              "BERNOULLI",
                              "REPEATABLE",
                              "ROLLUP",
                              "CUBE",
                              "SETS",
                              "GROUPING",
                              "ESCAPE",
                              "VARIADIC",
                              "MATERIALIZED",
                              "ONLY",
                              "OPERATOR",
                              "FOR",
                              "ZONE",
                              "INTERVAL",
                              "TIME",
                              "TIMESTAMP",
                              "NUMERIC",
                              "DECIMAL",
                              "DEC",
                              "VARCHAR",
                              "CHAR",
                              "CHARACTER",
                              "VARYING",
                              "BIT",
                              "FLOAT",
                              "NCHAR",
                              "CURRENT_TIME",
                              "CURRENT_TIMESTAMP",
                              "LOCALTIME",
                              "LOCALTIMESTAMP"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

bool isKeyword(const Sig& s, const char* word) {
    return s.type == Sig::Name && !s.quoted && s.text == QLatin1String(word);
}

bool isPunct(const Sig& s, char c) {
    return s.type == Sig::Punct && s.text.front() == QLatin1Char(c);
}

} // namespace

// Each name goes into words; those that fit a call's shape go into calls too. An empty text, or
// one of comments only, gives no words, which the statement check refuses as an empty query.
StatementReading readStatement(const QString& sql) {
    const std::vector<Sig> sig = significant(sql);
    const size_t n = sig.size();
    const auto at = [&](size_t k) -> const Sig* { return k < n ? &sig[k] : nullptr; };
    StatementReading out;
    // By depth: whether a WITH that heads a statement there lists its common
    // table expressions still (up to the statement's own verb).
    std::vector<bool> withList;
    // Grows the list as deeper levels are met and counts a negative depth as 0. The reference is
    // to be used at once, since a later call may resize the vector.
    const auto listing = [&](int depth) -> std::vector<bool>::reference {
        const size_t d = size_t(std::max(depth, 0));
        if (d >= withList.size())
            withList.resize(d + 1, false);
        return withList[d];
    };
    for (size_t i = 0; i < n; ++i) {
        const Sig& s = sig[i];
        if (s.type != Sig::Name)
            continue;
        // Parentheses are no words, so the first word of (SELECT 1) is SELECT, at depth 1.
        out.words.push_back({s.text, s.quoted, s.depth});
        if (isKeyword(s, "WITH") && (i == 0 || isPunct(sig[i - 1], '(')))
            listing(s.depth) = true;
        // Only the verb's own depth is closed. In WITH a AS (SELECT 1), b(x) AS (...) the inner
        // SELECT clears depth 1, while depth 0 is still listing when b is reached.
        for (const char* verb : {"SELECT", "INSERT", "UPDATE", "DELETE", "VALUES", "TABLE", "MERGE"})
            if (isKeyword(s, verb))
                listing(s.depth) = false;
        // The four row locks are FOR UPDATE, FOR SHARE, FOR KEY SHARE and FOR NO KEY UPDATE. The
        // FOR of SUBSTRING(x FOR 3) matches none of them.
        if (isKeyword(s, "FOR") && at(i + 1)) {
            const Sig* a = at(i + 1);
            const Sig* b = at(i + 2);
            const Sig* c = at(i + 3);
            if (isKeyword(*a, "UPDATE") || isKeyword(*a, "SHARE") ||
                (isKeyword(*a, "KEY") && b && isKeyword(*b, "SHARE")) ||
                (isKeyword(*a, "NO") && b && isKeyword(*b, "KEY") && c && isKeyword(*c, "UPDATE")))
                out.locksRows = true;
        }
        // A name after a value and "." calls a function of one argument as a
        // field of the value where the value has no such field:
        // ('...'::text).ts_stat, (ARRAY['...'])[1].ts_stat, $1.ts_stat. A
        // call, whatever the value; after a name it is a name's next part.
        if (i >= 2 && isPunct(sig[i - 1], '.') && sig[i - 2].type != Sig::Name) {
            // Recorded without a schema, and the rest of the loop is skipped so that a "(" after
            // the name does not record it twice.
            out.calls.push_back({s.text, QString(), false});
            continue;
        }
        if (!at(i + 1) || !isPunct(sig[i + 1], '('))
            continue;
        // The name's first part: schema.name, or further.
        size_t start = i;
        // Steps back over a dot and a name at a time: for pg_catalog.lower( it ends two tokens
        // before i, for a.b.c( four.
        while (start >= 2 && isPunct(sig[start - 1], '.') && sig[start - 2].type == Sig::Name)
            start -= 2;
        const Sig* prev = start > 0 ? &sig[start - 1] : nullptr;
        // What stands before the whole name decides, hence prev is taken from start and not from
        // i. A cast to pg_catalog.numeric(10, 2) is thus known by the two touching colons before
        // pg_catalog. The grammar's words count only bare and unquoted; qualified or quoted, the
        // same word may be a function's name.
        bool call = true;
        if (start == i && !s.quoted && grammarWords().contains(s.text))
            call = false;
        else if (prev && isPunct(*prev, ':') && start >= 2 && isPunct(sig[start - 2], ':') &&
                 sig[start - 2].to == prev->from)
            call = false; // '...'::NUMERIC(10, 2)
        else if (prev && (isKeyword(*prev, "AS") || isKeyword(*prev, "INTO") || isKeyword(*prev, "WITH") ||
                          isKeyword(*prev, "RECURSIVE")))
            call = false; // an alias's, a table's or a common table expression's columns, a type
        else if (prev && isPunct(*prev, ',') && prev->depth == s.depth && listing(s.depth))
            call = false; // WITH a AS (...), b(x) AS (...)
        if (!call)
            continue;
        StatementReading::Call c{s.text, QString(), false};
        if (start < i) {
            c.schema = sig[start].text;
            // A distance of 2 is schema.name; 4 or more means further parts, and then schema holds
            // only the first of them.
            c.qualifiedFurther = i - start > 2;
        }
        out.calls.push_back(c);
    }
    return out;
}

} // namespace lv::db
