/*
 * Shows a tree of groups and returns the one the user picks. The owner calls SetGroups() first,
 * then optionally SelectGroup(), runs the dialog and reads SelectedGroup(). The tree's current
 * item is the source of the choice: each change of it updates m_selected.
 */
#include "refbooks/UnitGROUP.h"

#include "platform/FormParts.h"
#include "refbooks/GroupTreeView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lv::refbooks {

TfrmGROUP::TfrmGROUP(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGROUP"));
    setWindowTitle(QStringLiteral("Список групп"));
    auto* lay = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("LGroups"));
    m_tree->setHeaderHidden(true);
    lay->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* select = ui::namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выбрать"), this);
    select->setDefault(true);
    row->addWidget(select);
    lay->addLayout(row);
    connect(select, &QPushButton::clicked, this, &TfrmGROUP::btnSelectClick);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur) { m_selected = groupOfItem(cur); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TfrmGROUP::btnSelectClick);
    resize(320, 420);
}

void TfrmGROUP::SetGroups(const std::vector<GroupNode>& nodes) {
    fillGroupTree(m_tree, nodes);
    // Reset after the fill, since rebuilding the tree can change the current item and so write to
    // m_selected.
    m_selected = 0;
}

void TfrmGROUP::SelectGroup(int groupId) {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (groupOfItem(*it) == groupId) {
            // Making the item current also sets m_selected through the signal connected in the
            // constructor. An unknown ID leaves the selection as it was.
            m_tree->setCurrentItem(*it);
            return;
        }
}

void TfrmGROUP::btnSelectClick() {
    accept();
}

void TfrmGROUP::keyPressEvent(QKeyEvent* e) {
    // Esc confirms the choice as "Выбрать" does; only the close box cancels.
    if (e->key() == Qt::Key_Escape) {
        btnSelectClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace lv::refbooks
