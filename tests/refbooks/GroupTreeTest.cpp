// The group tree of goods and counterparties: five levels, moves of whole
// subtrees, deletion of empty subtrees only; and the group editor and list.
#include "refbooks/GroupTree.h"
#include "core/db/Query.h"
#include "datakit/Builders.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitGROUP.h"
#include "refbooks/UnitGroupEdit.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>

using namespace lv;
using namespace lv::refbooks;

namespace {

// The group functions get the table by this name, but parentsOf() spells it out in its SQL and
// deleteGroup() takes the book number 10 instead. A change of table has to reach all three.
const QString kGroups = QStringLiteral("tGroupTovar");

// Returns the ancestors from the top down; 0 means no ancestor at that place. A group that does
// not exist also gives four zeros, so a result of zeros alone does not prove that a top group is
// there.
std::array<int, 4> parentsOf(int id) {
    db::Query q(QString("SELECT Parent1, Parent2, Parent3, Parent4 FROM tGroupTovar WHERE ID=%1").arg(id));
    q.exec();
    std::array<int, 4> p{};
    if (q.next())
        for (int k = 0; k < 4; ++k)
            p[k] = q.value(k).toInt();
    return p;
}

class GroupTreeTest : public ::testing::Test {
protected:
    // A chain of five levels: g[0] top ... g[4] fifth level.
    std::array<int, 5> chain() {
        // Each group is created under the one before it, so the loop must run from the top. Parent
        // 0 makes g[0] a top group; g[i] gets code 100 + i and lies on level i + 1.
        std::array<int, 5> g{};
        for (int i = 0; i < 5; ++i)
            g[i] = createGroup(kGroups, i ? g[i - 1] : 0, 100 + i, QString("Уровень %1").arg(i + 1), {});
        return g;
    }
    // Declared first, so it is set up before the builder and the message hook and outlives both.
    test::TestProgramFolder folder;
    test::Builder b;
    test::MessageHook hook;
};

// A group stores its whole path, not just its parent. The four columns fill from the left and the
// rest stay 0, so the level is the number of filled columns plus one: g[2] has {g[0], g[1], 0, 0}
// and lies on level 3.
TEST_F(GroupTreeTest, NewGroupsTakeTheirAncestorsAndTheFifthLevelHasNoRoomBelow) {
    const auto g = chain();
    EXPECT_EQ(parentsOf(g[0]), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(parentsOf(g[1]), (std::array<int, 4>{g[0], 0, 0, 0}));
    EXPECT_EQ(parentsOf(g[2]), (std::array<int, 4>{g[0], g[1], 0, 0}));
    // All four columns are taken on the fifth level, which leaves no place to record a parent for
    // a sixth.
    EXPECT_EQ(parentsOf(g[4]), (std::array<int, 4>{g[0], g[1], g[2], g[3]}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(groupLevel(kGroups, g[i]), i + 1);

    // Created inside the fifth level, a group lands beside it.
    const int beside = createGroup(kGroups, g[4], 200, "Рядом", {});
    // Asked for under g[4], the group gets the path of g[4] itself, so its parent is g[3] and the
    // two are neighbours.
    EXPECT_EQ(parentsOf(beside), parentsOf(g[4]));
    EXPECT_EQ(groupLevel(kGroups, beside), 5);

    // The tree lists every group once, each below its parent, in code order.
    const std::vector<GroupNode> nodes = loadGroupTree(kGroups);
    // Five groups of the chain and the one beside. A parent comes directly before its subtree, so
    // g[0] to g[4] take places 0 to 4; the neighbour with code 200 follows g[4], which has code
    // 104.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0].id, g[0]);
    EXPECT_EQ(nodes[4].id, g[4]);
    EXPECT_EQ(nodes[4].level, 5);
    EXPECT_EQ(nodes[5].id, beside);
    EXPECT_EQ(nodes[5].parent, g[3]);
}

// Since every group stores its full path, moving one means rewriting the columns of everything
// below it too, and of nothing else.
TEST_F(GroupTreeTest, MovingAGroupRewritesItsWholeSubtree) {
    const int a = createGroup(kGroups, 0, 1, "А", {});
    const int a1 = createGroup(kGroups, a, 2, "А1", {});
    const int a11 = createGroup(kGroups, a1, 3, "А11", {});
    const int bTop = createGroup(kGroups, 0, 4, "Б", {});
    const int b1 = createGroup(kGroups, bTop, 5, "Б1", {});
    const int goods = b.goods("Товар", {{"ParentID", a11}});

    // А1 with А11 under Б1: two levels deeper.
    EXPECT_EQ(moveGroup(kGroups, a1, b1), GroupMove::Moved);
    EXPECT_EQ(parentsOf(a1), (std::array<int, 4>{bTop, b1, 0, 0}));
    EXPECT_EQ(parentsOf(a11), (std::array<int, 4>{bTop, b1, a1, 0}));
    // The former parent is not part of the moved subtree, so its row stays as it was.
    EXPECT_EQ(parentsOf(a), (std::array<int, 4>{0, 0, 0, 0}));
    // Elements stay in their group, which now lies elsewhere.
    EXPECT_EQ(db::scalar(QString("SELECT ParentID FROM tTovar WHERE ID=%1").arg(goods)).toInt(), a11);

    // Back to the top level.
    EXPECT_EQ(moveGroup(kGroups, a1, 0), GroupMove::Moved);
    EXPECT_EQ(parentsOf(a1), (std::array<int, 4>{0, 0, 0, 0}));
    // The part of the path above А1 is cut off and the rest moves to the left: {bTop, b1, a1, 0}
    // becomes {a1, 0, 0, 0}.
    EXPECT_EQ(parentsOf(a11), (std::array<int, 4>{a1, 0, 0, 0}));
    // А1 already lies at the top, so the same request is answered as no change, distinct from a
    // move and from a refusal.
    EXPECT_EQ(moveGroup(kGroups, a1, 0), GroupMove::Unchanged);
}

TEST_F(GroupTreeTest, MovesIntoTheOwnSubtreeOrBelowTheFifthLevelAreRefused) {
    const auto g = chain();
    const int other = createGroup(kGroups, 0, 50, "Другая", {});
    const int otherChild = createGroup(kGroups, other, 51, "Другая 2", {});
    // g[3] lies below g[1], so the move would make a group its own ancestor. The group itself
    // counts as part of its subtree, hence the same answer in the next line.
    EXPECT_EQ(moveGroup(kGroups, g[1], g[3]), GroupMove::IntoOwnSubtree);
    EXPECT_EQ(moveGroup(kGroups, g[1], g[1]), GroupMove::IntoOwnSubtree);
    // Levels 2..5 (four levels) under a second-level group would reach level 6.
    EXPECT_EQ(moveGroup(kGroups, g[1], otherChild), GroupMove::TooDeep);
    // Checked on the deepest group, because a move that stopped halfway would show there: a
    // refused move leaves every path of the chain alone.
    EXPECT_EQ(parentsOf(g[4]), (std::array<int, 4>{g[0], g[1], g[2], g[3]}));
    // Under a top group they fit exactly.
    EXPECT_EQ(moveGroup(kGroups, g[1], other), GroupMove::Moved);
    // The target lies on level 1, so the four moved levels become 2 to 5. Only the first column
    // changes, from g[0] to the new top group.
    EXPECT_EQ(parentsOf(g[4]), (std::array<int, 4>{other, g[1], g[2], g[3]}));
    EXPECT_EQ(moveGroup(kGroups, 999, 0), GroupMove::Missing);
    EXPECT_FALSE(groupMoveMessage(GroupMove::TooDeep).isEmpty());
}

// The only product lies two levels below the group to be deleted, so looking at the group's own
// elements would not find it.
TEST_F(GroupTreeTest, DeletingAGroupWithElementsAnywhereBelowIsRefused) {
    const int top = createGroup(kGroups, 0, 1, "Верх", {});
    const int second = createGroup(kGroups, top, 2, "Второй", {});
    const int third = createGroup(kGroups, second, 3, "Третий", {});
    const int goods = b.goods("Товар", {{"ParentID", third}});

    // The first argument is the number of the book, not a table name; with 10 the function works
    // on the groups of goods and looks for elements in tTovar.
    GroupDeletion d = deleteGroup(10, top);
    EXPECT_EQ(d.outcome, GroupDeletion::NotEmpty);
    EXPECT_EQ(d.elements, 1);
    // A refusal removes nothing, not even the empty part of the subtree.
    EXPECT_EQ(test::rowCount("tGroupTovar"), 3);

    db::exec(QString("DELETE FROM tTovar WHERE ID=%1").arg(goods));
    d = deleteGroup(10, top);
    EXPECT_EQ(d.outcome, GroupDeletion::Deleted);
    // All three groups are gone with one call; deleting the top again then reports a missing
    // group.
    EXPECT_EQ(test::rowCount("tGroupTovar"), 0);
    EXPECT_EQ(deleteGroup(10, top).outcome, GroupDeletion::Missing);
}

// Neighbours on the fifth level have the same four ancestors, so a search by path alone cannot
// tell g[4] from the group beside it. The deletion must go by the group's own ID, both when it
// looks for elements and when it removes rows.
TEST_F(GroupTreeTest, AFifthLevelGroupIsDeletedAlone) {
    const auto g = chain();
    const int beside = createGroup(kGroups, g[4], 200, "Рядом", {});
    const int goods = b.goods("Товар", {{"ParentID", g[4]}});
    EXPECT_EQ(deleteGroup(10, g[4]).outcome, GroupDeletion::NotEmpty);
    // The product moves to the neighbour: g[4] is now empty and can go, although the group beside
    // it is not.
    db::exec(QString("UPDATE tTovar SET ParentID=%1 WHERE ID=%2").arg(beside).arg(goods));
    EXPECT_EQ(deleteGroup(10, g[4]).outcome, GroupDeletion::Deleted);
    EXPECT_FALSE(groupExists(kGroups, g[4]));
    EXPECT_TRUE(groupExists(kGroups, beside));
    EXPECT_TRUE(groupExists(kGroups, g[3]));
}

// The group editor writes the code as a bound number and refuses anything else.
class GroupEditTest : public GroupTreeTest {};

// The book and the current group are set before LoadElement(-1), which has to know the book to
// propose a code and later the parent for the new row.
TEST_F(GroupEditTest, NewGroupProposesTheNextCodeAndLandsUnderTheCurrentGroup) {
    const int parent = createGroup(kGroups, 0, 7, "Родитель", {});
    TfrmGroupEdit dlg;
    dlg.SetBook(10, parent);
    dlg.LoadElement(-1);
    auto* kod = dlg.findChild<QLineEdit*>("leKod");
    auto* name = dlg.findChild<QLineEdit*>("leName");
    // The highest code in the book is the parent's 7, so the proposal is 8.
    EXPECT_EQ(kod->text(), "8");
    name->setText("Молочные продукты");
    dlg.findChild<QPushButton*>("btnSave")->click();
    // The dialog is never run, but QDialog keeps its result anyway. It starts as Rejected, so
    // Accepted proves that the save went through.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(parentsOf(dlg.GroupID()), (std::array<int, 4>{parent, 0, 0, 0}));
    EXPECT_EQ(db::scalar(QString("SELECT kod FROM tGroupTovar WHERE ID=%1").arg(dlg.GroupID())).toInt(), 8);
}

// The same dialog is used for all attempts: after a refusal it stays usable, and the corrected
// values are saved by the next click.
TEST_F(GroupEditTest, MissingFieldsAndCodesThatAreNoNumberAreRefused) {
    const int g = createGroup(kGroups, 0, 7, "Группа", {});
    TfrmGroupEdit dlg;
    dlg.SetBook(10, 0);
    dlg.LoadElement(g);
    auto* kod = dlg.findChild<QLineEdit*>("leKod");
    auto* name = dlg.findChild<QLineEdit*>("leName");
    EXPECT_EQ(name->text(), "Группа");
    name->clear();
    dlg.btnSaveClick();
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
    name->setText("Новое имя");
    // Starts with a digit on purpose: a conversion that stopped at the first other character would
    // take it for 7. The whole text has to be a number.
    kod->setText("7; DELETE FROM tTovar");
    dlg.btnSaveClick();
    EXPECT_EQ(hook.last(), "Код должен быть целым числом!");
    // The new name was valid, yet it is not written either: one bad field holds back the whole
    // row.
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tGroupTovar WHERE ID=%1").arg(g)).toString(), "Группа");
    kod->setText("9");
    dlg.btnSaveClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tGroupTovar WHERE ID=%1").arg(g)).toString(), "Новое имя");

    TfrmGroupEdit gone;
    gone.SetBook(10, 0);
    // No group has this ID. The error is reported while loading, before any save is tried.
    gone.LoadElement(9999);
    EXPECT_EQ(hook.last(), "Ошибка при передаче параметра!");
}

// The list gets its nodes from outside and knows the choice only by ID; SelectGroup() and
// SelectedGroup() are the way in and out.
TEST_F(GroupEditTest, GroupListReturnsTheChosenGroupAndEscConfirms) {
    const int a = createGroup(kGroups, 0, 1, "А", {});
    const int a1 = createGroup(kGroups, a, 2, "А1", {});
    TfrmGROUP list;
    list.SetGroups(loadGroupTree(kGroups));
    auto* tree = list.findChild<QTreeWidget*>("LGroups");
    ASSERT_TRUE(tree);
    // The groups hang below this root, so even the top group А is no top-level item of the widget.
    EXPECT_EQ(tree->topLevelItemCount(), 1); // the root "Справочник"
    list.SelectGroup(a1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key at once, so the result can be read in the next line. A plain
    // QDialog would reject on Esc; this list accepts and keeps the selected group.
    QApplication::sendEvent(&list, &esc);
    EXPECT_EQ(list.result(), QDialog::Accepted);
    EXPECT_EQ(list.SelectedGroup(), a1);
    // 0 selects the root, the same value that stands for the top level in createGroup() and
    // moveGroup(), so a caller can pass the answer on as a parent.
    list.SelectGroup(0);
    EXPECT_EQ(list.SelectedGroup(), 0);
}

} // namespace
