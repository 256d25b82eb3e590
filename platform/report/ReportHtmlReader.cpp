/*
 * Cuts the HTML that the template cursor delivers in chunks into text, start tags and end tags,
 * with entities decoded in text and attribute values. The tokenizer works on one buffer and a read
 * position. When the buffer ends inside a token, it pulls in another chunk and scans that token
 * again from the same position. Comments, declarations and the content of elements that are not
 * shown are passed over at this stage.
 */
#include "platform/report/ReportFlow.h"

#include <QSet>

// Reading a report's HTML: characters as the template gives them, tokens,
// entities.

namespace lv::ui::report {

namespace {

// Elements whose content is never shown.
const QSet<QString>& skippedTags() {
    static const QSet<QString> s = {"head", "title", "script", "style", "template", "noscript"};
    return s;
}

// Serves tag names only; attribute names are read by a wider rule that stops at a space, "=", ">"
// or the closing slash.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

} // namespace

// Spelled out because QChar::isSpace() also accepts U+00A0, the character that &nbsp; decodes to.
bool isHtmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

// One pass that doesn't look again at what it has produced: "&amp;lt;" gives "&lt;", not "<".
// Whatever can't be decoded stays as written.
QString decodeEntities(const QString& s) {
    if (!s.contains(QLatin1Char('&')))
        return s;
    static const QHash<QString, QChar> named = {
        {"amp", QChar('&')},       {"lt", QChar('<')},       {"gt", QChar('>')},        {"quot", QChar('"')},
        {"apos", QChar('\'')},     {"nbsp", QChar(0xa0)},    {"laquo", QChar(0xab)},    {"raquo", QChar(0xbb)},
        {"mdash", QChar(0x2014)},  {"ndash", QChar(0x2013)}, {"hellip", QChar(0x2026)}, {"copy", QChar(0xa9)},
        {"reg", QChar(0xae)},      {"deg", QChar(0xb0)},     {"times", QChar(0xd7)},    {"euro", QChar(0x20ac)},
        {"shy", QChar(0xad)},      {"bull", QChar(0x2022)},  {"middot", QChar(0xb7)},   {"sect", QChar(0xa7)},
        {"plusmn", QChar(0xb1)},   {"ldquo", QChar(0x201c)}, {"rdquo", QChar(0x201d)},  {"bdquo", QChar(0x201e)},
        {"lsquo", QChar(0x2018)},  {"rsquo", QChar(0x2019)}, {"numero", QChar(0x2116)}, {"trade", QChar(0x2122)},
        {"thinsp", QChar(0x2009)}, {"ensp", QChar(0x2002)},  {"emsp", QChar(0x2003)},   {"frac12", QChar(0xbd)},
        {"para", QChar(0xb6)},     {"divide", QChar(0xf7)},  {"minus", QChar(0x2212)},  {"cent", QChar(0xa2)},
        {"pound", QChar(0xa3)},    {"yen", QChar(0xa5)},     {"iexcl", QChar(0xa1)},    {"micro", QChar(0xb5)}};
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        // The limit leaves at most 11 characters for the name, so a bare "&" in running text isn't
        // paired with a distant semicolon.
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 12) {
            out += s[i];
            continue;
        }
        const QString name = s.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        // Goes through UCS-4 because a code above U+FFFF takes two QChars. Zero and values beyond
        // Unicode's range fall through to the name lookup, which doesn't know them, so they stay
        // as text.
        if (ok && code > 0 && code <= 0x10ffff) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            i = semi;
            continue;
        }
        const auto it = named.constFind(name);
        // Only the "&" is given out and the scan resumes right after it, so a real entity further
        // on is still found: "&a &amp;" becomes "&a &". Names are case-sensitive.
        if (it == named.constEnd()) {
            out += s[i];
            continue;
        }
        out += *it;
        i = semi;
    }
    return out;
}

void FlowSource::compact() {
    if (m_pos > 0) {
        m_buf = m_buf.mid(m_pos);
        m_pos = 0;
    } else {
        m_buf.squeeze();
    }
}

// After a call, indexes into the buffer taken earlier may be stale, because the part already read
// can be cut off the front. Only m_pos is kept in step, so callers start again from it.
bool FlowSource::more() {
    if (m_sourceDone)
        return false;
    // Trimming waits for more than 8192 read characters, so that the unread rest isn't moved for
    // every chunk.
    if (m_pos > 8192) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    if (!m_cursor.read(m_buf, 1024)) {
        m_sourceDone = true;
        return false;
    }
    return true;
}

// On false the source is used up and the contents of t mean nothing.
bool FlowSource::readToken(Token& t) {
    t = Token();
    for (;;) {
        if (m_pos >= m_buf.size() && !more())
            return false;
        if (m_buf[m_pos] != QLatin1Char('<')) {
            qsizetype end = m_buf.indexOf(QLatin1Char('<'), m_pos);
            if (end < 0) {
                // Text is held back until the next "<" or the end of the source; otherwise an
                // entity split between two chunks, "&am" and "p;", would not be decoded.
                if (!m_sourceDone && more())
                    continue;
                end = m_buf.size();
            }
            t.kind = Token::Text;
            t.text = decodeEntities(m_buf.mid(m_pos, end - m_pos));
            m_pos = end;
            return true;
        }
        // A tag, a comment or a lone "<": wait until the whole of it is read.
        if (m_pos + 1 >= m_buf.size() && more())
            continue;
        const QChar next = m_pos + 1 < m_buf.size() ? m_buf[m_pos + 1] : QChar();
        if (next == QLatin1Char('!')) {
            // A comment may contain ">", so only "-->" ends it; a declaration such as a doctype
            // ends at the first ">".
            const bool comment = m_buf.mid(m_pos, 4) == QLatin1String("<!--");
            const qsizetype end = m_buf.indexOf(comment ? QStringLiteral("-->") : QStringLiteral(">"), m_pos + 2);
            if (end < 0) {
                if (more())
                    continue;
                m_pos = m_buf.size();
                return false;
            }
            m_pos = end + (comment ? 3 : 1);
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        const qsizetype nameStart = m_pos + (closing ? 2 : 1);
        if (nameStart >= m_buf.size() && more())
            continue;
        // Without a letter after it, "<" is plain text: "a < b" comes out as three text tokens, "a
        // ", "<" and " b".
        if (nameStart >= m_buf.size() || !m_buf[nameStart].isLetter()) {
            t.kind = Token::Text;
            t.text = QStringLiteral("<");
            ++m_pos;
            return true;
        }
        // The tag's end: the first ">" outside quotes.
        qsizetype i = nameStart;
        // Quotes are tracked so that the ">" in title="a>b" doesn't end the tag.
        QChar quote;
        for (; i < m_buf.size(); ++i) {
            const QChar c = m_buf[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        if (i >= m_buf.size()) {
            if (more())
                continue;
            // The source ended inside a tag: the fragment is dropped rather than shown as text.
            m_pos = m_buf.size();
            return false;
        }
        qsizetype p = nameStart;
        while (p < i && isNameChar(m_buf[p]))
            ++p;
        t.name = m_buf.mid(nameStart, p - nameStart).toLower();
        t.kind = closing ? Token::EndTag : Token::Start;
        if (!closing)
            t.raw = m_buf.mid(p, i - p);
        while (!closing && p < i) {
            while (p < i && (isHtmlSpace(m_buf[p]) || m_buf[p] == QLatin1Char('/'))) {
                // Only a slash directly before the ">" marks the tag as self-closing; others
                // merely separate attributes.
                if (m_buf[p] == QLatin1Char('/') && p + 1 == i)
                    t.selfClosing = true;
                ++p;
            }
            const qsizetype ns = p;
            while (p < i && !isHtmlSpace(m_buf[p]) && m_buf[p] != QLatin1Char('=') && m_buf[p] != QLatin1Char('>') &&
                   !(m_buf[p] == QLatin1Char('/') && p + 1 == i))
                ++p;
            // No name starts here, as with a stray "=". Stepping over one character keeps the loop
            // from standing still.
            if (p == ns) {
                ++p;
                continue;
            }
            const QString name = m_buf.mid(ns, p - ns).toLower();
            while (p < i && isHtmlSpace(m_buf[p]))
                ++p;
            QString value;
            if (p < i && m_buf[p] == QLatin1Char('=')) {
                ++p;
                while (p < i && isHtmlSpace(m_buf[p]))
                    ++p;
                if (p < i && (m_buf[p] == QLatin1Char('"') || m_buf[p] == QLatin1Char('\''))) {
                    const QChar q = m_buf[p];
                    const qsizetype vs = ++p;
                    while (p < i && m_buf[p] != q)
                        ++p;
                    value = m_buf.mid(vs, p - vs);
                    ++p;
                } else {
                    const qsizetype vs = p;
                    // A slash belongs to an unquoted value, so src=a/b is read whole.
                    while (p < i && !isHtmlSpace(m_buf[p]))
                        ++p;
                    value = m_buf.mid(vs, p - vs);
                }
            }
            // An attribute without a value is stored with an empty one, and a repeated attribute
            // keeps its last value.
            t.attrs.insert(name, decodeEntities(value));
        }
        m_pos = i + 1;
        if (!closing && skippedTags().contains(t.name) && !t.selfClosing) {
            // Their content is text to pass over, up to their end tag.
            const QString endTag = QStringLiteral("</") + t.name;
            qsizetype end;
            // Searches from m_pos afresh each time, since more() may have shifted the buffer.
            // Markup inside a script or style is thus not taken for tags.
            while ((end = m_buf.indexOf(endTag, m_pos, Qt::CaseInsensitive)) < 0 && more()) {
            }
            if (end < 0) {
                m_pos = m_buf.size();
                return false;
            }
            const qsizetype close = m_buf.indexOf(QLatin1Char('>'), end);
            m_pos = close < 0 ? m_buf.size() : close + 1;
            continue;
        }
        return true;
    }
}

} // namespace lv::ui::report
