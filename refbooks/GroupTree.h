#pragma once

#include "core/db/Database.h"

#include <QString>

#include <array>
#include <vector>

namespace lv::refbooks {

// The two grouped reference books: goods (kind 10) and counterparties (11).
struct BookTables {
    QString group; // tGroupTovar, tGroupKontra
    QString elem;  // tTovar, tKontra
};
BookTables bookTables(int kind);

// Groups form a tree of at most five levels. A group keeps its ancestors from
// the top down in Parent1..Parent4 (0 where there is none), so a group at
// level n has Parent1..Parent(n-1) set; a fifth-level group has all four set
// and cannot have children.
inline constexpr int kMaxGroupLevel = 5;

struct GroupNode {
    int id = 0;
    int level = 0; // 1..5
    int kod = 0;
    QString name;
    int parent = 0; // 0 for a top group
};

// The whole tree in display order: each group followed by its subgroups,
// siblings by code.
std::vector<GroupNode> loadGroupTree(const QString& groupTable, db::Connection& c = db::current());

// The level of a group (1..5), 0 for the root (ID 0) or a group that does not exist.
int groupLevel(const QString& groupTable, int groupId, db::Connection& c = db::current());
bool groupExists(const QString& groupTable, int groupId, db::Connection& c = db::current());

// Parent1..Parent4 of a new group under `parent` (0: a top group). A
// fifth-level parent has no free place: the new group becomes its sibling.
std::array<int, 4> ancestorsForChild(const QString& groupTable, int parent, db::Connection& c = db::current());

// A new group under `parent`; returns its ID.
int createGroup(const QString& groupTable, int parent, int kod, const QString& name, const QString& koment,
                db::Connection& c = db::current());
// Changes code, name and comment; the group keeps its place.
void updateGroup(const QString& groupTable, int groupId, int kod, const QString& name, const QString& koment,
                 db::Connection& c = db::current());

enum class GroupMove { Moved, Unchanged, IntoOwnSubtree, TooDeep, Missing };
// Puts a group with all its subgroups under `newParent` (0: the top level),
// rewriting Parent1..Parent4 of the whole subtree in one transaction. Refused
// when the target is the group itself or one of its subgroups, or when the
// subtree would reach below the fifth level.
GroupMove moveGroup(const QString& groupTable, int groupId, int newParent, db::Connection& c = db::current());
// The message for a refused move ("" for Moved/Unchanged).
QString groupMoveMessage(GroupMove m);

struct GroupDeletion {
    enum Outcome { Deleted, NotEmpty, Missing } outcome = Deleted;
    int elements = 0; // elements found in the subtree (NotEmpty)
};
// Deletes a group with every subgroup, unless an element lies anywhere in
// that subtree.
GroupDeletion deleteGroup(int kind, int groupId, db::Connection& c = db::current());

} // namespace lv::refbooks
