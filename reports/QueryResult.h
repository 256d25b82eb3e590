#pragma once

#include "core/db/Query.h"
#include "core/db/StatementGuard.h"
#include "reports/QueryExport.h"

#include <QAbstractTableModel>
#include <QDateTime>

#include <memory>
#include <vector>

namespace lv::reports {

// A date-time value held in the stored form ("yyyy-MM-ddTHH:mm:ss.zzz");
// invalid for any other value.
QDateTime storedDateTime(const QVariant& v);

// A value as the result grid and the text exports show it: numbers with the
// decimal comma, stored date-times in the short date form (with the time
// when it is not midnight), everything else as it is.
QString resultCellText(const QVariant& v);

// What a free query's result holds at most in the window: the rows beyond
// are not read (the export writes them all, a row at a time).
inline constexpr int kMaxResultRows = 100000;
inline constexpr qint64 kMaxResultBytes = 64LL * 1024 * 1024;

// Reads a statement's rows one at a time, from its engine as they come
// (a result of any size in bounded memory), for the grid and the exports.
// A row is converted only when it fits: one whose values alone would take
// more than `maxRowBytes` in memory is refused before it is, and a program
// short of memory says so instead of ending.
class StatementRows {
public:
    // Runs the statement on the connection with its bound values; throws
    // db::DbError. The user may stop a long wait for it.
    StatementRows(db::Connection& c, const QString& sql, const db::ParamList& binds,
                  qint64 maxRowBytes = kMaxResultBytes);
    ~StatementRows();
    StatementRows(const StatementRows&) = delete;
    StatementRows& operator=(const StatementRows&) = delete;

    const QStringList& fields() const { return m_fields; }
    // The next row's values; false after the last. Throws db::DbError.
    bool next(std::vector<QVariant>& row);
    // The same in two steps: moves onto the next row (false after the last),
    // then tells what its values will take in memory once converted, before
    // take() converts them.
    bool advance();
    qint64 rowSize() const;
    void take(std::vector<QVariant>& row);

private:
    std::unique_ptr<db::Query> m_query; // open while rows remain
    QStringList m_fields;
    qint64 m_maxRowBytes;
    qint64 m_rowNumber = 0;
};

// The rows of a statement typed by the user, run on a guarded connection of
// their own opened on the calling thread (an export's): `where` is the
// program's database, `rules` the user's.
std::unique_ptr<ExportRowSource> openGuardedRows(const db::Location& where, db::OpenMode mode,
                                                 const db::StatementRules& rules, const QString& sql,
                                                 const db::ParamList& binds);

// The rows of a free query, read when it runs: the whole result up to
// kMaxResultRows rows or kMaxResultBytes of values, so that the statement
// ends at once and nothing of it stays open on the connection while its
// user looks at the rows.
class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~QueryResultModel() override;

    // Runs a statement on the connection with its bound values and reads its
    // rows. Throws db::DbError; the model is then empty.
    void run(db::Connection& c, const QString& sql, const db::ParamList& binds);
    // What the model holds at most (kMaxResultRows, kMaxResultBytes unless
    // set; tests set less).
    void setLimits(int maxRows, qint64 maxBytes) {
        m_maxRows = maxRows;
        m_maxBytes = maxBytes;
    }
    void clear();
    // True when the result had more rows than the model holds.
    bool cut() const { return m_cut; }

    const QStringList& fields() const { return m_fields; }
    const std::vector<std::vector<QVariant>>& rowValues() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_cut = false;
    int m_maxRows = kMaxResultRows;
    qint64 m_maxBytes = kMaxResultBytes;
};

} // namespace lv::reports
