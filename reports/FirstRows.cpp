/*
 * Fills the first page of a report by walking the keys of its order instead of reading the whole
 * report. A walk remembers where it stopped, so each call goes on from the one before and a walk
 * object serves a single pass. The reading loop asks it for growing steps of keys, counts the rows
 * each step yields and joins the keys into one chunk, for which the rows are then bound together.
 */
#include "reports/FirstRows.h"

#include "core/db/Query.h"

#include <QStringList>

namespace lv::reports {

QString KeyChunk::idList() const {
    QStringList out;
    out.reserve(ids.size());
    for (int id : ids)
        out << num(id);
    return out.join(QLatin1Char(','));
}

// Both spans must be given in walk order: the first day stays as it was and only the last one
// moves, so days 1 to 4 and then 5 to 12 become 1 to 12.
void KeyChunk::append(const KeyChunk& next) {
    ids += next.ids;
    if (next.first.isValid()) {
        if (!first.isValid())
            first = next.first;
        last = next.last;
    }
}

NameOrderWalk::NameOrderWalk(const QString& table, const QString& condition)
    : m_table(table), m_condition(condition) {}

QString NameOrderWalk::order(const QString& table) {
    return db::ci(table + QStringLiteral(".name")) + QStringLiteral(", ") + table + QStringLiteral(".ID");
}

// Steps on by key, not by offset. After name "b" with ID 7 the next statement starts at "b" again
// but leaves out its IDs up to 7, so records sharing a name across two steps are neither lost nor
// read twice.
bool NameOrderWalk::next(int count, KeyChunk& keys) {
    const QString name = m_table + QStringLiteral(".name");
    QString sql = QStringLiteral("SELECT %1.ID, %2 FROM %1 WHERE (1=1)").arg(m_table, name) + m_condition;
    // On from the last key read, along the same index.
    if (m_started)
        sql += QStringLiteral(" AND %1>=%2 AND NOT (%1=%2 AND %3.ID<=:pID)")
                   .arg(db::ci(name), db::ci(QStringLiteral(":pName")), m_table);
    db::Query q(sql + QStringLiteral(" ORDER BY ") + order(m_table) + QStringLiteral(" LIMIT ") + num(count));
    if (m_started)
        q.exec({{":pName", m_lastName}, {":pID", m_lastId}});
    else
        q.exec();
    m_started = true;
    while (q.next()) {
        // A record without a name has no place to walk on from.
        if (q.value(1).isNull())
            return false;
        m_lastId = q.value(0).toInt();
        m_lastName = q.value(1);
        keys.ids << m_lastId;
    }
    return true;
}

bool DayWalk::next(int count, KeyChunk& keys) {
    if (!m_next.isValid() || m_next > m_last)
        return true;
    keys.first = m_next;
    // The span includes both ends, hence the minus one: 4 days from the 1st end on the 4th, and
    // the next step starts on the 5th.
    keys.last = qMin(m_next.addDays(count - 1), m_last);
    m_next = keys.last.addDays(1);
    return true;
}

namespace {

int keyCount(const KeyChunk& keys) {
    return keys.first.isValid() ? int(keys.first.daysTo(keys.last)) + 1 : int(keys.ids.size());
}

} // namespace

bool KeyWalk::ended(const KeyChunk& keys, int count) const {
    return keyCount(keys) < count;
}

QString registerRowsOfDays(const QString& reg, const QList<std::pair<int, QString>>& docs) {
    QStringList parts;
    for (const auto& [kind, table] : docs)
        parts << QStringLiteral("SELECT R.* FROM %1 R WHERE R.kod_vid_doc=%2 AND R.id_doc IN (SELECT D.ID FROM %3 D "
                                "WHERE D.dt_doc>=:pDays_Beg AND D.dt_doc<:pDays_End)")
                     .arg(reg, num(kind), table);
    return QLatin1Char('(') + parts.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
}

FirstRows readFirstRows(KeyWalk& walk, const RowsOfKeys& rowsOf, const BindKeys& bind) {
    KeyChunk read;
    int rows = 0;
    bool ended = false;
    for (int step = 4; rows < kFirstPageRows; step = qMin(step * 2, 512)) {
        KeyChunk next;
        if (!walk.next(step, next))
            return {};
        if (!next.isEmpty()) {
            const std::unique_ptr<db::Query> q = rowsOf(next, 0);
            while (q->next())
                ++rows;
            read.append(next);
        }
        if (walk.ended(next, step)) {
            ended = true;
            break;
        }
    }
    // The loop leaves with no rows only when the keys have ended, so zero here means an empty
    // report, not an unfinished search.
    if (rows == 0)
        return {FirstRows::Empty, 0};
    bind(read, ended ? 0 : kFirstPageRows);
    return {ended ? FirstRows::Whole : FirstRows::Part, rows};
}

} // namespace lv::reports
