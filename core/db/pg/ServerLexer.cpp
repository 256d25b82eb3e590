/*
 * Splits an SQL statement into adjoining tokens in one pass from left to right, and decodes the
 * names that need it. tokens() runs a Scanner, whose next() looks at the character at m_i and at
 * most two after it, picks the token's kind and leaves the longer kinds to a reader of their own.
 * The readers share m_i and leave it just past what they read. quotedName() works afterwards on
 * the same statement and its token list, because the escape character of a U&"..." name may stand
 * in later tokens.
 */
#include "core/db/pg/ServerLexer.h"

namespace lv::db::pglex {

namespace {

// Kept to ASCII because next() lowers a letter by setting bit 0x20, which holds only for this
// range.
bool asciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool newline(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Holds the statement by reference, so the string must outlive the scanner; tokens() finishes the
// scan within one expression. m_i is at most m_n whenever next() returns.
class Scanner {
public:
    explicit Scanner(const QString& s) : m_s(s), m_n(s.size()) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        // next() consumes at least one character per call, which is what ends this loop. One
        // token's end is the next one's start: "a = 1" gives 0-1, 1-2, 2-3, 3-4 and 4-5, blanks
        // included.
        while (m_i < m_n) {
            const qsizetype from = m_i;
            const Kind kind = next();
            out.push_back({kind, from, m_i});
        }
        return out;
    }

private:
    // Past the end this gives the null character, which matches nothing tested here, so callers
    // look ahead without a bound check of their own.
    QChar at(qsizetype k) const { return m_i + k < m_n ? m_s[m_i + k] : QChar(); }

    Kind next() {
        const QChar c = m_s[m_i];
        if (isServerSpace(c)) {
            while (m_i < m_n && isServerSpace(m_s[m_i]))
                ++m_i;
            return Kind::Space;
        }
        if (c == QLatin1Char('-') && at(1) == QLatin1Char('-')) {
            lineComment();
            return Kind::Comment;
        }
        if (c == QLatin1Char('/') && at(1) == QLatin1Char('*')) {
            blockComment();
            return Kind::Comment;
        }
        // A prefixed text or name starts only where a token starts: inside a
        // name ("xe'...'") the name is read first, whole.
        const QChar lower = asciiLetter(c) ? QChar(c.unicode() | 0x20) : c;
        if (at(1) == QLatin1Char('\'')) {
            // Only E turns backslash escapes on: in E'a\'b' the quote after the backslash belongs
            // to the text, while in a B, X or N text it would close it.
            if (lower == QLatin1Char('e')) {
                ++m_i;
                text(true);
                return Kind::Text;
            }
            if (lower == QLatin1Char('b') || lower == QLatin1Char('x') || lower == QLatin1Char('n')) {
                ++m_i;
                text(false);
                return Kind::Text;
            }
        }
        // m_i must stand on the quote when text() or name() starts. Escapes stay off, since in
        // U&'...' a backslash introduces a character code and does not shield a quote.
        if (lower == QLatin1Char('u') && at(1) == QLatin1Char('&') && at(2) == QLatin1Char('\'')) {
            m_i += 2;
            text(false);
            return Kind::Text;
        }
        if (lower == QLatin1Char('u') && at(1) == QLatin1Char('&') && at(2) == QLatin1Char('"')) {
            m_i += 2;
            name();
            return Kind::QuotedName;
        }
        if (c == QLatin1Char('\'')) {
            text(false);
            return Kind::Text;
        }
        if (c == QLatin1Char('"')) {
            name();
            return Kind::QuotedName;
        }
        if (c == QLatin1Char('$')) {
            if (digit(at(1))) {
                ++m_i;
                while (m_i < m_n && digit(m_s[m_i]))
                    ++m_i;
                return Kind::Param;
            }
            // On false dollarText() has not moved m_i, so the lone "$" must be stepped over here
            // or the scan would stand still.
            if (dollarText())
                return Kind::Text;
            ++m_i;
            return Kind::Punct;
        }
        if (nameStart(c)) {
            while (m_i < m_n && namePart(m_s[m_i]))
                ++m_i;
            return Kind::Word;
        }
        if (digit(c) || (c == QLatin1Char('.') && digit(at(1)))) {
            number();
            return Kind::Number;
        }
        ++m_i;
        return Kind::Punct;
    }

    // The line break itself is left for the Space token that follows.
    void lineComment() {
        while (m_i < m_n && !newline(m_s[m_i]))
            ++m_i;
    }

    void blockComment() {
        int depth = 0;
        while (m_i < m_n) {
            if (m_s[m_i] == QLatin1Char('/') && at(1) == QLatin1Char('*')) {
                ++depth;
                m_i += 2;
            } else if (m_s[m_i] == QLatin1Char('*') && at(1) == QLatin1Char('/')) {
                m_i += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_i;
            }
        }
    }

    // '...' from the quote at m_i: a doubled quote stands for one, and with
    // `escapes` a backslash takes the next character as it is. A quote that
    // follows after white space holding a line break (comments allowed) goes
    // on with the same text, in the same kind.
    void text(bool escapes) {
        for (;;) {
            ++m_i; // the opening quote
            while (m_i < m_n) {
                const QChar c = m_s[m_i];
                if (escapes && c == QLatin1Char('\\')) {
                    // A backslash as the last character takes m_i one past m_n; the check after
                    // the loop brings it back.
                    m_i += 2;
                    continue;
                }
                if (c == QLatin1Char('\'')) {
                    if (at(1) == QLatin1Char('\'')) {
                        m_i += 2;
                        continue;
                    }
                    break;
                }
                ++m_i;
            }
            if (m_i >= m_n) {
                m_i = m_n;
                return;
            }
            ++m_i; // the closing quote
            // With a line break between them, 'a' and 'b' are one Text token; with only a blank
            // between them they are two.
            const qsizetype next = continuation(m_i);
            if (next < 0)
                return;
            m_i = next;
        }
    }

    // Where a text closed before `p` goes on: the position of its next
    // opening quote, or -1. The server's rule: blanks and comments to a line
    // break, then any white space and whole comment lines, then the quote.
    qsizetype continuation(qsizetype p) const {
        const auto comment = [&](qsizetype k) {
            return k + 1 < m_n && m_s[k] == QLatin1Char('-') && m_s[k + 1] == QLatin1Char('-');
        };
        while (p < m_n) {
            const QChar c = m_s[p];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f')) {
                ++p;
            } else if (comment(p)) {
                while (p < m_n && !newline(m_s[p]))
                    ++p;
            } else {
                break;
            }
        }
        if (p >= m_n || !newline(m_s[p]))
            return -1;
        ++p;
        while (p < m_n) {
            if (isServerSpace(m_s[p])) {
                ++p;
            } else if (comment(p)) {
                qsizetype e = p;
                while (e < m_n && !newline(m_s[e]))
                    ++e;
                if (e >= m_n)
                    return -1; // a comment line counts only with its line break
                p = e + 1;
            } else {
                break;
            }
        }
        return p < m_n && m_s[p] == QLatin1Char('\'') ? p : -1;
    }

    void name() {
        ++m_i;
        while (m_i < m_n) {
            if (m_s[m_i] == QLatin1Char('"')) {
                if (at(1) == QLatin1Char('"')) {
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return;
            }
            ++m_i;
        }
    }

    // $$...$$ or $tag$...$tag$ (a tag is a name without "$" that starts with
    // no digit); false when the "$" at m_i opens none.
    bool dollarText() {
        qsizetype j = m_i + 1;
        // For "$$" there is no tag to read and j stays on the second "$".
        if (j < m_n && nameStart(m_s[j])) {
            while (j < m_n && namePart(m_s[j]) && m_s[j] != QLatin1Char('$'))
                ++j;
        }
        if (j >= m_n || m_s[j] != QLatin1Char('$'))
            return false;
        // The tag is kept with both its "$" and must return exactly, case included. In "$a$x$a$"
        // it is "$a$", found again at 4, so the token ends at 4 + 3 = 7.
        const QString tag = m_s.mid(m_i, j - m_i + 1);
        const qsizetype end = m_s.indexOf(tag, j + 1);
        m_i = end < 0 ? m_n : end + tag.size();
        return true;
    }

    // Digits, a decimal point and digits, an exponent only when digits
    // follow it (else the letter starts the next token, as older servers
    // read it; newer ones refuse the statement).
    void number() {
        while (m_i < m_n && digit(m_s[m_i]))
            ++m_i;
        // Two dots in a row are not a decimal point: "1..5" gives the number 1, a dot, then ".5".
        if (m_i < m_n && m_s[m_i] == QLatin1Char('.') && at(1) != QLatin1Char('.')) {
            ++m_i;
            while (m_i < m_n && digit(m_s[m_i]))
                ++m_i;
        }
        if (m_i < m_n && (m_s[m_i] == QLatin1Char('e') || m_s[m_i] == QLatin1Char('E'))) {
            qsizetype k = m_i + 1;
            if (k < m_n && (m_s[k] == QLatin1Char('+') || m_s[k] == QLatin1Char('-')))
                ++k;
            // m_i moves only once a digit is seen, so "1e+5" is one number while "1e+" leaves "e"
            // and "+" to later tokens.
            if (k < m_n && digit(m_s[k])) {
                while (k < m_n && digit(m_s[k]))
                    ++k;
                m_i = k;
            }
        }
    }

    const QString& m_s;
    const qsizetype m_n;
    qsizetype m_i = 0;
};

} // namespace

// The test on 0x80 also takes both halves of a surrogate pair, so a character stored as two QChars
// stays within one name.
bool nameStart(QChar c) {
    return asciiLetter(c) || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool namePart(QChar c) {
    return nameStart(c) || digit(c) || c == QLatin1Char('$');
}

std::vector<Token> tokens(const QString& sql) {
    return Scanner(sql).run();
}

// `index` must point at a QuotedName token of `all`, and `all` must come from this same `sql`,
// because the positions are used unchecked.
QString quotedName(const QString& sql, const std::vector<Token>& all, size_t index) {
    const Token& t = all[index];
    const bool unicode = sql[t.from] != QLatin1Char('"');
    // The opening is U&" (three characters) or a bare quote (one).
    const qsizetype open = t.from + (unicode ? 3 : 1);
    qsizetype close = t.to;
    // An unclosed name may have no closing quote to drop; the comparison with `open` keeps a lone
    // opening quote from being taken for one.
    if (close - 1 >= open && sql[close - 1] == QLatin1Char('"'))
        --close;
    QString raw = sql.mid(open, close - open);
    raw.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (!unicode)
        return raw;

    // UESCAPE 'c' among the tokens that follow.
    QChar esc = QLatin1Char('\\');
    std::vector<size_t> after;
    for (size_t k = index + 1; k < all.size() && after.size() < 2; ++k)
        if (all[k].kind != Kind::Space && all[k].kind != Kind::Comment)
            after.push_back(k);
    if (after.size() == 2 && all[after[0]].kind == Kind::Word &&
        sql.mid(all[after[0]].from, all[after[0]].to - all[after[0]].from)
                .compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0 &&
        all[after[1]].kind == Kind::Text) {
        const Token& e = all[after[1]];
        // Three characters are a quote, the escape character and a quote, as in UESCAPE '!'; a
        // text of another length leaves the backslash in force.
        if (e.to - e.from == 3 && sql[e.from] == QLatin1Char('\''))
            esc = sql[e.from + 1];
    }
    QString out;
    for (qsizetype k = 0; k < raw.size(); ++k) {
        if (raw[k] != esc) {
            out += raw[k];
            continue;
        }
        if (k + 1 < raw.size() && raw[k + 1] == esc) {
            out += esc;
            ++k;
            continue;
        }
        const bool wide = k + 1 < raw.size() && raw[k + 1] == QLatin1Char('+');
        const int digits = wide ? 6 : 4;
        const qsizetype from = k + (wide ? 2 : 1);
        const QString hex = raw.mid(from, digits);
        bool ok = false;
        const uint code = hex.toUInt(&ok, 16);
        // In U&"d\0061t" the backslash is at k = 1, the digits "0061" start at 2 and give "a", and
        // k becomes 5 so that the loop goes on at "t". The form with "+" takes six digits instead
        // of four.
        if (ok && hex.size() == digits) {
            const char32_t ch = code;
            out += QString::fromUcs4(&ch, 1);
            k = from + digits - 1;
        } else {
            // An escape character without enough digits after it is kept as an ordinary character.
            out += raw[k];
        }
    }
    return out;
}

} // namespace lv::db::pglex
