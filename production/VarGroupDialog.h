#pragma once

#include "core/production/VarGroups.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QBoxLayout;

namespace lv::ui {
class CellEditor;
class DataGrid;
} // namespace lv::ui

namespace lv::production {

// What the two variable-group editors share: the group opened or created
// ("Новая группа переменных"), its name and "Изменить наименование группы",
// the record lock (a group someone else has open is shown read-only), the
// grids' keys (Enter edits the cell, Insert adds, Delete deletes) and the
// in-place editor, and the flags the product card reads afterwards. Every
// change is written at once; there is no save button.
class VarGroupDialog : public QDialog {
    Q_OBJECT
public:
    ~VarGroupDialog() override;

    // ID 0 or less creates a new group after asking its name.
    void OpenGroup(int groupId);
    // Before OpenGroup: the group is only shown (a user who may not change
    // products may not change their groups either); no new group is made.
    void setViewOnly(bool viewOnly) { m_viewOnly = viewOnly; }
    int groupId() const { return m_group.id(); }
    // A new group was not created: the dialog is not to be shown.
    bool isCancelled() const { return m_cancelled; }
    // Something was written: the product card reloads its group list.
    bool isChanged() const { return m_changed; }
    bool isReadOnly() const { return m_readOnly; }
    virtual void SetReadOnly(bool readOnly);

    void btnNameGroupClick();
    void btnCancelClick() { close(); }

    void done(int r) override;

protected:
    VarGroupDialog(GroupKind kind, const QString& caption, QWidget* parent);

    // The grids below the group's name, between the title and the buttons.
    QBoxLayout* gridArea() const { return m_gridArea; }
    virtual void loadGrids() = 0;

    // One grid of the editor: which fields the in-place editor edits, what
    // its keys do, and when they act at all.
    struct GridActions {
        ui::DataGrid* grid = nullptr;
        QStringList editableFields;
        std::function<bool()> keysAct; // the grid's keys do something at all
        std::function<void()> add;
        std::function<void()> remove;
        // The row an edit belongs to, taken when the editor opens: the
        // current row's ID unless the grid says otherwise.
        std::function<QVariant()> currentKey;
        std::function<void(const QVariant& key, const QString& field, const QString& text)> store;
    };
    // Makes a grid of the editor: its columns, its keys and its editor.
    ui::DataGrid* addGrid(GridActions actions);
    void editCurrentCell(ui::DataGrid* grid);

    // Asks a name for a new row; nullopt when cancelled or empty.
    static std::optional<QString> askName(const QString& caption, const QString& prompt, const QString& proposed);
    void markChanged() { m_changed = true; }
    // The grid the buttons act on: the one that had the focus last.
    ui::DataGrid* activeGrid() const { return m_activeGrid; }

    VarGroup m_group;

public:
    QLabel* stNameGroup;
    QPushButton* btnNameGroup;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    GridActions* actionsOf(QObject* grid);

    QBoxLayout* m_gridArea;
    std::vector<GridActions> m_grids;
    std::vector<ui::CellEditor*> m_editors;
    ui::DataGrid* m_activeGrid = nullptr;
    bool m_cancelled = false;
    bool m_changed = false;
    bool m_readOnly = false;
    bool m_viewOnly = false;
};

} // namespace lv::production
