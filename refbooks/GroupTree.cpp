/*
 * Reads and changes a tree of groups kept in one database table, where a row stores the IDs of its
 * ancestors from the top down and not just its direct parent. That makes a subtree a single WHERE
 * condition, but moving a group means rewriting the stored path of the rows below it. The
 * functions turn the four columns into a short vector, work on that and pad it back with zeros
 * before writing. Moving and deleting make their checks and writes inside one transaction.
 */
#include "refbooks/GroupTree.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/stock/StockQueries.h"
#include "shell/Dispatch.h"

#include <map>

namespace lv::refbooks {

// A kind other than spr::Kontra falls through to the goods tables, so an unknown kind is treated
// as goods.
BookTables bookTables(int kind) {
    if (kind == spr::Kontra)
        return {QStringLiteral("tGroupKontra"), QStringLiteral("tKontra")};
    return {QStringLiteral("tGroupTovar"), QStringLiteral("tTovar")};
}

namespace {

struct GroupRow {
    int id = 0;
    int kod = 0;
    QString name;
    std::array<int, 4> parents{};
};

// Ancestors as stored: the set ones from the top, stopping at the first gap.
std::vector<int> ancestorsOf(const std::array<int, 4>& p) {
    std::vector<int> out;
    for (int v : p) {
        if (v == 0)
            break;
        out.push_back(v);
    }
    return out;
}

// The reverse of ancestorsOf: {4, 9} becomes {4, 9, 0, 0}. Entries past the fourth are dropped, so
// callers have to keep the path within four.
std::array<int, 4> padded(const std::vector<int>& ancestors) {
    std::array<int, 4> p{};
    for (size_t i = 0; i < ancestors.size() && i < 4; ++i)
        p[i] = ancestors[i];
    return p;
}

// `where` is pasted straight after the table name, so it must be empty or start with a space. The
// ID in the sort order keeps groups with equal codes in a fixed order.
std::vector<GroupRow> readGroups(const QString& table, const QString& where, db::Connection& c) {
    std::vector<GroupRow> rows;
    db::Query q(QStringLiteral("SELECT ID, kod, name, Parent1, Parent2, Parent3, Parent4 FROM ") + table + where +
                    QStringLiteral(" ORDER BY kod, ID"),
                c);
    q.exec();
    while (q.next()) {
        GroupRow r;
        r.id = q.toInt("ID");
        r.kod = q.toInt("kod");
        r.name = q.toString("name");
        // The parents are read by position: columns 3 to 6 of the SELECT above. Adding or moving a
        // column there must change this index too.
        for (int k = 0; k < 4; ++k)
            r.parents[k] = q.value(3 + k).toInt();
        rows.push_back(r);
    }
    return rows;
}

} // namespace

std::vector<GroupNode> loadGroupTree(const QString& groupTable, db::Connection& c) {
    const std::vector<GroupRow> rows = readGroups(groupTable, {}, c);
    // The map holds pointers into `rows`, which therefore has to stay unchanged and alive until
    // the walk is over.
    std::map<int, std::vector<const GroupRow*>> children; // by parent, in code order
    for (const GroupRow& r : rows) {
        const std::vector<int> a = ancestorsOf(r.parents);
        // The last set ancestor is the direct parent: {4, 9, 0, 0} files the row under 9, and a
        // row without ancestors goes under key 0. A row whose parent is not in the table is filed
        // under a key the walk does not reach, so it is left out.
        children[a.empty() ? 0 : a.back()].push_back(&r);
    }
    std::vector<GroupNode> out;
    // Depth first from the top groups; a fifth-level group shows no children.
    std::function<void(int, int)> walk = [&](int parent, int level) {
        auto it = children.find(parent);
        if (it == children.end() || level > kMaxGroupLevel)
            return;
        for (const GroupRow* r : it->second) {
            // A group is added before its subgroups; fillGroupTree needs that order to find the
            // parent item.
            out.push_back({r->id, level, r->kod, r->name, parent});
            walk(r->id, level + 1);
        }
    };
    walk(0, 1);
    return out;
}

int groupLevel(const QString& groupTable, int groupId, db::Connection& c) {
    if (groupId <= 0)
        return 0;
    // The slot is the number of the Parent column in which children hold this group's ID, which
    // equals the group's level. Slot 0 stands for a fifth-level group, which has no such column,
    // and a negative slot for a missing one.
    const int slot = groupChildSlot(groupTable, groupId, c);
    if (slot < 0)
        return 0;
    return slot == 0 ? kMaxGroupLevel : slot;
}

bool groupExists(const QString& groupTable, int groupId, db::Connection& c) {
    // Zero counts as found here, because it is the slot of a fifth-level group.
    return groupId > 0 && groupChildSlot(groupTable, groupId, c) >= 0;
}

// For parent 9 stored as {4, 0, 0, 0} the result is {4, 9, 0, 0}. A parent that is not found gives
// four zeros, the same as a top group, so a caller that must tell the two apart has to check
// first.
std::array<int, 4> ancestorsForChild(const QString& groupTable, int parent, db::Connection& c) {
    if (parent <= 0)
        return {};
    const std::vector<GroupRow> p = readGroups(groupTable, QStringLiteral(" WHERE ID=") + QString::number(parent), c);
    if (p.empty())
        return {};
    std::vector<int> a = ancestorsOf(p.front().parents);
    // Below a fifth-level group there is no free column: the new group gets
    // the same ancestors and lands beside it.
    if (a.size() < 4)
        a.push_back(parent);
    return padded(a);
}

int createGroup(const QString& groupTable, int parent, int kod, const QString& name, const QString& koment,
                db::Connection& c) {
    // The ancestors are integers and go into the statement text; the code, name and comment are
    // bound as parameters.
    const std::array<int, 4> p = ancestorsForChild(groupTable, parent, c);
    return static_cast<int>(db::insertReturningId(
        QStringLiteral("INSERT INTO ") + groupTable +
            QStringLiteral(" (typefields, Parent1, Parent2, Parent3, Parent4, kod, name, koment) VALUES (0, ") +
            QStringLiteral("%1, %2, %3, %4, :pKod, :pNameGroup, :pKoment)").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]),
        {{":pKod", kod}, {":pNameGroup", name}, {":pKoment", koment}}, c));
}

void updateGroup(const QString& groupTable, int groupId, int kod, const QString& name, const QString& koment,
                 db::Connection& c) {
    // The Parent columns are left out, so the paths stored in the subgroups stay valid.
    db::exec(QStringLiteral("UPDATE ") + groupTable +
                 QStringLiteral(" SET kod=:pKod, name=:pNameGroup, koment=:pKoment WHERE ID=") +
                 QString::number(groupId),
             {{":pKod", kod}, {":pNameGroup", name}, {":pKoment", koment}}, c);
}

// Every refusal returns before the first UPDATE, so a refused move has written nothing.
GroupMove moveGroup(const QString& groupTable, int groupId, int newParent, db::Connection& c) {
    db::Transaction tr(c);
    // The slot also picks the subtree's column: for group 9 at level 2 the filter becomes
    // (Parent2=9) OR (ID=9).
    const int slot = groupChildSlot(groupTable, groupId, c);
    if (slot < 0 || (newParent > 0 && !groupExists(groupTable, newParent, c)))
        return GroupMove::Missing;
    // The group and its subgroups (only itself at the fifth level).
    const QString subtree = slot == 0 ? QStringLiteral(" WHERE ID=%1").arg(groupId)
                                      : QStringLiteral(" WHERE (Parent%1=%2) OR (ID=%2)").arg(slot).arg(groupId);
    const std::vector<GroupRow> rows = readGroups(groupTable, subtree, c);
    const GroupRow* self = nullptr;
    int depth = 1; // levels the subtree spans
    for (const GroupRow& r : rows) {
        // The rows include the group itself, so this one test covers both a move into itself and a
        // move into a subgroup.
        if (r.id == newParent)
            return GroupMove::IntoOwnSubtree;
        if (r.id == groupId)
            self = &r;
    }
    if (!self)
        return GroupMove::Missing;
    const std::vector<int> oldAncestors = ancestorsOf(self->parents);
    if ((oldAncestors.empty() ? 0 : oldAncestors.back()) == newParent)
        return GroupMove::Unchanged;
    const int oldCount = static_cast<int>(oldAncestors.size());
    // With one ancestor above the group and three above its deepest subgroup, depth is 3 - 1 + 1 =
    // 3.
    for (const GroupRow& r : rows)
        depth = std::max(depth, static_cast<int>(ancestorsOf(r.parents).size()) - oldCount + 1);

    std::vector<int> newAncestors;
    if (newParent > 0) {
        const std::vector<GroupRow> p =
            readGroups(groupTable, QStringLiteral(" WHERE ID=") + QString::number(newParent), c);
        // front() relies on the groupExists check at the top, which has already found this row.
        newAncestors = ancestorsOf(p.front().parents);
        newAncestors.push_back(newParent);
    }
    // A target at level 2 gives two new ancestors. A subtree of three levels then ends at 2 + 3 =
    // 5 and fits, while one of four levels is refused. This also keeps the paths built below
    // within four entries.
    if (static_cast<int>(newAncestors.size()) + depth > kMaxGroupLevel)
        return GroupMove::TooDeep;

    db::Query upd(c);
    upd.prepare(QStringLiteral("UPDATE ") + groupTable +
                QStringLiteral(" SET Parent1=:p1, Parent2=:p2, Parent3=:p3, Parent4=:p4 WHERE ID=:pID"));
    for (const GroupRow& r : rows) {
        // Keep the part of the path below the old ancestors, put the new ones above it.
        std::vector<int> path = newAncestors;
        const std::vector<int> a = ancestorsOf(r.parents);
        if (static_cast<int>(a.size()) < oldCount)
            continue; // not below the group after all
        // Moving group 9 from under 4 to under 7 turns a subgroup's {4, 9, 12} into {7, 9, 12},
        // and the group's own {4} into {7}.
        path.insert(path.end(), a.begin() + oldCount, a.end());
        const std::array<int, 4> p = padded(path);
        upd.exec({{":p1", p[0]}, {":p2", p[1]}, {":p3", p[2]}, {":p4", p[3]}, {":pID", r.id}});
    }
    tr.commit();
    return GroupMove::Moved;
}

QString groupMoveMessage(GroupMove m) {
    switch (m) {
    case GroupMove::IntoOwnSubtree:
        return QStringLiteral("Группу нельзя перенести в саму себя или в ее подгруппу!");
    case GroupMove::TooDeep:
        return QStringLiteral("Перенос невозможен: допускается не более пяти уровней групп!");
    case GroupMove::Missing:
        return QStringLiteral("Группа не найдена!");
    default:
        return {};
    }
}

GroupDeletion deleteGroup(int kind, int groupId, db::Connection& c) {
    const BookTables t = bookTables(kind);
    db::Transaction tr(c);
    // The filter is appended straight after "(1=1)", and an empty one means the group was not
    // found. Stopping here matters: without a filter the DELETE below would match the whole table.
    const QString members = groupMembersFilter(t.group, groupId, QStringLiteral("ParentID"), c);
    if (members.isEmpty())
        return {GroupDeletion::Missing, 0};
    const int count =
        db::scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t.elem + QStringLiteral(" WHERE (1=1)") + members, {}, c)
            .toInt();
    if (count > 0)
        return {GroupDeletion::NotEmpty, count};
    // The same subtree is addressed by ID this time, because the rows to delete are the groups
    // themselves, not elements pointing at them.
    db::exec(QStringLiteral("DELETE FROM ") + t.group + QStringLiteral(" WHERE (1=1)") +
                 groupMembersFilter(t.group, groupId, QStringLiteral("ID"), c),
             {}, c);
    tr.commit();
    return {GroupDeletion::Deleted, 0};
}

} // namespace lv::refbooks
