#pragma once

#include "core/db/Query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <vector>

namespace lv::ui {

// Rows of one query, read whole when it runs (a list window shows a few
// thousand rows at most, and a materialised list never holds a statement open
// across user actions).
class QueryRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;   // name in the result
        QString caption; // header text; the field name when empty
        int width = 0;   // in characters; 0: as wide as needed
        QString format;  // number format ("#,##0.00"), time format ("hh:mm:ss") or empty
        bool hidden = false;
        bool zeroAsEmpty = false;
        Qt::Alignment align = {};
        // A column drawn as a picture of its value instead of its text.
        std::function<QIcon(const QVariant& value)> icon = {};
        QColor background = {}; // invalid: the grid's own
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Runs the statement and takes its rows. Columns not declared with
    // setColumns() are shown as they come.
    void setQuery(const QString& sql, const db::ParamList& params = {}, db::Connection& c = db::current());
    void clear();

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The value of a field in a row (by field name, whether shown or not).
    QVariant value(int row, const QString& field) const;
    int fieldIndex(const QString& field) const;
    // The first row whose field equals the value, -1 when none.
    int findRow(const QString& field, const QVariant& v) const;
    const QStringList& fields() const { return m_fields; }

    // How a text is looked for in a field: the whole value, its start, or
    // anywhere in it; always ignoring case, in every alphabet.
    enum class Match { Exact, Prefix, Contains };
    // The first row whose field matches the text, -1 when none.
    int findText(const QString& field, const QString& text, Match how) const;
    // Shows only the rows whose field contains the text (ignoring case); an
    // empty text shows every row. Kept across setQuery().
    void setFilter(const QString& field, const QString& text);
    bool isFiltered() const { return !m_filterText.isEmpty(); }

    // Text of a value as the grid shows it in a column.
    static QString displayText(const QVariant& v, const Column& c);
    // What a grid's model answers for a value in a column, by role; the
    // caption of a column. Shared by every model the grids show.
    static QVariant cellData(const QVariant& v, const Column& c, int role);
    static QString caption(const Column& c) { return c.caption.isEmpty() ? c.field : c.caption; }

private:
    int fieldOfColumn(int column) const;
    void applyFilter();

    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_allRows; // as the query returned them
    std::vector<std::vector<QVariant>> m_rows;    // those shown
    std::vector<Column> m_columns;
    QString m_filterField;
    QString m_filterText;
};

// The list grid every window uses: captions, widths, formats, hidden columns,
// the current row kept by its key across a refresh, column visibility as a
// bit set, and a simple search.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    QueryRowsModel* rows() const { return m_model; }
    void setColumns(std::vector<QueryRowsModel::Column> columns);
    // Runs the query and keeps the current row on the same key (field
    // `keyField`, "ID" by default) when it is still there.
    void open(const QString& sql, const db::ParamList& params = {}, db::Connection& c = db::current());
    void refresh();
    void setKeyField(const QString& f) { m_keyField = f; }

    int currentRowIndex() const;
    QVariant currentValue(const QString& field) const;
    int currentId() const { return currentValue(m_keyField).toInt(); }
    bool locateId(const QVariant& key);
    bool isEmpty() const { return m_model->rowCount() == 0; }

    // Visibility of the declared columns as bits, first column = bit 0.
    quint32 columnFlags() const;
    void setColumnFlags(quint32 flags);
    // Asks which columns to show (a checklist dialog).
    bool chooseColumns();

    // Moves to the next row (from the current one) whose shown text in any
    // visible column contains the text, ignoring case. Returns false when none.
    bool findNext(const QString& text);
    // Moves to the first row whose field equals the text, else the first it
    // starts, else the first that contains it (ignoring case). False when none.
    bool findInField(const QString& field, const QString& text);
    // Shows only the rows whose field contains the text; empty shows all.
    void setFilter(const QString& field, const QString& text);

    // The look every list grid shares (whole rows selected, read-only,
    // alternating rows, no row numbers), and the declared columns' widths and
    // hidden flags applied to a view: for views over models of their own.
    static void setUpListView(QTableView* view);
    static void applyColumns(QTableView* view, const std::vector<QueryRowsModel::Column>& columns);

signals:
    void rowActivated(int row);

private:
    void applyColumns();

    QueryRowsModel* m_model;
    QString m_sql;
    db::ParamList m_params;
    db::Connection* m_conn = nullptr;
    QString m_keyField = QStringLiteral("ID");
};

} // namespace lv::ui
