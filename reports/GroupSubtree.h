#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv::reports {

// The two group trees: goods groups (tGroupTovar) and counterparty groups
// (tGroupKontra).
enum class GroupTree { Goods, Kontra };

// A group with all its subgroups, as a filter on an element's group column.
// A group keeps its ancestors in Parent1..Parent4; its descendants hold it in
// the first of its own slots that is empty. A group at the fifth level has
// no empty slot and no subgroups.
class GroupSubtree {
public:
    // Reads group `groupId` of the tree.
    static GroupSubtree read(GroupTree tree, int groupId, db::Connection& c = db::current());

    int groupId() const { return m_group; }
    bool exists() const { return m_exists; }
    // 1..4: the slot that holds the group in its descendants; 0 at the fifth
    // level (or for a missing group).
    int slot() const { return m_slot; }

    // The condition on `column` (such as "tTovar.ParentID"): the group and
    // its subgroups, "column=g" at the fifth level, and a condition that
    // selects nothing for a group that does not exist.
    QString condition(const QString& column, db::Connection& c = db::current()) const;

    // Shown when the group chosen in a filter no longer exists.
    static QString missingText();

private:
    GroupTree m_tree = GroupTree::Goods;
    int m_group = 0;
    bool m_exists = false;
    int m_slot = 0;
};

} // namespace lv::reports
