#pragma once

#include "platform/DataGrid.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <vector>

namespace lv::ui {

// Rows of a list that may hold millions (a journal, the event log), read from
// the database a page at a time as the view scrolls towards its end. The
// source is asked for the rows that follow those it gave before; each page is
// a short query read to its end, so no statement stays open between pages.
class PagedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Column = QueryRowsModel::Column;
    using Row = std::vector<QVariant>;
    // Up to `n` rows (values in the order of the model's fields) following
    // those given before; fewer only when no more follow.
    using Source = std::function<std::vector<Row>(int n)>;

    explicit PagedRowsModel(QStringList fields, QObject* parent = nullptr);

    const QStringList& fields() const { return m_fields; }
    int fieldIndex(const QString& field) const;
    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }

    // Drops the rows and reads the first page of the new source.
    void reset(Source source);
    void clear();
    // Reads on until `rows` rows are there or the source has no more.
    void fetchUntil(int rows);
    bool atEnd() const { return m_atEnd; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int n) { m_pageSize = n > 0 ? n : 1; }

    QVariant value(int row, const QString& field) const;
    // The first row read so far whose fields equal the values; -1 when none.
    int findRow(const QStringList& fields, const QVariantList& values) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void append(int n);

    QStringList m_fields;
    std::vector<int> m_columnField; // field index of every column
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    Source m_source;
    bool m_atEnd = true;
    int m_pageSize = 200;
};

// The list grid over a paged model: the look of every list grid, and a
// re-reading that keeps the current row (on the same key when it is still
// among the rows read as far as before, else at the same row number, or the
// last row when there are fewer).
class PagedGrid : public QTableView {
    Q_OBJECT
public:
    PagedGrid(QStringList fields, QStringList keyFields, QWidget* parent = nullptr);

    PagedRowsModel* rows() const { return m_model; }
    void setColumns(std::vector<PagedRowsModel::Column> columns);

    // Reads from a new source with the first row current.
    void open(PagedRowsModel::Source source);
    // Reads from a new source keeping the current row.
    void reopen(PagedRowsModel::Source source);

    int currentRowIndex() const;
    QVariant currentValue(const QString& field) const;
    bool isEmpty() const { return m_model->rowCount() == 0; }
    void selectRowAt(int row);

private:
    PagedRowsModel* m_model;
    QStringList m_keyFields;
};

} // namespace lv::ui
