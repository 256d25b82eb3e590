#pragma once

#include "refbooks/GroupTree.h"

#include <map>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace lv::refbooks {

// Fills a tree widget with the root "Справочник" and the groups under it
// (each item's data: its group ID, 0 for the root). Returns the items by
// group ID (the root under 0).
std::map<int, QTreeWidgetItem*> fillGroupTree(QTreeWidget* tree, const std::vector<GroupNode>& nodes);

// The group ID of an item (0 for the root or none).
int groupOfItem(const QTreeWidgetItem* item);

} // namespace lv::refbooks
