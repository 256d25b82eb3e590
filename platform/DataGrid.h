#pragma once

#include "core/db/Query.h"
#include "core/db/Read.h"
#include "platform/KeysetList.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace lv::ui {

// Rows of one query, read whole when it runs (a list window shows a few
// thousand rows at most, and a materialised list never holds a statement open
// across user actions); or the rows of a list of any size, read a page at a
// time around those shown (setList): a stretch of the list that grows at
// either end as the view scrolls, and that a search or a refresh reads anew
// around the row it goes to.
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
    // setColumns() are shown as they come. Rows of the same fields as those
    // shown replace them row by row (true: the model was reset instead).
    // `sent`: the same read sent ahead by the caller, its rows taken from it
    // where the connection keeps the statement (setPreparedByConnection).
    bool setQuery(const QString& sql, const db::ParamList& params = {}, db::Connection& c = db::current(),
                  db::Read* sent = nullptr);
    // Runs a statement that gives the rows following those shown (the
    // statement shown, limited to the rows after the last one) and appends
    // them. The connection keeps it prepared: its text is fixed, its values
    // bound. False, nothing changed, when they cannot be appended: other
    // fields, rows filtered, or a list read a page at a time.
    bool appendQuery(const QString& sql, const db::ParamList& params = {}, db::Connection& c = db::current());
    // The statements are kept prepared by the connection for its life, so
    // that a server plans each once instead of at every read: for a grid
    // that reads the same few texts again and again, their values bound (a
    // till's sales and lines), never for texts that change with an ID
    // written into them.
    void setPreparedByConnection(bool on) { m_query.byConnection = on; }
    void clear();

    // ---- a list read a page at a time ----
    using Row = KeysetList::Row;
    // Shows that list, nothing read yet.
    void setList(std::shared_ptr<KeysetList> list);
    // Reads the list from the row `from` on (from its start when null, and
    // the rows that follow where it stood when it is gone): a page, or
    // `minRows` when more.
    void reloadFrom(const Row* from, int minRows = 0);
    bool isPaged() const { return m_list != nullptr; }
    KeysetList* list() const { return m_list.get(); }
    bool atStart() const { return m_atStart; }
    bool atEnd() const { return m_atEnd; }
    // The rows around `row` of the list read anew, half a page before it; the
    // index of the row, or of the one that follows where it stood; -1 when
    // the list is empty. Null: the list's first page. anchorAtEnd: its last.
    int anchorAt(const Row* row);
    int anchorAtEnd();
    // A page more at the top; the number of rows added.
    int fetchBefore();
    // The whole list (selecting every element reads it to its end).
    void fetchAll();
    // The whole row at `row`, its part of the list included; the index of
    // such a row among those read, -1 when not read.
    const Row& rowAt(int row) const { return m_rows[row]; }
    int indexOf(const Row& r) const;
    static constexpr int kPage = 200;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The value of a field in a row (by field name, whether shown or not).
    QVariant value(int row, const QString& field) const;
    int fieldIndex(const QString& field) const;
    // The first row whose field equals the value, -1 when none.
    int findRow(const QString& field, const QVariant& v) const;
    const QStringList& fields() const { return m_fields; }

    using Match = TextMatch;
    // The first row whose field matches the text, -1 when none.
    int findText(const QString& field, const QString& text, Match how) const;
    // The same over the whole list when it is read a page at a time: the
    // rows around the one found are read.
    int seekText(const QString& field, const QString& text, Match how);
    // The first row whose field equals the value; over the whole list when
    // it is read a page at a time, by its key field.
    int seekRow(const QString& field, const QVariant& v);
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
    // A column format of a date or a time.
    static bool isTimeFormat(const QString& format);

private:
    int fieldOfColumn(int column) const;
    // Each declared column's field in the result (-1: none), found again when
    // the fields or the columns change.
    void mapColumns();
    void applyFilter();
    std::vector<Row> filteredRows() const;
    // The rows shown become `rows`: the rows alike at both ends stay, those
    // between change in place, the surplus is removed or the rest inserted.
    void replaceRows(std::vector<Row> rows);
    void resetRows(std::vector<Row> rows, bool atStart, bool atEnd);

    // A statement prepared once and run again, reset after reading so that
    // no snapshot stays open.
    struct KeptStatement {
        std::unique_ptr<db::Query> query;
        QString sql;
        QString connection;
        // Kept by the connection instead (see setPreparedByConnection).
        bool byConnection = false;
        std::vector<Row> read(const QString& text, const db::ParamList& params, db::Connection& c, QStringList& fields,
                              db::Read* sent);
    };
    KeptStatement m_query; // of the last setQuery()
    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_allRows; // as the query returned them
    std::vector<std::vector<QVariant>> m_rows;    // those shown
    std::vector<Column> m_columns;
    std::vector<int> m_columnFields; // by mapColumns()
    QString m_filterField;
    QString m_filterText;
    std::shared_ptr<KeysetList> m_list;
    bool m_atStart = true;
    bool m_atEnd = true;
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
    // Shows a list of any size, read a page at a time; the current row kept
    // as open() keeps it.
    void open(std::shared_ptr<KeysetList> list);
    // The same for a read its caller sent ahead (db::Read), its rows taken
    // from it; refresh() runs it again.
    void open(db::Read& read);
    void refresh();
    // The rows a statement gives after those shown appended (a line added at
    // the end of a document's lines), instead of the whole statement read
    // again; false, nothing changed, when they cannot be (see appendQuery),
    // or when the grid shows no statement of its own.
    bool refreshAppended(const QString& sql, const db::ParamList& params);
    void setKeyField(const QString& f) { m_keyField = f; }
    const QString& keyField() const { return m_keyField; }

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
    // alternating rows, no row numbers, cells drawn by GridDelegate), and the
    // declared columns' widths and hidden flags applied to a view: for views
    // over models of their own.
    static void setUpListView(QTableView* view);
    static void applyColumns(QTableView* view, const std::vector<QueryRowsModel::Column>& columns);

    // Every row of the list, a list read a page at a time included.
    void selectAll() override;
    // Rows appended at the end since the last layout, and nothing else
    // changed: only they are drawn; otherwise the whole view, as always.
    void doItemsLayout() override;

signals:
    void rowActivated(int row);

protected:
    // A list read a page at a time reads on at either end as the cursor
    // nears it, and Ctrl+Home and Ctrl+End go to the list's real ends.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void applyColumns();
    void refreshList(std::shared_ptr<KeysetList> list);
    void refresh(db::Read* sent);
    void fetchAboveIfNear();
    void goToRow(int row);

    QueryRowsModel* m_model;
    QString m_sql;
    db::ParamList m_params;
    db::Connection* m_conn = nullptr;
    std::shared_ptr<KeysetList> m_list;
    QString m_keyField = QStringLiteral("ID");
    int m_appendedFrom = -1;    // the first row appended since the last layout
    bool m_relayoutAll = false; // rows moved otherwise since the last layout
};

} // namespace lv::ui
