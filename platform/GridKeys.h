#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractItemView;

namespace lv::ui {

// The keys of a grid of rows that the user edits, the same in every window:
// Enter edits the current row or cell, Insert adds, Delete removes. A key
// without an action, or all of them while `active` says no (a read-only
// window), is the grid's own. `typed` takes a character typed on the grid
// (a number starting a cell's editing, as in a spreadsheet): true when it
// took it.
struct GridKeyActions {
    std::function<void()> enter;
    std::function<void()> insert;
    std::function<void()> remove;
    std::function<bool()> active;
    std::function<bool(const QString& typed)> typed;
};

class GridKeys : public QObject {
    Q_OBJECT
public:
    // The filter lives as long as the grid.
    static GridKeys* install(QAbstractItemView* grid, GridKeyActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridKeys(QAbstractItemView* grid, GridKeyActions actions);

    GridKeyActions m_actions;
};

} // namespace lv::ui
