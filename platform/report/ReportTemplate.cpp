/*
 * Fills report templates with linked rows of data. ReportModel copies the connections, ties detail
 * rows to master rows by key and sums the numeric columns per master row and in total. Parser
 * turns text into a tree of nodes, in which ReportTemplate links the partials and rejects those
 * reached from the body that include themselves. TemplateCursor walks that tree with a stack of
 * its own instead of recursion, so the output can be read in pieces, and looks names up from the
 * innermost frame outwards. Model and template are complete once constructed; the cursor only
 * reads them and shares their ownership.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportError.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace lv::ui {

namespace {

// A number as four characters of its bits (0 and -0 alike): linking a
// hundred thousand detail rows by their keys must not format each number.
void appendNumberKey(QString& k, double d) {
    // -0 compares equal to 0 but differs in its sign bit, so it is overwritten before the bits are
    // taken.
    if (d == 0)
        d = 0;
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // The leading mark keeps a number's key apart from null (0x01) and text (0x03).
    k += QChar(0x02);
    for (int i = 0; i < 4; ++i)
        k += QChar(char16_t(bits >> (16 * i)));
}

// One key value in a form where 5, 5.0 and "5" are equal.
void appendKey(QString& k, const QVariant& v) {
    if (v.isNull()) {
        // Null has a key of its own, so a null in the detail matches a null in the master, unlike
        // in an SQL join.
        k += QChar(0x01);
        return;
    }
    if (isReportNumber(v)) {
        appendNumberKey(k, v.toDouble());
        return;
    }
    // Text that reads as a number gets the number's key, so "05" links to 5 and "1e3" to 1000.
    const QString s = v.toString();
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok) {
        appendNumberKey(k, d);
        return;
    }
    k += QChar(0x03);
    k += s;
}

QString rowKey(const QVariantList& row, const std::vector<int>& cols) {
    QString k;
    for (int c : cols) {
        // A row too short for the column counts as null there. The separator closes every part, so
        // "ab", "c" and "a", "bc" give different keys.
        appendKey(k, c < row.size() ? row[c] : QVariant());
        k += QChar(0x1f);
    }
    return k;
}

QString linkError(const QString& text) {
    return QStringLiteral("Связь отчета") + text;
}

} // namespace

QString escapeReportHtml(const QString& in) {
    const auto special = [](QChar c) {
        switch (c.unicode()) {
        case '&':
        case '<':
        case '>':
        case '"':
        case '\'':
        case '\r':
        case '\n':
            return true;
        default:
            return false;
        }
    };
    if (std::none_of(in.begin(), in.end(), special))
        return in; // most values: nothing to escape
    QString out;
    out.reserve(in.size() + 16);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '\r':
            out += QLatin1String("<br/>");
            // CR LF is a single line break; without skipping the LF it would give two.
            if (i + 1 < in.size() && in[i + 1] == QLatin1Char('\n'))
                ++i;
            break;
        case '\n':
            out += QLatin1String("<br/>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString replaceReportBlocks(const QString& body, const QHash<QString, QString>& texts) {
    // The lazy match stops at the first closing mark, so blocks do not nest. The option lets a
    // block run over several lines.
    static const QRegularExpression re(QStringLiteral(R"(<!--\s*block:([\w]+)\s*-->(.*?)<!--\s*/block\s*-->)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype pos = 0;
    for (auto it = re.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        out += body.mid(pos, m.capturedStart() - pos);
        const auto t = texts.find(m.captured(1));
        // A block without a text in the map keeps what stands between its marks, unescaped; a
        // given text replaces it escaped, even when empty. The marks themselves disappear either
        // way.
        out += t == texts.end() ? m.captured(2) : escapeReportHtml(*t);
        pos = m.capturedEnd();
    }
    out += body.mid(pos);
    return out;
}

// ---------------------------------------------------------------- model

ReportModel::ReportModel(const ReportData& data, const ReportFormats& formats)
    : m_params(data.params()), m_formats(formats) {
    // The steps depend on each other: all connections must be stored before linking, since a
    // master may come after its detail, and the links must be complete before anything is summed.
    const QStringList names = data.connectionNames();
    for (const QString& name : names) {
        const ReportData::Connection* src = data.connection(name);
        Connection c;
        c.name = name;
        c.columns = src->columns;
        c.rows = src->rows;
        for (int i = 0; i < c.columns.size(); ++i) {
            c.columnIndex.insert(c.columns[i], i);
            // Found by the column name alone for now, as the connection has no index yet; the next
            // loop puts the format for this connection in its place.
            c.formats << format(-1, c.columns[i]);
        }
        m_index.insert(name, int(m_conns.size()));
        m_conns.push_back(std::move(c));
    }
    for (Connection& c : m_conns) {
        for (int i = 0; i < c.columns.size(); ++i)
            c.formats[i] = format(m_index.value(c.name), c.columns[i]);
        // One number in any row makes the column numeric. Other rows may still hold text or
        // nothing there, so accumulate() tests each value again.
        for (int i = 0; i < c.columns.size(); ++i)
            for (const QVariantList& row : std::as_const(c.rows))
                if (i < row.size() && isReportNumber(row[i])) {
                    c.numericCols.push_back(i);
                    break;
                }
    }
    // Links: each detail connection's rows grouped under the rows of its master.
    for (size_t d = 0; d < m_conns.size(); ++d) {
        const ReportData::Connection* src = data.connection(m_conns[d].name);
        if (src->master.isEmpty())
            continue;
        const int m = m_index.value(src->master, -1);
        if (m < 0)
            throw ReportError(linkError(
                QStringLiteral(": нет набора данных \"%1\" (главный для \"%2\")").arg(src->master, m_conns[d].name)));
        if (src->keys.isEmpty() || src->keys.size() != src->masterKeys.size())
            throw ReportError(
                linkError(QStringLiteral(" \"%1\": ключи не заданы или не совпадают по числу").arg(m_conns[d].name)));
        std::vector<int> keyCols, masterCols;
        for (const QString& k : src->keys) {
            const int i = m_conns[d].columnIndex.value(k, -1);
            if (i < 0)
                throw ReportError(
                    linkError(QStringLiteral(": в наборе \"%1\" нет колонки \"%2\"").arg(m_conns[d].name, k)));
            keyCols.push_back(i);
        }
        for (const QString& k : src->masterKeys) {
            const int i = m_conns[m].columnIndex.value(k, -1);
            if (i < 0)
                throw ReportError(
                    linkError(QStringLiteral(": в наборе \"%1\" нет колонки \"%2\"").arg(m_conns[m].name, k)));
            masterCols.push_back(i);
        }
        m_conns[d].master = m;
        m_conns[m].children.push_back(int(d));
        QHash<QString, std::vector<int>> byKey;
        const QVector<QVariantList>& rows = m_conns[d].rows;
        // Row numbers are added in order, so the details of one master come out in the order of
        // the data.
        for (int r = 0; r < rows.size(); ++r)
            byKey[rowKey(rows[r], keyCols)].push_back(r);
        const QVector<QVariantList>& masterRows = m_conns[m].rows;
        // A master row without a match keeps an empty list. Details that match no master are in no
        // list and so in no total, while master rows with equal keys each get the same details,
        // which then count once for each.
        m_conns[d].byMaster.resize(masterRows.size());
        for (int r = 0; r < masterRows.size(); ++r) {
            const auto it = byKey.constFind(rowKey(masterRows[r], masterCols));
            if (it != byKey.constEnd())
                m_conns[d].byMaster[r] = *it;
        }
    }
    // This also stops connections that are each other's master: they never reach -1, but their
    // depth passes 3. It has to come before collect and accumulate(), whose recursion would not
    // end on such a ring.
    for (size_t c = 0; c < m_conns.size(); ++c) {
        int depth = 1;
        for (int m = m_conns[c].master; m >= 0; m = m_conns[m].master)
            if (++depth > 3)
                throw ReportError(
                    linkError(QStringLiteral(" \"%1\": допускается не более трех уровней").arg(m_conns[c].name)));
    }
    // Gathers the connections beneath one at every depth: for A with detail B, which has detail C,
    // the list of A is B, C.
    const std::function<void(int, std::vector<int>&)> collect = [&](int c, std::vector<int>& out) {
        for (int d : m_conns[c].children) {
            out.push_back(d);
            collect(d, out);
        }
    };
    for (size_t c = 0; c < m_conns.size(); ++c)
        collect(int(c), m_conns[c].below);

    // Sums start only from connections without a master; details are reached through their master
    // rows.
    m_totals.resize(m_conns.size());
    for (size_t c = 0; c < m_conns.size(); ++c)
        if (m_conns[c].master < 0)
            accumulate(int(c), nullptr, m_totals);
}

void ReportModel::zeroSums(int conn, SubtreeSums& acc) const {
    // The present mark says that a connection belongs to these sums even without rows, so it shows
    // 0 instead of being unknown. A second call leaves what has been added.
    Sums& s = acc[conn];
    if (!s.present) {
        s.values.assign(m_conns[conn].numericCols.size(), 0.0);
        s.present = true;
    }
}

// Adds the given rows, or all rows for null, and everything beneath them to acc. Each row first
// gathers its details in a set of its own, which is added to acc and then kept for the row. With
// details 10 and 5 under one master row and 7 under another, the rows keep 15 and 7 and the total
// is 22.
void ReportModel::accumulate(int conn, const std::vector<int>* rows, SubtreeSums& acc) {
    Connection& c = m_conns[conn];
    zeroSums(conn, acc);
    const int n = rows ? int(rows->size()) : int(c.rows.size());
    // Sized only once: a detail with details of its own comes here again for each master row, and
    // the sums kept earlier must stay.
    if (!c.children.empty() && c.rowSums.empty())
        c.rowSums.resize(c.rows.size());
    for (int i = 0; i < n; ++i) {
        const int r = rows ? (*rows)[i] : i;
        const QVariantList& row = std::as_const(c.rows)[r];
        Sums& mine = acc[conn];
        for (size_t k = 0; k < c.numericCols.size(); ++k) {
            const int col = c.numericCols[k];
            if (col < row.size() && isReportNumber(row[col]))
                mine.values[k] += row[col].toDouble();
        }
        ++mine.count;
        if (c.children.empty())
            continue;
        SubtreeSums below(m_conns.size());
        // All levels beneath are set to zero first, so a row without details still has sums and
        // counts for them.
        for (int d : c.children) {
            zeroSums(d, below);
            for (int x : m_conns[d].below)
                zeroSums(x, below);
            accumulate(d, &m_conns[d].byMaster[r], below);
        }
        for (size_t x = 0; x < below.size(); ++x) {
            if (!below[x].present)
                continue;
            zeroSums(int(x), acc);
            for (size_t k = 0; k < below[x].values.size(); ++k)
                acc[x].values[k] += below[x].values[k];
            acc[x].count += below[x].count;
        }
        // Holds only what lies beneath the row, not the row's own values. It is moved away last,
        // after acc has taken its share.
        m_conns[conn].rowSums[r] = std::move(below);
    }
}

QString ReportModel::format(int conn, const QString& column) const {
    // A format for "connection.column" goes before one for the column name alone; -1 asks only for
    // the latter.
    if (conn >= 0) {
        const auto it = m_formats.constFind(m_conns[conn].name + QLatin1Char('.') + column);
        if (it != m_formats.constEnd())
            return *it;
    }
    return m_formats.value(column);
}

QString ReportModel::cellText(int conn, int row, int col) const {
    const Connection& c = m_conns[conn];
    const QVariantList& r = c.rows[row];
    return col < r.size() ? reportValueText(r[col], c.formats[col]) : QString();
}

QString ReportModel::sumText(int conn, const Sums& s, int numericIndex) const {
    // The index counts within numericCols: with numeric columns 2 and 5, index 1 means column 5. A
    // sum takes the format of its column's cells.
    const Connection& c = m_conns[conn];
    return reportValueText(s.values[numericIndex], c.formats[c.numericCols[numericIndex]]);
}

// ---------------------------------------------------------------- parsing

namespace {

class Parser {
public:
    Parser(const QString& reportName) : m_report(reportName) {}

    ReportTemplate::Nodes parse(const QString& text) {
        ReportTemplate::Nodes root;
        // The list now being filled and the section it belongs to. The bottom entry is the root,
        // which no tag can close.
        struct Open {
            ReportTemplate::Nodes* nodes;
            QString name;
        };
        std::vector<Open> stack{{&root, QString()}};
        // Delimiters are local to one call, so a change in the body does not carry over into
        // partials.
        QString open = QStringLiteral("{{"), close = QStringLiteral("}}");
        qsizetype pos = 0;
        const auto addText = [&](const QString& t) {
            if (t.isEmpty())
                return;
            ReportTemplate::Nodes& nodes = *stack.back().nodes;
            // Joins text that meets again after a tag leaving no node, such as a comment.
            if (!nodes.empty() && nodes.back().kind == ReportTemplate::Node::Text)
                nodes.back().text += t;
            else
                nodes.push_back({ReportTemplate::Node::Text, t, {}, {}, nullptr});
        };
        while (pos < text.size()) {
            const qsizetype start = text.indexOf(open, pos);
            if (start < 0) {
                addText(text.mid(pos));
                break;
            }
            addText(text.mid(pos, start - pos));
            qsizetype inner = start + open.size();
            bool triple = false;
            // A third brace has a meaning only with the standard delimiters; after a change, & is
            // the way to unescaped output.
            if (open == QLatin1String("{{") && inner < text.size() && text[inner] == QLatin1Char('{')) {
                triple = true;
                ++inner;
            }
            const QString closing = triple ? QStringLiteral("}}}") : close;
            const qsizetype end = text.indexOf(closing, inner);
            if (end < 0)
                fail(QStringLiteral("не закрыт тег \"%1\"").arg(open));
            const QString tag = text.mid(inner, end - inner).trimmed();
            pos = end + closing.size();
            if (triple) {
                stack.back().nodes->push_back(node(ReportTemplate::Node::RawVar, tag));
                continue;
            }
            const QChar kind = tag.isEmpty() ? QChar() : tag[0];
            const QString name = tag.mid(1).trimmed();
            switch (kind.unicode()) {
            case '!':
                break;
            case '&':
                stack.back().nodes->push_back(node(ReportTemplate::Node::RawVar, name));
                break;
            case '>': {
                ReportTemplate::Node n;
                n.kind = ReportTemplate::Node::Partial;
                n.text = name;
                stack.back().nodes->push_back(std::move(n));
                break;
            }
            case '#':
            case '^': {
                stack.back().nodes->push_back(node(
                    kind == QLatin1Char('#') ? ReportTemplate::Node::Section : ReportTemplate::Node::Inverted, name));
                // The pointer into the parent's last node stays valid because nodes are added only
                // to the innermost list: the parent cannot grow, and so cannot move its nodes,
                // until this section is closed.
                stack.push_back({&stack.back().nodes->back().children, name});
                break;
            }
            case '/':
                if (stack.size() == 1)
                    fail(QStringLiteral("лишний конец раздела \"%1\"").arg(name));
                // Sections close in reverse order of opening: after #a and #b, a closing tag for a
                // is already an error.
                if (stack.back().name != name)
                    fail(QStringLiteral("раздел \"%1\" закрыт как \"%2\"").arg(stack.back().name, name));
                stack.pop_back();
                break;
            case '=': {
                // {{=<% %>=}}: new delimiters until the next change.
                QString d = tag;
                // Both equals signs are still there: from "=[ ]=" the middle part "[ ]" is split
                // at the blank into the new delimiters. The length test turns away "=" and "==",
                // which have nothing in between.
                if (!d.endsWith(QLatin1Char('=')) || d.size() < 3)
                    fail(QStringLiteral("неверная смена разделителей \"%1\"").arg(tag));
                const QStringList parts = d.mid(1, d.size() - 2).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (parts.size() != 2)
                    fail(QStringLiteral("неверная смена разделителей \"%1\"").arg(tag));
                open = parts[0];
                close = parts[1];
                break;
            }
            default:
                stack.back().nodes->push_back(node(ReportTemplate::Node::Var, tag));
            }
        }
        if (stack.size() > 1)
            fail(QStringLiteral("не закрыт раздел \"%1\"").arg(stack.back().name));
        return root;
    }

    [[noreturn]] void fail(const QString& what) const {
        throw ReportError(QStringLiteral("Ошибка в шаблоне отчета \"%1\": %2").arg(m_report, what));
    }

private:
    static ReportTemplate::Node node(ReportTemplate::Node::Kind kind, const QString& name) {
        ReportTemplate::Node n;
        n.kind = kind;
        // A lone dot stands for the current value and would split into two empty names; "a.b"
        // becomes a and b.
        n.path = name == QLatin1String(".") ? QStringList{name} : name.split(QLatin1Char('.'));
        return n;
    }

    QString m_report;
};

} // namespace

// Linking waits until everything is parsed, because a partial may name one that comes later. The
// nodes then hold plain pointers to the entries of m_partials, so those must stay where they are.
ReportTemplate::ReportTemplate(const QString& body, const QHash<QString, QString>& partials,
                               const QString& reportName) {
    Parser parser(reportName);
    m_nodes = parser.parse(body);
    for (auto it = partials.begin(); it != partials.end(); ++it)
        m_partials.emplace(it.key(), parser.parse(it.value()));
    // Partials are found by name now; one that includes itself, however
    // deep, would never end.
    std::map<const Nodes*, QString> names;
    for (const auto& [name, nodes] : m_partials)
        names.emplace(&nodes, name);
    const std::function<void(Nodes&)> link = [&](Nodes& nodes) {
        for (Node& n : nodes) {
            if (n.kind == Node::Partial) {
                const auto it = m_partials.find(n.text);
                // An unknown partial is no error: the pointer stays null and the cursor prints
                // nothing for it.
                n.partial = it == m_partials.end() ? nullptr : &it->second;
            }
            link(n.children);
        }
    };
    link(m_nodes);
    for (auto& [name, nodes] : m_partials)
        link(nodes);
    // Partials open between the body and the node being checked. Each is taken out on the way
    // back, so using one twice side by side is allowed and only nesting it in itself fails.
    std::set<const Nodes*> path;
    const std::function<void(const Nodes&)> check = [&](const Nodes& nodes) {
        for (const Node& n : nodes) {
            if (n.partial) {
                if (path.count(n.partial))
                    parser.fail(QStringLiteral("частичный шаблон \"%1\" включает сам себя").arg(n.text));
                path.insert(n.partial);
                check(*n.partial);
                path.erase(n.partial);
            }
            check(n.children);
        }
    };
    // Starts from the body, so a partial that the body does not reach is not checked.
    check(m_nodes);
}

// ---------------------------------------------------------------- cursor

bool TemplateCursor::Value::truthy() const {
    switch (kind) {
    case None:
        return false;
    case Str:
        // Only emptiness counts for text: "0" is true here, though field() takes it as false for a
        // flag.
        return !str.isEmpty();
    case Bool:
        return flag;
    case List:
        return count > 0;
    case SumsObj:
    case Flags:
        return true;
    }
    return false;
}

TemplateCursor::TemplateCursor(std::shared_ptr<const ReportTemplate> tmpl, std::shared_ptr<const ReportModel> model)
    : m_tmpl(std::move(tmpl)), m_model(std::move(model)) {
    // This bottom frame answers for totals, connections without a master and parameters. It lies
    // below every frameBase, so it is not cut away and there is always a frame to look at.
    m_frames.push_back(Frame{});
    enter(m_tmpl->nodes());
}

TemplateCursor::TemplateCursor(std::shared_ptr<const ReportTemplate> tmpl, std::shared_ptr<const ReportModel> model,
                               int conn, int row)
    : m_tmpl(std::move(tmpl)), m_model(std::move(model)) {
    m_frames.push_back(Frame{});
    // Starts inside one row, as if a section over its connection were open. Names the row does not
    // know still go on to the bottom frame, and _n is the row's place in the whole connection,
    // from 1.
    Frame f;
    f.kind = Frame::Row;
    f.conn = conn;
    f.row = row;
    f.n = row + 1;
    m_frames.push_back(f);
    enter(m_tmpl->nodes());
}

void TemplateCursor::enter(const ReportTemplate::Nodes& nodes) {
    Activation a;
    a.nodes = &nodes;
    // Marks how many frames lie outside this list, so that step() can cut back to them. A
    // section's own frame must therefore be pushed after this call.
    a.frameBase = m_frames.size();
    m_acts.push_back(a);
}

void TemplateCursor::pushRow(Activation& a) {
    Frame f;
    f.kind = Frame::Row;
    f.conn = a.conn;
    // The list of rows turns a place into a row number; null means all rows in order. With rows
    // {4, 7} and index 1 this is row 7, and _n is 2.
    f.row = a.rows ? (*a.rows)[a.index] : a.index;
    f.n = a.index + 1;
    m_frames.push_back(f);
}

TemplateCursor::Value TemplateCursor::inFrame(const Frame& f, const QString& name) const {
    // None sends lookup() on to the next frame outwards. The order of the tests settles clashes of
    // names: within a row, sums go before detail lists, then _n, then columns.
    Value v;
    const ReportModel& m = *m_model;
    const auto sumsOf = [&](const ReportModel::SubtreeSums& sums) -> bool {
        // X_sum, X_count, X_any of a connection X in `sums`.
        for (const char* suffix : {"_sum", "_count", "_any"}) {
            const QLatin1String s(suffix);
            if (!name.endsWith(s))
                continue;
            const int x = m.connectionIndex(name.left(name.size() - s.size()));
            // Only connections beneath the frame are present in its sums. Inside the rows of a
            // detail D, D_sum is thus found one frame further out, as the sum under the current
            // master row.
            if (x < 0 || x >= int(sums.size()) || !sums[x].present)
                return false;
            if (s == QLatin1String("_sum")) {
                v.kind = Value::SumsObj;
                v.conn = x;
                v.sums = &sums[x];
            } else if (s == QLatin1String("_count")) {
                v.kind = Value::Str;
                v.str = QString::number(sums[x].count);
            } else {
                v.kind = Value::Bool;
                v.flag = sums[x].count > 0;
            }
            return true;
        }
        return false;
    };
    switch (f.kind) {
    case Frame::Root: {
        if (name == QLatin1String("if")) {
            v.kind = Value::Flags;
            return v;
        }
        if (sumsOf(m.totals()))
            return v;
        const int c = m.connectionIndex(name);
        // A detail is no list here, as it takes a master row to pick its rows; it is found in that
        // row's frame.
        if (c >= 0 && m.connections()[c].master < 0) {
            v.kind = Value::List;
            v.conn = c;
            v.count = int(m.connections()[c].rows.size());
            return v;
        }
        const auto it = m.params().constFind(name);
        if (it != m.params().constEnd()) {
            v.kind = Value::Str;
            v.str = *it;
        }
        return v;
    }
    case Frame::Row: {
        const ReportModel::Connection& c = m.connections()[f.conn];
        if (!c.rowSums.empty() && sumsOf(c.rowSums[f.row]))
            return v;
        for (int d : c.children)
            if (m.connections()[d].name == name) {
                v.kind = Value::List;
                v.conn = d;
                v.rows = &m.connections()[d].byMaster[f.row];
                v.count = int(v.rows->size());
                return v;
            }
        if (name == QLatin1String("_n")) {
            v.kind = Value::Str;
            v.str = QString::number(f.n);
            return v;
        }
        // An existing column gives a text even when it is empty, so an empty value hides the same
        // name further out.
        const auto it = c.columnIndex.constFind(name);
        if (it != c.columnIndex.constEnd()) {
            v.kind = Value::Str;
            v.str = m.cellText(f.conn, f.row, *it);
        }
        return v;
    }
    case Frame::SumsObj: {
        Value obj;
        obj.kind = Value::SumsObj;
        obj.conn = f.conn;
        obj.sums = f.sums;
        return field(obj, name);
    }
    case Frame::Flags: {
        Value obj;
        obj.kind = Value::Flags;
        return field(obj, name);
    }
    case Frame::Str:
        // A text frame answers only to the lone dot, which lookup() handles itself; other names go
        // on outwards.
        return v;
    }
    return v;
}

TemplateCursor::Value TemplateCursor::field(const Value& v, const QString& name) const {
    Value out;
    if (v.kind == Value::Flags) {
        // An unknown parameter reads as empty and gives false, not None, so within a section over
        // flags a name is not looked for further out.
        const QString p = m_model->params().value(name);
        out.kind = Value::Bool;
        out.flag = !p.isEmpty() && p != QLatin1String("0");
    } else if (v.kind == Value::SumsObj) {
        const ReportModel::Connection& c = m_model->connections()[v.conn];
        // An unknown column gives -1, which no entry equals, and a column without numbers is not
        // in the list. Both end as None.
        const int col = c.columnIndex.value(name, -1);
        for (size_t k = 0; k < c.numericCols.size(); ++k)
            if (c.numericCols[k] == col) {
                out.kind = Value::Str;
                out.str = m_model->sumText(v.conn, *v.sums, int(k));
            }
    }
    return out;
}

TemplateCursor::Value TemplateCursor::lookup(const QStringList& path) const {
    if (path.size() == 1 && path[0] == QLatin1String(".")) {
        Value v;
        if (m_frames.back().kind == Frame::Str) {
            v.kind = Value::Str;
            v.str = m_frames.back().str;
        }
        return v;
    }
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
        Value v = inFrame(*f, path[0]);
        // Every further name is a field of the value before it. A path that breaks off here is
        // tried again from its first name in the next frame outwards.
        for (qsizetype i = 1; i < path.size() && v.kind != Value::None; ++i)
            v = field(v, path[i]);
        if (v.kind != Value::None)
            return v;
    }
    return {};
}

void TemplateCursor::step(QString& out) {
    Activation& a = m_acts.back();
    // At the end of a list the frames of this round go first. A section over rows then gets a
    // frame for its next row and starts over; anything else returns to the list that entered it.
    if (a.pos >= a.nodes->size()) {
        m_frames.resize(a.frameBase);
        if (a.conn >= 0 && ++a.index < a.count) {
            pushRow(a);
            a.pos = 0;
            return;
        }
        m_acts.pop_back();
        return;
    }
    // The position moves on before a child list is entered, so this list later resumes after the
    // node. The reference a is not to be used once enter() has added to m_acts.
    const ReportTemplate::Node& n = (*a.nodes)[a.pos++];
    switch (n.kind) {
    case ReportTemplate::Node::Text:
        out += n.text;
        return;
    case ReportTemplate::Node::Var:
    case ReportTemplate::Node::RawVar: {
        const Value v = lookup(n.path);
        // Only text is printed; a list, sums or flags named as a variable give nothing.
        if (v.kind == Value::Str)
            out += n.kind == ReportTemplate::Node::Var ? escapeReportHtml(v.str) : v.str;
        return;
    }
    case ReportTemplate::Node::Inverted:
        if (!lookup(n.path).truthy())
            enter(n.children);
        return;
    case ReportTemplate::Node::Partial:
        if (n.partial)
            enter(*n.partial);
        return;
    case ReportTemplate::Node::Section:
        break;
    }
    const Value v = lookup(n.path);
    if (!v.truthy())
        return;
    // The activation comes before the frame: this way frameBase leaves the frame out, and the end
    // of the section removes it.
    enter(n.children);
    Activation& s = m_acts.back();
    Frame f;
    switch (v.kind) {
    case Value::List:
        // An empty list was turned away as not truthy, so there is a first row to push.
        s.conn = v.conn;
        s.rows = v.rows;
        s.count = v.count;
        pushRow(s);
        return;
    case Value::Str:
        f.kind = Frame::Str;
        f.str = v.str;
        break;
    case Value::SumsObj:
        f.kind = Frame::SumsObj;
        f.conn = v.conn;
        f.sums = v.sums;
        break;
    case Value::Flags:
        f.kind = Frame::Flags;
        break;
    default:
        return; // true: the part shows once, in the same context
    }
    m_frames.push_back(f);
}

bool TemplateCursor::read(QString& out, int minChars) {
    if (m_acts.empty())
        return false;
    // The size is tested between steps, so one long text can overshoot it. The call that reaches
    // the end still returns true, perhaps with nothing added, and only the next returns false.
    // With minChars of 0 nothing moves on, so a loop needs a positive number.
    const qsizetype target = out.size() + minChars;
    while (!m_acts.empty() && out.size() < target)
        step(out);
    return true;
}

QString TemplateCursor::readAll() {
    QString out;
    while (read(out, 1 << 16)) {
    }
    return out;
}

} // namespace lv::ui
