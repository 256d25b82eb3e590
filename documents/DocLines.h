#pragma once

#include "platform/DataGrid.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace lv {
class DocumentRecord;
}

namespace lv::ui {
class CellEditor;
}

namespace lv::documents {

// What a window tells the lines of its document: how its grid reads and
// which cells the user edits. A document window and the till each say it
// their own way.
class DocLinesHost {
public:
    virtual ~DocLinesHost() = default;

    // The grid's statement for the current lines table and ID (the key of a
    // row named "idStrTMP" on the working copy, "idStr" on stored lines) and
    // its columns.
    virtual QString gridSql() const = 0;
    virtual std::vector<ui::QueryRowsModel::Column> gridColumns() const = 0;
    // The column whose in-grid editing picks other goods for the line.
    virtual QString goodsColumn() const { return QStringLiteral("TovarName"); }
    // Whether picking on the goods name of the line `key` may put other goods
    // on it (a made-product line keeps its product).
    virtual bool lineTakesOtherGoods(int key) const { return true; }
    // A field whose in-grid editing runs a command of the kind instead of
    // the editor (the purchase order's unit switch): "" when done, else the
    // refusal to show; nullopt for a field without one.
    virtual std::optional<QString> cellCommand(int key, const QString& field) { return std::nullopt; }
    // The grid fields the in-grid editor edits, and the number typed into one.
    virtual bool editableField(const QString& field) const { return false; }
    virtual QString commitCell(int key, const QString& field, double value) = 0;

    // Other goods asked for the line `key` (editing on its goods name).
    virtual void pickOtherGoods(int key) = 0;
    // Insert on the grid.
    virtual void addLineAsked() = 0;
    // The grid shows the record's lines again (the totals follow), and the
    // user changed a line (the caption follows).
    virtual void linesShown() {}
    virtual void linesEdited() {}
};

// The lines of a document on screen: the grid over the record's lines table,
// its in-place cell editor and its keys (Enter edits, Insert adds, Delete
// removes through the record, a number typed on a cell starts editing it).
// After every change the current cell stays on its line, and after an entry
// moves on to the next cell to fill.
class DocLines : public QObject {
    Q_OBJECT
public:
    DocLines(DocumentRecord& record, DocLinesHost& host, QWidget* parent);

    ui::DataGrid* grid() const { return m_grid; }
    QLineEdit* cellEditor() const;
    // The key of the grid's rows: the working copy's or the stored lines'.
    QString keyField() const;
    int currentKey() const;

    // The statement and columns again (a new ID, other price settings).
    void open();
    // The lines again, the current cell kept on its line.
    void refresh();
    void focusCell(int row, int column, bool focus = true);
    // After a line was added: the last line, on its first cell to fill, with
    // the focus (Enter edits it at once).
    void focusLastLine();
    // Made products stand out among the goods (grid field "VT" is 1).
    void markMadeProducts();

    // Enter, a double click or "Изменить строку": the current cell's editor,
    // its command, or other goods on the goods name.
    void editCurrent();
    // A digit, a separator or a minus typed on an editable cell opens its
    // editor with that character; false when the cell takes no typing.
    bool startTyping(const QString& typed);
    // "Удалить строку": the record deletes the current line or says why not.
    void deleteCurrent();
    // Drops an open edit (the window closes).
    void dropEdit();

private:
    int firstEditableColumn(int from) const;
    QString fieldAt(int column) const;
    void commit(const QVariant& rowKey, int column, const QString& text);

    DocumentRecord& m_record;
    DocLinesHost& m_host;
    ui::DataGrid* m_grid;
    ui::CellEditor* m_editor;
};

} // namespace lv::documents
