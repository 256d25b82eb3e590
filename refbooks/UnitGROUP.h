#pragma once

#include "refbooks/GroupTree.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace lv::refbooks {

// "Список групп": the group tree of a book, from which the user picks the
// destination of a move. "Выбрать" (also Enter and Esc) closes with OK; the
// close box returns no choice.
class TfrmGROUP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGROUP(QWidget* parent = nullptr);

    // Fills the tree with a copy of the book's groups.
    void SetGroups(const std::vector<GroupNode>& nodes);
    // The chosen group, 0 for the root or when nothing was chosen.
    int SelectedGroup() const { return m_selected; }
    // Selects the node of a group (0: the root).
    void SelectGroup(int groupId);

    void btnSelectClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTreeWidget* m_tree;
    int m_selected = 0;
};

} // namespace lv::refbooks
