/*
 * Shows a loaded group list in a tree widget and reads group IDs back from its items through
 * Qt::UserRole.
 */
#include "refbooks/GroupTreeView.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace lv::refbooks {

std::map<int, QTreeWidgetItem*> fillGroupTree(QTreeWidget* tree, const std::vector<GroupNode>& nodes) {
    // Clearing deletes the old items, so pointers from an earlier call are no longer valid.
    tree->clear();
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    std::map<int, QTreeWidgetItem*> items;
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Справочник")});
    root->setIcon(0, folder);
    root->setData(0, Qt::UserRole, 0);
    items[0] = root;
    for (const GroupNode& n : nodes) {
        // Parents must come before their children in `nodes`; a node whose parent has no item yet
        // is skipped.
        auto parent = items.find(n.parent);
        if (parent == items.end())
            continue;
        auto* item = new QTreeWidgetItem(parent->second, {n.name});
        item->setIcon(0, folder);
        item->setData(0, Qt::UserRole, n.id);
        items[n.id] = item;
    }
    root->setExpanded(true);
    return items;
}

int groupOfItem(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

} // namespace lv::refbooks
