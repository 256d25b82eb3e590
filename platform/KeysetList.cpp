#include "platform/KeysetList.h"

namespace lv::ui {

// A part's rows come in two runs: those whose ordered field is NULL (first,
// by key), then the others by the field and the key. Each run is read along
// its own index range, so a read never needs an OR across the two.
struct KeysetList::Section {
    int part;
    bool nullOrder;
};

KeysetList::KeysetList(std::vector<ListPart> parts, QString orderField, QString keyField, db::Connection& c)
    : m_parts(std::move(parts)), m_orderField(std::move(orderField)), m_keyField(std::move(keyField)), m_conn(&c) {
    if (!m_parts.empty())
        for (const auto& f : m_parts.front().fields)
            m_fields << f.first;
    m_orderIndex = fieldIndex(m_orderField);
    m_keyIndex = fieldIndex(m_keyField);
}

int indexOfField(const QStringList& fields, const QString& field) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void KeysetList::setFilter(const QString& field, const QString& text) {
    m_filterField = fieldIndex(field) >= 0 ? field : QString();
    m_filterText = m_filterField.isEmpty() ? QString() : text;
}

QString KeysetList::expr(int part, const QString& field) const {
    for (const auto& f : m_parts[part].fields)
        if (f.first.compare(field, Qt::CaseInsensitive) == 0)
            return f.second;
    return QStringLiteral("NULL");
}

QString KeysetList::selectSql(int part) const {
    QStringList cols;
    for (const auto& f : m_parts[part].fields)
        cols << (f.second == f.first ? f.first : f.second + QStringLiteral(" AS ") + f.first);
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_parts[part].table;
}

void KeysetList::bindBase(db::Query& q, int part) const {
    q.bind(m_parts[part].params);
    if (!m_filterText.isEmpty())
        q.bind(QStringLiteral(":pListFilter"), db::likePattern(m_filterText, db::LikeMatch::Contains));
}

int KeysetList::sectionOf(const Row& r) const {
    const int part = r.back().toInt();
    return 2 * part + (r[m_orderIndex].isNull() ? 0 : 1);
}

namespace {
// A field's value as text in SQL, as the grid compares it.
QString asText(const QString& e) {
    return QStringLiteral("CAST(") + e + QStringLiteral(" AS TEXT)");
}
} // namespace

// Reads up to `n` rows of one run from `from` (or its start), with an extra
// condition when one is set (a search).
std::vector<KeysetList::Row> KeysetList::read(const Section& s, const Row* from, Dir dir, bool inclusive, int n,
                                              const QString& extra, const db::ParamList& extraParams, bool sortFound) {
    const QString order = expr(s.part, m_orderField);
    const QString key = expr(s.part, m_keyField);
    const bool fwd = dir == Dir::Forward;
    QStringList cond;
    if (!m_parts[s.part].where.isEmpty())
        cond << QLatin1Char('(') + m_parts[s.part].where + QLatin1Char(')');
    if (!m_filterText.isEmpty())
        cond << db::likeSql(asText(expr(s.part, m_filterField)), QStringLiteral(":pListFilter"), *m_conn);
    if (!extra.isEmpty())
        cond << extra;
    const QString strict = fwd ? QStringLiteral(">") : QStringLiteral("<");
    const QString keyCmp = inclusive ? strict + QLatin1Char('=') : strict;
    QString orderBy;
    if (s.nullOrder) {
        cond << db::isNullInOrderSql(order, *m_conn);
        if (from)
            cond << key + QLatin1Char(' ') + keyCmp + QStringLiteral(" :pListKey");
        orderBy = key;
    } else {
        cond << order + QStringLiteral(" IS NOT NULL");
        if (from)
            cond << db::ci(order, *m_conn) + QLatin1Char(' ') + strict + QStringLiteral("= ") +
                        db::ci(QStringLiteral(":pListName1"), *m_conn) + QStringLiteral(" AND (") +
                        db::ci(order, *m_conn) + QLatin1Char(' ') + strict + QLatin1Char(' ') +
                        db::ci(QStringLiteral(":pListName2"), *m_conn) + QStringLiteral(" OR ") + key +
                        QLatin1Char(' ') + keyCmp + QStringLiteral(" :pListKey)");
        orderBy = db::ci(order, *m_conn) + (fwd ? QString() : QStringLiteral(" DESC")) + QStringLiteral(", ") + key;
    }
    if (!fwd)
        orderBy += QStringLiteral(" DESC");
    // The few rows an index of the search's own column finds are sorted,
    // instead of the list being read in its order until one of them comes.
    if (sortFound)
        orderBy = db::sortFoundRowsSql(orderBy, *m_conn);
    db::Query q(*m_conn);
    q.prepare(selectSql(s.part) + QStringLiteral(" WHERE ") + cond.join(QStringLiteral(" AND ")) +
              QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ") + QString::number(n));
    bindBase(q, s.part);
    q.bind(extraParams);
    if (from) {
        q.bind(QStringLiteral(":pListKey"), (*from)[m_keyIndex]);
        if (!s.nullOrder) {
            q.bind(QStringLiteral(":pListName1"), (*from)[m_orderIndex]);
            q.bind(QStringLiteral(":pListName2"), (*from)[m_orderIndex]);
        }
    }
    q.exec();
    std::vector<Row> out;
    const int nf = static_cast<int>(m_fields.size());
    while (q.next()) {
        Row r;
        r.reserve(nf + 1);
        for (int i = 0; i < nf; ++i)
            r.push_back(q.value(i));
        r.push_back(s.part);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<KeysetList::Row> KeysetList::after(const Row* row, int n, bool inclusive) {
    std::vector<Row> out;
    const int sections = 2 * static_cast<int>(m_parts.size());
    const int first = row ? sectionOf(*row) : 0;
    for (int s = first; s < sections && static_cast<int>(out.size()) < n; ++s) {
        std::vector<Row> more = read({s / 2, s % 2 == 0}, s == first ? row : nullptr, Dir::Forward, inclusive,
                                     n - static_cast<int>(out.size()));
        std::move(more.begin(), more.end(), std::back_inserter(out));
    }
    return out;
}

std::vector<KeysetList::Row> KeysetList::before(const Row* row, int n) {
    std::vector<Row> out;
    const int first = row ? sectionOf(*row) : 2 * static_cast<int>(m_parts.size()) - 1;
    for (int s = first; s >= 0 && static_cast<int>(out.size()) < n; --s) {
        std::vector<Row> more = read({s / 2, s % 2 == 0}, s == first ? row : nullptr, Dir::Backward, false,
                                     n - static_cast<int>(out.size()));
        std::move(more.begin(), more.end(), std::back_inserter(out));
    }
    return out;
}

std::optional<KeysetList::Row> KeysetList::find(const QString& field, const QString& text, TextMatch how) {
    const int f = fieldIndex(field);
    if (text.isEmpty() || f < 0)
        return std::nullopt;
    const int sections = 2 * static_cast<int>(m_parts.size());
    if (f == m_orderIndex && how != TextMatch::Contains) {
        // Names that start with a text stand together in the list's order,
        // from the text itself on: the first name at or after it either
        // matches or no name of that part does. One step into the index.
        const QString folded = text.toCaseFolded();
        for (int part = 0; part < static_cast<int>(m_parts.size()); ++part) {
            const QString cond = db::ci(expr(part, m_orderField), *m_conn) +
                                 (how == TextMatch::Exact ? QStringLiteral(" = ") : QStringLiteral(" >= ")) +
                                 db::ci(QStringLiteral(":pListFind"), *m_conn);
            std::vector<Row> r =
                read({part, false}, nullptr, Dir::Forward, false, 1, cond, {{QStringLiteral(":pListFind"), text}});
            if (!r.empty() && r.front()[f].toString().toCaseFolded().startsWith(folded))
                return std::move(r.front());
        }
        return std::nullopt;
    }
    for (int s = 0; s < sections; ++s) {
        const QString e = asText(expr(s / 2, field));
        QString cond;
        db::ParamList params;
        bool sortFound = false;
        if (how == TextMatch::Exact) {
            cond = db::ci(e, *m_conn) + QStringLiteral(" = ") + db::ci(QStringLiteral(":pListFind"), *m_conn);
            params = {{QStringLiteral(":pListFind"), text}};
            // A number typed into a search by code finds the code through
            // the column's own index, not by reading the list.
            bool isNumber = false;
            const qlonglong number = text.toLongLong(&isNumber);
            if (isNumber) {
                cond = expr(s / 2, field) + QStringLiteral(" = :pListNumber AND ") + cond;
                params.push_back({QStringLiteral(":pListNumber"), number});
                sortFound = true;
            }
        } else {
            cond = db::likeSql(e, QStringLiteral(":pListFind"), *m_conn);
            params = {
                {QStringLiteral(":pListFind"),
                 db::likePattern(text, how == TextMatch::Prefix ? db::LikeMatch::Prefix : db::LikeMatch::Contains)}};
        }
        std::vector<Row> r = read({s / 2, s % 2 == 0}, nullptr, Dir::Forward, false, 1, cond, params, sortFound);
        if (!r.empty())
            return std::move(r.front());
    }
    return std::nullopt;
}

bool KeysetList::sameRow(const Row& a, const Row& b) const {
    return a.back() == b.back() && a[m_keyIndex] == b[m_keyIndex];
}

std::optional<KeysetList::Row> KeysetList::rowOfKey(const QVariant& key, int part) {
    if (key.isNull() || m_keyIndex < 0)
        return std::nullopt;
    const int sections = 2 * static_cast<int>(m_parts.size());
    for (int s = 0; s < sections; ++s) {
        if (part >= 0 && s / 2 != part)
            continue;
        std::vector<Row> r =
            read({s / 2, s % 2 == 0}, nullptr, Dir::Forward, false, 1,
                 expr(s / 2, m_keyField) + QStringLiteral(" = :pListFind"), {{QStringLiteral(":pListFind"), key}});
        if (!r.empty())
            return std::move(r.front());
    }
    return std::nullopt;
}

} // namespace lv::ui
