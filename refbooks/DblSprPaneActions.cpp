// What the user does in the two-pane book besides browsing: choosing,
// collecting goods, editing, copying, moving and deleting.
#include "refbooks/DblSprPane.h"

#include "core/app/AplConf.h"
#include "core/db/DbError.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "refbooks/EditRights.h"
#include "refbooks/ElementRefs.h"
#include "refbooks/UnitGROUP.h"
#include "refbooks/UnitGroupEdit.h"
#include "shell/Dispatch.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QTreeWidget>

namespace lv::refbooks {

using namespace shell;

namespace {
const QString kDeleteQuestion = QStringLiteral("Хотите действительно удалить элемент?");
} // namespace

// Any kind other than goods gets the counterparty form, so a third kind of book would need its own
// branch here.
int DblSprPane::elementFormKind() const {
    return m_kind == spr::Tovar ? form::EditTov : form::EditKA;
}

// A remembered flag, not a look at the live keyboard focus. btnEditClick and btnDelClick use it to
// decide between the group the tree stands on and the current row of the list.
bool DblSprPane::treeFocused() const {
    return m_treeFocused;
}

// Computes the enabled states from the current row, the current group, the tree flag and the
// rights as they are at this moment, so it has to run again after one of them changes. Disabled
// buttons are not the only guard: the command methods test host, empty list and row type again
// before acting.
void DblSprPane::updateCommands() {
    const bool mdi = m_host == Host::Mdi;
    const bool empty = m_grid->isEmpty();
    const bool element = !empty && !currentIsGroup();
    const bool goods = m_kind == spr::Tovar;
    const bool editor = isFormKindRegistered(elementFormKind());
    const bool goodsRight = !goods || canEditGoods();
    if (mdi) {
        // "Редактировать запись" edits the group the tree stands on, or the
        // list's current row: a group, or an element once its editor exists.
        const bool rowEditable = !empty && (currentIsGroup() || editor);
        m_btnNew->setEnabled(editor);
        m_btnEdit->setEnabled(m_treeFocused ? m_idGroup != 0 : rowEditable);
        m_btnDel->setEnabled(goodsRight);
        m_btnCopy->setEnabled(goods && element && goodsRight);
        if (!empty)
            m_btnMove->setEnabled(element && goodsRight);
        // The lookup with [] inserts a null entry for a name the menus never registered, which is
        // why the pointer is tested before use.
        auto enable = [this](const char* name, bool on) {
            if (QAction* a = m_actions[QString::fromLatin1(name)])
                a->setEnabled(on);
        };
        enable("N_New", editor);
        enable("N_Edit", rowEditable);
        enable("N_Del", !empty && goodsRight);
        enable("N_Copy", goods && element && goodsRight);
        enable("N_Move", element && goodsRight);
        enable("NT_Del", goodsRight || !goods);
    } else {
        // The modal picker moves the current element while groups are off only.
        m_btnMove->setEnabled(!m_groupsOn && element);
    }
}

// ---------------------------------------------------------------------------
// Choosing

void DblSprPane::activateRow() {
    // A group is opened in every mode, so double-clicking one never chooses it; only elements go
    // on to the action of the mode. The modal picker with neither choosing mode does nothing on an
    // element.
    if (m_grid->isEmpty())
        return;
    if (currentIsGroup()) {
        OpenGroup(currentId());
        return;
    }
    if (m_mode == mode::SelectOne)
        btnSelectClick();
    else if (m_mode == mode::SelectMany)
        btnAddSelClick();
    else if (m_host == Host::Mdi)
        btnEditClick();
}

// Serves both choosing modes. In multiple choice the rows under the cursor no longer matter and
// only the code of the collected selection goes out; otherwise the current row decides what is
// emitted.
void DblSprPane::btnSelectClick() {
    if (m_mode == mode::SelectMany) {
        if (!m_selection)
            return;
        // The MDI book adds what is marked when nothing was added yet.
        if (m_host == Host::Mdi && m_selection->rowCount() == 0)
            btnAddSelClick();
        // Emitted even when the selection is still empty, for example when only groups were marked
        // and btnAddSelClick had nothing to add.
        emit finished(m_selection->code());
        return;
    }
    if (m_grid->isEmpty())
        return;
    // The sign tells the receiver what was chosen: element 57 arrives as 57, group 57 as -57.
    // Where a group may not be chosen, the same button opens it instead.
    if (currentIsGroup()) {
        if (m_allowGroupSelect && m_host == Host::Mdi && m_mode == mode::SelectOne)
            emit chosen(-currentId(), currentName());
        else
            OpenGroup(currentId());
        return;
    }
    if (m_mode == mode::SelectOne)
        emit chosen(currentId(), currentName());
    else
        emit closeRequested(); // Ctrl+Enter while browsing
}

// Only goods can be collected. The lower list is not refreshed here, so that a caller adding
// several items can do it once, with refreshSelected, after the last one.
void DblSprPane::AddToSelection(int goodsId) {
    if (m_kind != spr::Tovar || !m_selection)
        return;
    m_selection->add(goodsId, m_btnQueryKolvo->isChecked());
}

// Adds the marked elements in marking order and skips marked groups. GetSelectedIDs marks the
// current row first when it is unmarked, so the button works without any explicit marking.
void DblSprPane::btnAddSelClick() {
    if (m_mode != mode::SelectMany || m_grid->isEmpty())
        return;
    for (const Marked& m : GetSelectedIDs())
        if (!m.group)
            AddToSelection(m.id);
    // The row index is read before the marks are cleared, then that row alone is marked again.
    // Without this the next press would add the same items once more. The modal picker keeps its
    // marks.
    if (m_host == Host::Mdi) {
        const int cur = m_grid->currentRowIndex();
        m_grid->clearSelection();
        m_grid->selectRow(cur);
    }
    refreshSelected();
    // Puts the cursor on the last row of the lower list: with 3 rows collected, that is index 2.
    if (!m_gridSel->isEmpty())
        m_gridSel->selectRow(m_gridSel->rows()->rowCount() - 1);
}

void DblSprPane::btnDelSelClick() {
    if (!m_selection || m_gridSel->isEmpty())
        return;
    // The ID comes from the lower list of collected rows, not from the goods list above it.
    m_selection->removeRow(m_gridSel->currentId());
    refreshSelected();
}

// ---------------------------------------------------------------------------
// Editing

void DblSprPane::btnNewClick() {
    if (m_host != Host::Mdi || !isFormKindRegistered(elementFormKind()))
        return;
    // An ID of 0 or below asks for a new record, and its size carries the group to propose: in
    // group 12 the request is -12, and with no group chosen it is 0.
    gOpenDoc(elementFormKind(), -m_idGroup, {}, 0, 0);
}

// A groupId of -1 creates a group. The book and its current group are set before LoadElement.
// After acceptance the tree is always rebuilt, since its nodes show the edited data; the list is
// read again only when the caller asks for it.
void DblSprPane::editGroup(int groupId, bool requery) {
    TfrmGroupEdit dlg(this);
    dlg.SetBook(m_kind, m_idGroup);
    dlg.LoadElement(groupId);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    LoadGroupTree();
    if (requery)
        RequeryKeepPos();
}

void DblSprPane::btnNewGroupClick() {
    if (m_host != Host::Mdi)
        return;
    editGroup(-1, true);
}

void DblSprPane::btnEditClick() {
    if (m_host != Host::Mdi)
        return;
    if (treeFocused()) {
        // The edited group is the one whose contents the list shows, not a row of that list, so no
        // requery is requested. Group 0 cannot be edited.
        if (m_idGroup != 0)
            editGroup(m_idGroup, false);
        return;
    }
    if (m_grid->isEmpty())
        return;
    if (currentIsGroup())
        editGroup(currentId(), true);
    else if (isFormKindRegistered(elementFormKind()))
        gOpenDoc(elementFormKind(), currentId(), {}, 0, 0);
}

void DblSprPane::btnCopyClick() {
    if (m_host != Host::Mdi || m_kind != spr::Tovar || m_grid->isEmpty() || currentIsGroup())
        return;
    if (!canEditGoods()) {
        showRightsRefusal();
        return;
    }
    const int source = currentId();
    const auto name = InputQuery(QStringLiteral("Действительно скопировать элемент?"), QStringLiteral("Наименование:"),
                                 currentName());
    // A cancelled prompt and a blank name both end the command before anything is written.
    if (!name || name->trimmed().isEmpty())
        return;
    const int copy = dblspr::copyGoods(source, *name);
    // The copy already exists at this point, so answering no only leaves it without the prices.
    // Products are not asked about at all.
    if (!dblspr::isProduct(copy) && AskYesNo(QStringLiteral("Cкопировать цены?"), MsgType::Warning))
        dblspr::copyPricesToday(source, copy);
    RequeryKeepPos();
}

// ---------------------------------------------------------------------------
// Moving

void DblSprPane::moveMarkedTo(int group, const std::vector<Marked>& marked) {
    // Groups are moved one at a time, because each can be refused for its own reason and is then
    // reported while the rest go on. Elements are gathered first and moved together in one call.
    std::vector<int> elements;
    bool groupsMoved = false;
    for (const Marked& m : marked) {
        if (!m.group) {
            elements.push_back(m.id);
            continue;
        }
        const GroupMove r = moveGroup(bookTables(m_kind).group, m.id, group);
        if (r == GroupMove::Moved)
            groupsMoved = true;
        else if (const QString msg = groupMoveMessage(r); !msg.isEmpty())
            ShowMessage(msg);
    }
    dblspr::moveElements(m_kind, elements, group);
    const int cur = m_grid->currentRowIndex();
    m_grid->clearSelection();
    if (cur >= 0)
        m_grid->selectRow(cur);
    // The tree changes only when a group really moved, so a move of elements alone does not
    // rebuild it. The list is read again while groups are on, because the moved rows have left the
    // group it shows.
    if (groupsMoved)
        LoadGroupTree();
    if (m_groupsOn)
        RequeryKeepPos();
}

void DblSprPane::N_MoveClick() {
    if (m_host != Host::Mdi || m_grid->isEmpty())
        return;
    const std::vector<Marked> marked = GetSelectedIDs();
    if (marked.empty())
        return;
    // The goods right is needed as soon as one element is among the marked rows; a choice made up
    // only of groups goes through without it.
    const bool anyElement = std::any_of(marked.begin(), marked.end(), [](const Marked& m) { return !m.group; });
    if (m_kind == spr::Tovar && anyElement && !canEditGoods()) {
        showRightsRefusal();
        return;
    }
    TfrmGROUP dlg(this);
    dlg.SetGroups(m_nodes);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    moveMarkedTo(dlg.SelectedGroup(), marked);
}

void DblSprPane::btnMoveClick() {
    if (m_host == Host::Mdi && m_groupsOn) {
        N_MoveClick();
        return;
    }
    // Groups off: the marked elements go into the group chosen in the tree.
    if (m_grid->isEmpty())
        return;
    if (m_kind == spr::Tovar && !canEditGoods()) {
        showRightsRefusal();
        return;
    }
    // Keeps only the elements that really change group. The parent is read from the database for
    // each one: with group 7 chosen and marked elements whose parents are 3 and 7, only the first
    // is moved. An element whose row is gone yields no valid value and is skipped too.
    std::vector<int> ids;
    for (const Marked& m : GetSelectedIDs()) {
        if (m.group)
            continue;
        const QVariant parent = db::scalar(QStringLiteral("SELECT ParentID FROM ") + bookTables(m_kind).elem +
                                           QStringLiteral(" WHERE ID=") + QString::number(m.id));
        if (parent.isValid() && parent.toInt() != m_idGroup)
            ids.push_back(m.id);
    }
    dblspr::moveElements(m_kind, ids, m_idGroup);
    if (m_host == Host::Mdi) {
        const int cur = m_grid->currentRowIndex();
        m_grid->clearSelection();
        m_grid->selectRow(cur);
    }
}

// ---------------------------------------------------------------------------
// Deleting

void DblSprPane::deleteGroupAsked(int groupId) {
    // Deletes without a question, so callers must have asked already. A group that still holds
    // elements is refused with their number; only a completed deletion rebuilds the tree and the
    // list.
    GroupDeletion r;
    try {
        r = deleteGroup(m_kind, groupId);
    } catch (const db::DbError&) {
        ShowMessage(QStringLiteral("Ошибка при удалении группы"));
        return;
    }
    if (r.outcome == GroupDeletion::NotEmpty) {
        ShowMessage(refusalWithCount(QStringLiteral("Группа не пустая!\rУдаление запрещено!"),
                                     QStringLiteral("Элементов в группе: "), r.elements));
        return;
    }
    LoadGroupTree();
    RequeryKeepPos();
}

void DblSprPane::deleteMarked() {
    // The marks are copied before the loop because deleteGroupAsked reloads the list in the middle
    // of it. Each row has its own error handling, so one refusal or database error does not stop
    // the rows after it.
    const std::vector<Marked> marked = GetSelectedIDs();
    bool anyDeleted = false;
    for (const Marked& m : marked) {
        if (m.group) {
            deleteGroupAsked(m.id);
            continue;
        }
        try {
            const ElementDeletion d = deleteElement(m_kind, m.id);
            if (d.outcome == ElementDeletion::Deleted)
                anyDeleted = true;
            else if (const QString msg = deletionMessage(d); !msg.isEmpty())
                ShowMessage(msg);
        } catch (const db::DbError&) {
            ShowMessage(QStringLiteral("Ошибка при удалении элемента!"));
        }
    }
    // anyDeleted counts elements only, since deleteGroupAsked does its own reloading. When no
    // element went, the cursor row is simply marked again.
    m_grid->clearSelection();
    if (anyDeleted)
        RequeryKeepPos();
    else if (m_grid->currentRowIndex() >= 0)
        m_grid->selectRow(m_grid->currentRowIndex());
}

void DblSprPane::btnDelClick() {
    if (m_host != Host::Mdi)
        return;
    // With the tree in focus the target is its current group, whatever the list has marked; group
    // 0 is never deleted.
    if (treeFocused()) {
        if (m_idGroup != 0 && AskDeleteYesNo(kDeleteQuestion))
            deleteGroupAsked(m_idGroup);
        return;
    }
    if (m_grid->isEmpty())
        return;
    // Deleting goods needs the goods-editing permission, whichever key,
    // menu or button asks for it.
    if (m_kind == spr::Tovar && !currentIsGroup() && !canEditGoods()) {
        showRightsRefusal();
        return;
    }
    // One question covers the whole command: deleteMarked does not ask again for each row.
    if (!AskDeleteYesNo(kDeleteQuestion))
        return;
    if (currentIsGroup()) {
        deleteGroupAsked(currentId());
        return;
    }
    deleteMarked();
}

// ---------------------------------------------------------------------------
// Columns, stock flags, settings

void DblSprPane::btnColumnsClick() {
    // Cancelling leaves the flags as they were. Flag i belongs to grid column i, and saveSettings
    // later packs them in the same order.
    if (!m_grid->chooseColumns())
        return;
    for (int i = 0; i < static_cast<int>(m_columnFlags.size()); ++i)
        m_columnFlags[i] = !m_grid->isColumnHidden(i);
}

void DblSprPane::btnRecountClick() {
    if (m_kind != spr::Tovar)
        return;
    dblspr::recountStockFlags();
    RequeryKeepPos();
}

void DblSprPane::cbHideClick(bool hide) {
    // The box says hide while the global says show, hence the negation. The global alone changes
    // nothing on the screen, so the list has to be refreshed after it.
    gVisibleTovarNUL = !hide;
    RefreshDoublTab();
}

// Writes to globals only, and each kind has its own group and column settings, so closing a goods
// book leaves the counterparty ones untouched. The quantity prompt is kept only from multiple
// choice.
void DblSprPane::saveSettings() {
    TBoolArray flags(m_columnFlags.begin(), m_columnFlags.end());
    if (m_kind == spr::Tovar) {
        gSelGroupID_Tov = m_idGroup;
        gColumnShowT = BoolArrayToBits(flags);
        if (m_mode == mode::SelectMany)
            gQueryKolvoSel = m_btnQueryKolvo->isChecked();
    } else if (m_kind == spr::Kontra) {
        gSelGroupID_KA = m_idGroup;
        gColumnShowK = BoolArrayToBits(flags);
    }
}

} // namespace lv::refbooks
