/*
 * Makes text safe to embed by one of two ways: the enclosing quote is doubled (shell words break
 * out of the quotes instead), or the text stays bare because plainAscii() accepts it. Each
 * function takes raw text and must be applied once, since a second pass would quote the quotes.
 */
#include "core/db/ServerNames.h"

#include <algorithm>
#include <cstring>

namespace lv::db {

namespace {

QString enclosed(const QString& text, QChar quote) {
    QString q = text;
    // Doubling comes before the outer quotes are added, so those stay single: a"b gives "a""b".
    q.replace(quote, QString(2, quote));
    return quote + q + quote;
}

bool plainAscii(const QString& s, const char* alsoAllowed) {
    return std::all_of(s.begin(), s.end(), [&](QChar c) {
        const char16_t u = c.unicode();
        // The test below 128 must precede the cast: U+012D would otherwise shrink to 0x2D and pass
        // as "-".
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               (u < 128 && std::strchr(alsoAllowed, char(u)) != nullptr);
    });
}

} // namespace

QString sqlIdentifier(const QString& name) {
    return enclosed(name, QLatin1Char('"'));
}

QString shownIdentifier(const QString& name) {
    const bool plain = !name.isEmpty() && !name.front().isDigit() && name == name.toLower() && plainAscii(name, "");
    return plain ? name : sqlIdentifier(name);
}

QString sqlLiteral(const QString& text) {
    return enclosed(text, QLatin1Char('\''));
}

QString dollarQuoted(const QString& body) {
    QString tag = QStringLiteral("$lv$");
    // A body holding `$lv$` and `$lv1$` gets `$lv2$`; a finite body cannot hold every number, so
    // the loop ends.
    for (int n = 1; body.contains(tag); ++n)
        tag = QStringLiteral("$lv%1$").arg(n);
    return tag + body + tag;
}

QString hbaField(const QString& name) {
    static const QStringList keywords = {QStringLiteral("all"), QStringLiteral("sameuser"), QStringLiteral("samerole"),
                                         QStringLiteral("samegroup"), QStringLiteral("replication")};
    const bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('+')) && !name.startsWith(QLatin1Char('@')) &&
                       !keywords.contains(name, Qt::CaseInsensitive) && plainAscii(name, "-.$");
    return plain ? name : enclosed(name, QLatin1Char('"'));
}

QString shellWord(const QString& word) {
    if (!word.isEmpty() && plainAscii(word, "_.-/:=@%+,"))
        return word;
    QString q = word;
    // Nothing can be escaped inside single quotes, so each quote closes them, adds an escaped one
    // and reopens: it's gives 'it'\''s'.
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace lv::db
