#pragma once

#include "core/db/Query.h"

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

// The rows of a free query, read from its statement as the grid scrolls to
// them, so that a query over a large register shows its first rows at once.
// The statement is let go as soon as its last row has been read.
class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~QueryResultModel() override;

    // Runs a statement on the connection with its bound values and reads its
    // first rows. Throws db::DbError; the model is then empty.
    void run(db::Connection& c, const QString& sql, const db::ParamList& binds);
    void clear();

    // Reads the rest of the rows; `progress` is told the count read so far.
    void fetchAll(const std::function<void(int rows)>& progress = {});

    const QStringList& fields() const { return m_fields; }
    const std::vector<std::vector<QVariant>>& rowValues() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Reads up to `count` rows into `out`; false when the statement is done.
    bool readRows(int count, std::vector<std::vector<QVariant>>& out);
    // Reads up to `count` more rows into the model; returns how many.
    int appendRows(int count);

    std::unique_ptr<db::Query> m_query; // open while rows remain
    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_rows;
};

} // namespace lv::reports
