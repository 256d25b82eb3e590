/*
 * Gives variable-group editors a common frame: the group's name, its lock, the buttons and the
 * keys of the grids. A derived class describes each grid with a GridActions passed to addGrid()
 * and fills them in loadGrids(), which OpenGroup() calls once the group is open and its read-only
 * state is known. Buttons, keys and in-place edits all look up the grid's GridActions and call its
 * functions, so the storing itself is left to the derived class. Closing commits open edits first
 * and then releases the group.
 */
#include "production/VarGroupDialog.h"

#include "core/util/Messages.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::production {

VarGroupDialog::VarGroupDialog(GroupKind kind, const QString& caption, QWidget* parent)
    : QDialog(parent), m_group(kind) {
    setWindowTitle(caption);
    auto* lay = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Группа:"), this));
    stNameGroup = new QLabel(this);
    stNameGroup->setObjectName(QStringLiteral("stNameGroup"));
    stNameGroup->setFrameShape(QFrame::StyledPanel);
    stNameGroup->setTextInteractionFlags(Qt::NoTextInteraction);
    // A label has no double-click signal; eventFilter turns the event into a rename.
    stNameGroup->installEventFilter(this);
    QFont bold = stNameGroup->font();
    bold.setBold(true);
    stNameGroup->setFont(bold);
    top->addWidget(stNameGroup, 1);
    btnNameGroup = ui::namedButton(QStringLiteral("btnNameGroup"), QStringLiteral("Переименовать"), this);
    btnNameGroup->setToolTip(QStringLiteral("Изменить наименование группы"));
    top->addWidget(btnNameGroup);
    lay->addLayout(top);

    // Left empty here; derived classes put their grids into it through gridArea().
    m_gridArea = new QHBoxLayout;
    lay->addLayout(m_gridArea, 1);

    auto* bottom = new QHBoxLayout;
    btnAdd = ui::namedButton(QStringLiteral("btnAdd"), QStringLiteral("Добавить"), this);
    btnAdd->setToolTip(QStringLiteral("Добавить строку"));
    btnDel = ui::namedButton(QStringLiteral("btnDel"), QStringLiteral("Удалить"), this);
    btnDel->setToolTip(QStringLiteral("Удалить строку"));
    btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    bottom->addWidget(btnAdd);
    bottom->addWidget(btnDel);
    bottom->addStretch(1);
    bottom->addWidget(btnCancel);
    lay->addLayout(bottom);
    // Enter belongs to the grids (it edits a cell), never to a button.
    for (QPushButton* b : {btnNameGroup, btnAdd, btnDel, btnCancel})
        b->setAutoDefault(false);

    connect(btnNameGroup, &QPushButton::clicked, this, &VarGroupDialog::btnNameGroupClick);
    // Clicking the button does not change m_activeGrid, which is set when a grid gets the focus,
    // so the row goes to the grid last used. With no grid registered the lookup gives null and
    // nothing happens.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (auto* a = actionsOf(m_activeGrid); a && !m_readOnly)
            a->add();
    });
    connect(btnDel, &QPushButton::clicked, this, [this] {
        if (auto* a = actionsOf(m_activeGrid); a && !m_readOnly)
            a->remove();
    });
    connect(btnCancel, &QPushButton::clicked, this, &VarGroupDialog::btnCancelClick);
}

VarGroupDialog::~VarGroupDialog() = default;

// Shows, creates or opens a group. An ID of 0 asks for a name and creates one, 5 opens group 5,
// and in view-only mode 5 is just shown while 0 cancels. On cancelling it returns before any grid
// is loaded, so the caller must check isCancelled() before showing the dialog.
void VarGroupDialog::OpenGroup(int groupId) {
    if (m_viewOnly) {
        if (groupId <= 0) {
            m_cancelled = true;
            return;
        }
        m_group.view(groupId);
    } else if (groupId <= 0) {
        const auto name = askName(QStringLiteral("Новая группа переменных"), QStringLiteral("Наименование группы:"),
                                  QStringLiteral("Новая группа"));
        if (!name) {
            m_cancelled = true;
            return;
        }
        m_group.create(*name);
        // A new group counts as a change even if nothing is added to it, so that the card reloads
        // its list.
        markChanged();
    } else {
        m_group.open(groupId);
    }
    stNameGroup->setText(m_group.name());
    // Set before the grids are loaded, so that loadGrids() can already rely on isReadOnly(). The
    // call is virtual and lets a derived class adjust its own widgets.
    SetReadOnly(m_group.isReadOnly());
    loadGrids();
}

// Disabling the buttons is not enough, as keys and the in-place editor bypass them; those paths
// test m_readOnly themselves.
void VarGroupDialog::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    btnNameGroup->setEnabled(!readOnly);
    btnAdd->setEnabled(!readOnly);
    btnDel->setEnabled(!readOnly);
}

void VarGroupDialog::btnNameGroupClick() {
    if (m_readOnly || m_group.id() <= 0)
        return;
    const auto name =
        InputQuery(QStringLiteral("Смена наименования группы"), QStringLiteral("Новое наименование:"), m_group.name());
    // The label is set from the group, not from the typed text, and keeps the old name when
    // rename() returns false.
    if (name && m_group.rename(name->trimmed())) {
        stNameGroup->setText(m_group.name());
        markChanged();
    }
}

void VarGroupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focusing the first grid lets the keys work at once and, through eventFilter, makes it the
    // active one.
    if (!m_grids.empty())
        m_grids.front().grid->setFocus();
}

// QDialog brings accept(), reject() and a window close here, so the group is released whichever
// way the dialog ends. Committing afterwards would write to a group no longer held.
void VarGroupDialog::done(int r) {
    // An edit still open is stored before the group is let go.
    for (ui::CellEditor* e : m_editors)
        e->commit();
    m_group.release();
    QDialog::done(r);
}

// Returns the name trimmed; an answer of blanks alone counts as cancelled.
std::optional<QString> VarGroupDialog::askName(const QString& caption, const QString& prompt, const QString& proposed) {
    const auto name = InputQuery(caption, prompt, proposed);
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return name->trimmed();
}

// The grid must already have its columns, since they are read here once to set the stretching. The
// pointer is copied out first because actions is moved from further down.
ui::DataGrid* VarGroupDialog::addGrid(GridActions actions) {
    auto* grid = actions.grid;
    // The names take the room the grid has; letters and values keep theirs.
    const auto& cols = grid->rows()->columns();
    for (size_t k = 0; k < cols.size(); ++k)
        if (cols[k].field == QLatin1String("name"))
            grid->horizontalHeader()->setSectionResizeMode(int(k), QHeaderView::Stretch);
    grid->installEventFilter(this);
    auto* editor = new ui::CellEditor(grid);
    // m_editors and m_grids are filled in step, so one index serves both; editCurrentCell()
    // depends on it.
    m_editors.push_back(editor);
    connect(editor, &ui::CellEditor::committed, this,
            [this, grid](const QVariant& key, int column, const QString& text) {
                // Looked up at each commit instead of captured: adding another grid may reallocate
                // m_grids and leave an old pointer dangling.
                GridActions* a = actionsOf(grid);
                const auto& cols = grid->rows()->columns();
                if (!a || m_readOnly || column < 0 || column >= int(cols.size()))
                    return;
                // The key was fixed when the editor opened, so the text is stored to that row even
                // if the selection has moved. The column is turned into its field name, which
                // keeps store() free of column order.
                a->store(key, cols[size_t(column)].field, text);
                grid->refresh();
                markChanged();
            });
    connect(grid, &ui::DataGrid::rowActivated, this, [this, grid](int) { editCurrentCell(grid); });
    m_grids.push_back(std::move(actions));
    if (!m_activeGrid)
        m_activeGrid = grid;
    return grid;
}

// Opens the in-place editor on the current cell if the group is writable, the grid's keys act and
// the field is listed as editable. Otherwise it does nothing.
void VarGroupDialog::editCurrentCell(ui::DataGrid* grid) {
    GridActions* a = actionsOf(grid);
    const QModelIndex idx = grid->currentIndex();
    if (!a || m_readOnly || grid->isEmpty() || !idx.isValid() || (a->keysAct && !a->keysAct()))
        return;
    const auto& cols = grid->rows()->columns();
    if (idx.column() >= int(cols.size()) || !a->editableFields.contains(cols[size_t(idx.column())].field))
        return;
    for (size_t k = 0; k < m_grids.size(); ++k)
        if (m_grids[k].grid == grid)
            m_editors[k]->open(idx, grid->model()->data(idx).toString(),
                               a->currentKey ? a->currentKey() : QVariant(grid->currentId()));
}

// The pointer returned holds until the next addGrid(), so use it at once and do not keep it.
VarGroupDialog::GridActions* VarGroupDialog::actionsOf(QObject* grid) {
    for (GridActions& a : m_grids)
        if (a.grid == grid)
            return &a;
    return nullptr;
}

bool VarGroupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stNameGroup && event->type() == QEvent::MouseButtonDblClick) {
        btnNameGroupClick();
        return true;
    }
    if (GridActions* a = actionsOf(watched)) {
        if (event->type() == QEvent::FocusIn) {
            // The event is not consumed, so the grid still handles its own focus.
            m_activeGrid = a->grid;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool acts = !a->keysAct || a->keysAct();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (acts)
                    editCurrentCell(a->grid);
                // Enter is consumed even when nothing is edited, so it goes no further.
                return true;
            }
            // Insert adds wherever "Добавить" would, an empty grid included,
            // so that a keyboard user can start a list.
            if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
                m_activeGrid = a->grid;
                // On an empty grid whose keysAct gives false, Insert still calls add() while
                // Delete does nothing. In a read-only group neither acts, yet both keys are
                // consumed.
                if (!m_readOnly && key == Qt::Key_Insert)
                    a->add();
                else if (!m_readOnly && acts)
                    a->remove();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lv::production
