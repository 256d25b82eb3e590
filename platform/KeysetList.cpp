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

// Up to `n` rows of one run from `from` (or its start), with an extra
// condition when one is set (a search): the statement, bound.
KeysetList::Step KeysetList::prepare(const Section& s, const Row* from, Dir dir, bool inclusive, int n,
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
    Step step;
    step.part = s.part;
    step.sql = selectSql(s.part) + QStringLiteral(" WHERE ") + cond.join(QStringLiteral(" AND ")) +
               QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ") + QString::number(n);
    step.params = m_parts[s.part].params;
    if (!m_filterText.isEmpty())
        step.params.emplace_back(QStringLiteral(":pListFilter"),
                                 db::likePattern(m_filterText, db::LikeMatch::Contains));
    step.params.insert(step.params.end(), extraParams.begin(), extraParams.end());
    if (from) {
        step.params.emplace_back(QStringLiteral(":pListKey"), (*from)[m_keyIndex]);
        if (!s.nullOrder) {
            step.params.emplace_back(QStringLiteral(":pListName1"), (*from)[m_orderIndex]);
            step.params.emplace_back(QStringLiteral(":pListName2"), (*from)[m_orderIndex]);
        }
    }
    return step;
}

bool KeysetList::send(Step& step) {
    step.ahead = db::Read(*m_conn, step.sql, step.params);
    return step.ahead.send();
}

std::vector<KeysetList::Row> KeysetList::take(Step& step) {
    std::vector<Row> out;
    const int nf = static_cast<int>(m_fields.size());
    const auto collect = [&](db::Statement& q) {
        while (q.next()) {
            Row row;
            row.reserve(nf + 1);
            for (int i = 0; i < nf; ++i)
                row.push_back(q.value(i));
            row.push_back(step.part);
            out.push_back(std::move(row));
        }
    };
    if (!step.ahead.isNull()) {
        db::Rows q = step.ahead.take();
        collect(*q);
        return out;
    }
    // Read once: prepared for this one use.
    db::Statement q(*m_conn, step.sql, false);
    q.bind(step.params);
    q.exec();
    collect(q);
    q.finish();
    return out;
}

std::vector<KeysetList::Row> KeysetList::read(const Section& s, const Row* from, Dir dir, bool inclusive, int n,
                                              const QString& extra, const db::ParamList& extraParams, bool sortFound) {
    Step step = prepare(s, from, dir, inclusive, n, extra, extraParams, sortFound);
    return take(step);
}

std::optional<KeysetList::Row> KeysetList::firstOf(std::vector<Step>& steps) {
    for (Step& step : steps)
        // The file runs each as it is taken: the first that finds ends.
        if (!send(step))
            break;
    for (Step& step : steps) {
        std::vector<Row> rows = take(step);
        if (!rows.empty())
            return std::move(rows.front());
    }
    return std::nullopt;
}

void KeysetList::readOn(int section, std::vector<Row>& out, int n) {
    const int sections = 2 * static_cast<int>(m_parts.size());
    for (int s = section + 1; s < sections && static_cast<int>(out.size()) < n; ++s) {
        std::vector<Row> more =
            read({s / 2, s % 2 == 0}, nullptr, Dir::Forward, false, n - static_cast<int>(out.size()));
        std::move(more.begin(), more.end(), std::back_inserter(out));
    }
}

void KeysetList::readBack(int section, std::vector<Row>& out, int n) {
    for (int s = section - 1; s >= 0 && static_cast<int>(out.size()) < n; --s) {
        std::vector<Row> more =
            read({s / 2, s % 2 == 0}, nullptr, Dir::Backward, false, n - static_cast<int>(out.size()));
        std::move(more.begin(), more.end(), std::back_inserter(out));
    }
}

std::vector<KeysetList::Row> KeysetList::after(const Row* row, int n, bool inclusive) {
    if (!row) {
        std::vector<Row> out;
        readOn(-1, out, n);
        return out;
    }
    const int s = sectionOf(*row);
    std::vector<Row> out = n > 0 ? read({s / 2, s % 2 == 0}, row, Dir::Forward, inclusive, n) : std::vector<Row>{};
    readOn(s, out, n);
    return out;
}

std::vector<KeysetList::Row> KeysetList::before(const Row* row, int n) {
    if (!row) {
        std::vector<Row> out;
        readBack(2 * static_cast<int>(m_parts.size()), out, n);
        return out;
    }
    const int s = sectionOf(*row);
    std::vector<Row> out = n > 0 ? read({s / 2, s % 2 == 0}, row, Dir::Backward, false, n) : std::vector<Row>{};
    readBack(s, out, n);
    return out;
}

namespace {
// A read's length as a statement sent ahead asks it: the next power of two,
// so that the statements a connection keeps prepared stay few whatever
// lengths the views ask for.
int aheadLength(int n) {
    int length = 1;
    while (length < n)
        length *= 2;
    return length;
}
} // namespace

std::pair<std::vector<KeysetList::Row>, std::vector<KeysetList::Row>> KeysetList::around(const Row& row, int nBefore,
                                                                                         int nAfter) {
    const int s = sectionOf(row);
    const int sections = 2 * static_cast<int>(m_parts.size());
    std::vector<Step> back, on; // each way's reads, the row's section first
    bool server = true;
    if (nBefore > 0) {
        back.push_back(prepare({s / 2, s % 2 == 0}, &row, Dir::Backward, false, aheadLength(nBefore)));
        server = send(back.back());
    }
    if (nAfter > 0) {
        on.push_back(prepare({s / 2, s % 2 == 0}, &row, Dir::Forward, true, aheadLength(nAfter)));
        server = send(on.back()) && server;
    }
    // A row near its section's end needs the next sections too: a server
    // gets their reads in the same round trip, each as long as the whole
    // way, the rows beyond what is wanted left unread.
    if (server) {
        for (int t = s - 1; t >= 0 && nBefore > 0; --t) {
            back.push_back(prepare({t / 2, t % 2 == 0}, nullptr, Dir::Backward, false, aheadLength(nBefore)));
            send(back.back());
        }
        for (int t = s + 1; t < sections && nAfter > 0; ++t) {
            on.push_back(prepare({t / 2, t % 2 == 0}, nullptr, Dir::Forward, false, aheadLength(nAfter)));
            send(on.back());
        }
    }
    const auto takeInto = [this](std::vector<Step>& steps, std::vector<Row>& out, int n) {
        for (Step& step : steps) {
            if (static_cast<int>(out.size()) >= n)
                break;
            std::vector<Row> rows = take(step);
            rows.resize(std::min(rows.size(), static_cast<size_t>(n) - out.size()));
            std::move(rows.begin(), rows.end(), std::back_inserter(out));
        }
    };
    std::pair<std::vector<Row>, std::vector<Row>> out;
    takeInto(back, out.first, nBefore);
    takeInto(on, out.second, nAfter);
    // On the file each section beyond is read only when it is needed.
    readBack(s - std::max(0, static_cast<int>(back.size()) - 1), out.first, nBefore);
    readOn(s + std::max(0, static_cast<int>(on.size()) - 1), out.second, nAfter);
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
        std::vector<Step> steps;
        for (int part = 0; part < static_cast<int>(m_parts.size()); ++part) {
            const QString cond = db::ci(expr(part, m_orderField), *m_conn) +
                                 (how == TextMatch::Exact ? QStringLiteral(" = ") : QStringLiteral(" >= ")) +
                                 db::ci(QStringLiteral(":pListFind"), *m_conn);
            steps.push_back(
                prepare({part, false}, nullptr, Dir::Forward, false, 1, cond, {{QStringLiteral(":pListFind"), text}}));
        }
        for (Step& step : steps)
            send(step);
        for (Step& step : steps) {
            std::vector<Row> rows = take(step);
            if (!rows.empty() && rows.front()[f].toString().toCaseFolded().startsWith(folded))
                return std::move(rows.front());
        }
        return std::nullopt;
    }
    // A number typed into a search by code finds the code through the
    // column's own index in every section, not by reading the list: each
    // section's step is cheap, and a server answers them in one round trip.
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    if (how == TextMatch::Exact && isNumber) {
        std::vector<Step> steps;
        for (int s = 0; s < sections; ++s) {
            const QString e = asText(expr(s / 2, field));
            const QString cond = expr(s / 2, field) + QStringLiteral(" = :pListNumber AND ") + db::ci(e, *m_conn) +
                                 QStringLiteral(" = ") + db::ci(QStringLiteral(":pListFind"), *m_conn);
            steps.push_back(prepare({s / 2, s % 2 == 0}, nullptr, Dir::Forward, false, 1, cond,
                                    {{QStringLiteral(":pListFind"), text}, {QStringLiteral(":pListNumber"), number}},
                                    true));
        }
        return firstOf(steps);
    }
    for (int s = 0; s < sections; ++s) {
        const QString e = asText(expr(s / 2, field));
        QString cond;
        db::ParamList params;
        if (how == TextMatch::Exact) {
            cond = db::ci(e, *m_conn) + QStringLiteral(" = ") + db::ci(QStringLiteral(":pListFind"), *m_conn);
            params = {{QStringLiteral(":pListFind"), text}};
        } else {
            cond = db::likeSql(e, QStringLiteral(":pListFind"), *m_conn);
            params = {
                {QStringLiteral(":pListFind"),
                 db::likePattern(text, how == TextMatch::Prefix ? db::LikeMatch::Prefix : db::LikeMatch::Contains)}};
        }
        // Each of these may read a whole section: the next is asked only
        // when this one found nothing.
        std::vector<Row> r = read({s / 2, s % 2 == 0}, nullptr, Dir::Forward, false, 1, cond, params);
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
