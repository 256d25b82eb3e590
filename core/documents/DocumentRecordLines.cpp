// The lines of a document record: the working copy or the line table, the
// entry of goods, the totals.
#include "core/documents/DocumentRecord.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LineCheck.h"
#include "core/posting/NumberGuard.h"
#include "core/posting/PostChecked.h"
#include "core/services/Rights.h"
#include "core/services/Selection.h"

#include <QScopeGuard>

#include <optional>

namespace lv {

QString DocumentRecord::workWhere() const {
    return QStringLiteral("id_doc=%1").arg(m_id);
}

QString DocumentRecord::linesTable() const {
    if (m_spec.lines == LineStore::WorkingCopy && !isReadOnly() && !m_storedLinesOnly)
        return m_spec.workTable;
    return m_spec.lineTable();
}

int DocumentRecord::lineCount() const {
    if (!m_spec.hasLines())
        return 0;
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_doc=%2").arg(linesTable()).arg(m_id), {}, m_c)
        .toInt();
}

int DocumentRecord::addLine(const db::ColumnValues& values) {
    checkLineValues(values);
    if (m_spec.lines == LineStore::Direct) {
        if (isNew())
            throw db::DbError(db::DbError::Kind::Value, doctext::kSaveFailed);
        db::ColumnValues row = values;
        row.emplace_back(QStringLiteral("id_doc"), m_id);
        int key = 0;
        changeDirectLines([&] { key = static_cast<int>(db::insertRow(m_spec.lineTable(), row, m_c)); });
        return key;
    }
    if (m_spec.lines != LineStore::WorkingCopy)
        throw db::DbError(db::DbError::Kind::Value, QStringLiteral("У документа нет строк!"));
    db::Transaction tr(m_c);
    const int key = writeWorkLine(values);
    tr.commit();
    return key;
}

int DocumentRecord::addFoundLine(const db::ColumnValues& values) {
    checkLineNumbers(values);
    if (m_spec.lines != LineStore::WorkingCopy || m_c.transactionDepth() == 0)
        throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("Строка документа пишется вне транзакции"));
    return writeWorkLine(values);
}

int DocumentRecord::writeWorkLine(const db::ColumnValues& values) {
    // The write lock is held from here: the temporary ID tested now stays
    // this document's until the line is in.
    lineTargetId();
    db::ColumnValues row = values;
    row.emplace_back(QStringLiteral("id_doc"), m_id);
    row.emplace_back(QStringLiteral("Modific"), 1);
    const int key = static_cast<int>(db::insertRow(m_spec.workTable, row, m_c));
    m_changed = true;
    return key;
}

SaveOutcome DocumentRecord::saveWithLines(const std::vector<db::ColumnValues>& lines) {
    if (!isNew() || !m_spec.hasLines())
        throw db::DbError(db::DbError::Kind::Value, doctext::kSaveFailed);
    try {
        // Whether the goods exist is asked of all the lines at once, when
        // they are stored.
        for (size_t i = 0; i < lines.size(); ++i) {
            const db::ColumnValues& line = lines[i];
            checkLineNumbers(line);
            // A text where a number belongs is told as the stored line's
            // check tells it; the server would refuse to store it at all.
            const QString fault = posting::lineValuesFault(
                m_spec.lineTable(), static_cast<int>(i) + 1,
                [&] { return lineItemName(lineItemsOf(m_spec), line, m_c); },
                [&](const QString& column) {
                    for (const auto& [name, v] : line)
                        if (name.compare(column, Qt::CaseInsensitive) == 0)
                            return v;
                    return QVariant();
                },
                m_c);
            if (!fault.isEmpty())
                throw db::DbError(db::DbError::Kind::Value, fault);
        }
    } catch (const db::DbError& e) {
        SaveOutcome o;
        o.status = SaveOutcome::Status::Refused;
        o.message = e.text();
        return o;
    }
    m_linesAtOnce = &lines;
    const auto done = qScopeGuard([this] { m_linesAtOnce = nullptr; });
    return save();
}

// Inside the save's transaction, after the header: the lines given at once,
// each by the same prepared statement, then the check every save makes of
// its lines, now of the stored ones. Returns the first line that cannot be
// kept ("" when all can).
QString DocumentRecord::storeLinesAtOnce(int id) {
    m_storedLinesOnly = true;
    std::optional<db::RowInserter> insert;
    QStringList columns;
    QVariantList values;
    for (const db::ColumnValues& line : *m_linesAtOnce) {
        columns = {QStringLiteral("id_doc")};
        values = {id};
        for (const auto& [column, v] : line) {
            columns << column;
            values << v;
        }
        if (!insert || insert->columns() != columns)
            insert.emplace(m_spec.lineTable(), columns, m_c);
        insert->insert(values);
    }
    return firstLineFault(m_spec.lineTable(), id, lineItemsOf(m_spec), m_c);
}

void DocumentRecord::updateLine(int key, const db::ColumnValues& values) {
    checkLineValues(values);
    if (m_spec.lines == LineStore::Direct) {
        changeDirectLines([&] { db::updateRow(m_spec.lineTable(), key, values, m_c); });
        return;
    }
    db::ColumnValues row = values;
    row.emplace_back(QStringLiteral("Modific"), 1);
    db::updateRow(m_spec.workTable, key, row, m_c);
    m_changed = true;
}

void DocumentRecord::removeLine(int key) {
    checkLineValues({});
    if (m_spec.lines == LineStore::Direct) {
        changeDirectLines([&] {
            db::exec(
                QStringLiteral("DELETE FROM %1 WHERE ID=%2 AND id_doc=%3").arg(m_spec.lineTable()).arg(key).arg(m_id),
                {}, m_c);
        });
        return;
    }
    const QVariant stored = db::scalar(
        QStringLiteral("SELECT ID_Str_tab FROM %1 WHERE ID=%2 AND id_doc=%3").arg(m_spec.workTable).arg(key).arg(m_id),
        {}, m_c);
    if (!stored.isValid())
        return;
    db::exec(QStringLiteral("DELETE FROM %1 WHERE ID=%2").arg(m_spec.workTable).arg(key), {}, m_c);
    if (stored.toInt() > 0)
        m_deleted << stored.toInt();
    m_changed = true;
}

void DocumentRecord::removeAllLines() {
    checkLineValues({});
    if (m_spec.lines == LineStore::Direct) {
        changeDirectLines([&] {
            db::exec(QStringLiteral("DELETE FROM %1 WHERE id_doc=%2").arg(m_spec.lineTable()).arg(m_id), {}, m_c);
        });
        return;
    }
    // Rows under the number of a new document that wrote none belong to
    // another window: they are left alone, and the document moves off them.
    lineTargetId();
    db::Query q(QStringLiteral("SELECT ID_Str_tab FROM %1 WHERE id_doc=%2 AND ID_Str_tab>0 ORDER BY ID")
                    .arg(m_spec.workTable)
                    .arg(m_id),
                m_c);
    q.exec();
    QList<int> stored;
    while (q.next())
        stored << q.value(0).toInt();
    q.finish();
    db::exec(QStringLiteral("DELETE FROM %1 WHERE id_doc=%2").arg(m_spec.workTable).arg(m_id), {}, m_c);
    m_deleted << stored;
    m_changed = true;
}

void DocumentRecord::replaceAllLines(const std::function<void(int targetId)>& fill) {
    if (m_spec.lines != LineStore::WorkingCopy) {
        db::Transaction tr(m_c);
        removeAllLines();
        fill(m_id);
        tr.commit();
        return;
    }
    const QList<int> deleted = m_deleted;
    const int id = m_id;
    const bool ownLines = m_ownLines;
    try {
        db::Transaction tr(m_c);
        removeAllLines();
        fill(m_id);
        tr.commit();
    } catch (...) {
        m_deleted = deleted;
        m_id = id;
        m_ownLines = ownLines;
        throw;
    }
}

QString DocumentRecord::addGoods(int goods) {
    addLine({{QStringLiteral("id_tovar"), goods}, {QStringLiteral("kolvo"), 1.0}});
    return {};
}

QString DocumentRecord::replaceGoods(int key, int goods) {
    if (line(key))
        updateLine(key, {{QStringLiteral("id_tovar"), goods}});
    return {};
}

QString DocumentRecord::editLine(int key, const QString& field, double value) {
    if (line(key))
        updateLine(key, {{field, value}});
    return {};
}

QString DocumentRecord::setQuantity(int key, double kolvo) {
    if (!line(key))
        return {};
    if (kolvo < 0)
        return doctext::kNegativeQuantity;
    updateLine(key, {{QStringLiteral("kolvo"), kolvo}});
    return {};
}

void DocumentRecord::changeDirectLines(const std::function<void()>& write) {
    // Lines in the line table are stored as they change. A posted document
    // no longer matches its register rows then: it is marked changed (its
    // save posts it again) and, in the same unit, not current, so that the
    // journal and the posting of earlier documents see it until it is.
    db::Transaction tr(m_c);
    write();
    directLinesChanged();
    linesTakenOver();
    tr.commit();
}

bool DocumentRecord::unpostForLineChange(QString& message) {
    message.clear();
    if (isReadOnly())
        return false;
    if (isNew() || !m_posted || !m_spec.posting())
        return true;
    if (m_spec.rights && !(*m_spec.rights)[right::Unpost]) {
        message = doctext::kNoUnpostRight;
        return false;
    }
    if (!PostDocumentChecked(m_spec.kind, m_id, false, message, m_date, m_c))
        return false;
    m_posted = false;
    m_needsRepost = true;
    m_changed = true;
    return true;
}

void DocumentRecord::linesTakenOver() {
    if (m_spec.lines == LineStore::WorkingCopy) {
        m_changed = true;
        return;
    }
    if (m_spec.lines != LineStore::Direct || !m_posted || !m_spec.posting())
        return;
    db::exec(QStringLiteral("UPDATE %1 SET fl_actual=0 WHERE ID=%2").arg(m_spec.headerTable()).arg(m_id), {}, m_c);
    m_actual = false;
    m_changed = true;
}

int DocumentRecord::takeSelection(int code, const QStringList& columns, const QStringList& expressions) {
    if (isReadOnly() || !m_spec.hasLines())
        return 0;
    const bool working = m_spec.lines == LineStore::WorkingCopy;
    QStringList cols{QStringLiteral("id_doc")};
    QStringList values{QString::number(lineTargetId())};
    if (working) {
        cols << QStringLiteral("ID_Str_tab") << QStringLiteral("Modific");
        values << QStringLiteral("0") << QStringLiteral("1");
    }
    cols << columns;
    values << expressions;
    db::Transaction tr(m_c);
    const int taken = copySelectionInto(code, linesTable(), cols, values, {}, m_c);
    deleteSelection(code, m_c);
    if (taken > 0)
        linesTakenOver();
    tr.commit();
    return taken;
}

int DocumentRecord::lineTargetId() {
    // Rows under the number before this document wrote any belong to
    // another window: the document moves to a free number.
    if (isNew() && m_spec.lines == LineStore::WorkingCopy && !m_ownLines)
        m_id = freeTempId(m_id);
    m_ownLines = true;
    return m_id;
}

std::optional<QSqlRecord> DocumentRecord::line(int key) const {
    db::Query q(QStringLiteral("SELECT * FROM %1 WHERE ID=%2 AND id_doc=%3").arg(linesTable()).arg(key).arg(m_id), m_c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    QSqlRecord r = q.record();
    q.finish();
    return r;
}

QString DocumentRecord::totalsSql() const {
    const bool skd = m_spec.lineColumns.contains(QStringLiteral("sum_skd"));
    return QStringLiteral("SELECT SUM(summa), SUM(ndsSumma), %1, COUNT(*) FROM %2 WHERE id_doc=:pID")
        .arg(skd ? QStringLiteral("SUM(sum_skd)") : QStringLiteral("0"), linesTable());
}

db::Read DocumentRecord::totalsRead() const {
    if (!m_spec.hasLines() || !m_spec.priced)
        return {};
    // Read after every line a till scans: prepared once per connection and
    // table, the document bound.
    return db::Read(m_c, totalsSql(), {{QStringLiteral(":pID"), m_id}});
}

LineTotals DocumentRecord::totals(db::Read* sent) const {
    LineTotals t;
    if (!m_spec.hasLines() || !m_spec.priced)
        return t;
    if (m_writingTotals)
        return *m_writingTotals;
    db::Read own = totalsRead();
    db::Rows q = db::sentOr(sent, own).take();
    if (q->next()) {
        t.summa = q->value(0).toDouble();
        t.ndsSumma = q->value(1).toDouble();
        t.sumSkd = q->value(2).toDouble();
        t.lines = q->value(3).toInt();
    }
    return t;
}

double DocumentRecord::payable() const {
    const LineTotals t = totals();
    return vatMode() == 1 && vatInSum() != 1 ? t.summa + t.ndsSumma : t.summa;
}

void DocumentRecord::rebuildWorkingCopy() {
    QStringList columns = m_spec.lineColumns;
    QStringList values;
    for (const QString& c : m_spec.lineColumns)
        values << QStringLiteral("L.") + c;
    db::ParamList params;
    workingCopyColumns(columns, values, params);
    // Neither answer is looked at: on a server both go with the next
    // statement that waits.
    dropWorkingCopy();
    params.push_back({QStringLiteral(":pLinesOf"), m_id});
    db::CachedQuery q(QStringLiteral("INSERT INTO %1 (ID_Str_tab, id_doc, %2) SELECT L.ID, L.id_doc, %3 FROM %4 L "
                                     "WHERE L.id_doc=:pLinesOf ORDER BY L.ID")
                          .arg(m_spec.workTable, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                               m_spec.lineTable()),
                      m_c);
    q->bind(params).send();
    workingCopyFilled();
}

void DocumentRecord::dropWorkingCopy() {
    db::cachedSend(QStringLiteral("DELETE FROM %1 WHERE id_doc=:pID").arg(m_spec.workTable), {{":pID", m_id}}, m_c);
}

} // namespace lv
