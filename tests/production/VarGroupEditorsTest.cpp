// The two variable-group editors, driven through their controls.
#include "production/UnitEditPAA.h"
#include "production/UnitEditPBB.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Locks.h"
#include "platform/DataGrid.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/GridInput.h"
#include "tests/fixtures/MessageHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lv;
using namespace lv::production;

namespace {

// Input and question boxes are answered by hook, so an answer must be queued before the call that
// opens the box, and several queued answers are used in the order they were given.
class VarGroupEditors : public test::DbTest {
protected:
    test::MessageHook hook;

    // Opens the in-place editor on a cell of the grid with Enter, types and
    // leaves it with Enter.
    static QString cell(ui::DataGrid* grid, int row, const QString& field) {
        // QVariant::toString turns a null into an empty string, so this helper cannot tell the two
        // apart. Where a missing value matters, the tests call isNull() on the value itself.
        return grid->rows()->value(row, field).toString();
    }
    template <class D> static void showOn(D& dlg) {
        dlg.show();
        // Qt gives a widget the keyboard focus only inside the active window, and the add and
        // delete buttons of the choice editor depend on which grid has it.
        QApplication::setActiveWindow(&dlg);
    }
};

TEST_F(VarGroupEditors, SimpleGroupCreatedEditedAndReleased) {
    int group = 0;
    {
        TfrmEditPerAA dlg;
        hook.answerInput(QStringLiteral("Размеры"));
        // Group 0 means a new one: the name is asked for inside this call, and the group already
        // has its ID and its lock when the call returns.
        dlg.OpenGroup(0);
        EXPECT_FALSE(dlg.isCancelled());
        EXPECT_TRUE(dlg.isChanged());
        group = dlg.groupId();
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("stNameGroup"))->text(), QStringLiteral("Размеры"));
        EXPECT_TRUE(IsBlocked(lock::Reference, spr::PRMGroupA, group));
        showOn(dlg);

        // Names are proposed by the row count; Insert adds to an empty grid too.
        hook.answerInput(QStringLiteral("Длина")).answerInput(QStringLiteral("Ширина"));
        test::pressKey(dlg.TabPAA, Qt::Key_Insert);
        dlg.btnAdd->click();
        // Entry 0 is the prompt for the group's name, so the variables start at 1. The proposed
        // number is the row count plus one: 0 rows give 1, then 1 row gives 2.
        EXPECT_EQ(hook.shown().at(1).value, QStringLiteral("Параметр 1"));
        EXPECT_EQ(hook.shown().at(2).value, QStringLiteral("Параметр 2"));
        ASSERT_EQ(dlg.TabPAA->rows()->rowCount(), 2);

        test::typeIntoCell(dlg.TabPAA, 0, QStringLiteral("bukva"), QStringLiteral("l"));
        test::typeIntoCell(dlg.TabPAA, 1, QStringLiteral("bukva"), QStringLiteral("w"));
        test::typeIntoCell(dlg.TabPAA, 1, QStringLiteral("name"), QStringLiteral("Ширина, мм"));
        EXPECT_EQ(cell(dlg.TabPAA, 1, QStringLiteral("name")), QStringLiteral("Ширина, мм"));
        // Only the kind and the group's ID are passed, not the dialog, so the letters must have
        // been saved as each cell was left.
        EXPECT_EQ(groupLetters(GroupKind::Simple, group), QStringLiteral("l, w"));

        // Delete asks; No keeps the variable.
        dlg.TabPAA->setCurrentIndex(dlg.TabPAA->model()->index(0, 1));
        hook.answer(MsgResult::No);
        test::pressKey(dlg.TabPAA, Qt::Key_Delete);
        EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemA")), 2);
        hook.answer(MsgResult::Yes);
        dlg.btnDel->click();
        EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemA")), 1);
        EXPECT_EQ(cell(dlg.TabPAA, 0, QStringLiteral("bukva")), QStringLiteral("w"));

        hook.answerInput(QStringLiteral("Габариты"));
        dlg.btnNameGroup->click();
        // The new name is read from the table while the dialog is still open, so renaming does not
        // wait for the editor to close.
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tPRMGroupA WHERE ID=%1").arg(group)).toString(),
                  QStringLiteral("Габариты"));
        dlg.btnCancel->click();
        EXPECT_FALSE(IsBlocked(lock::Reference, spr::PRMGroupA, group));
    }

    // A new group whose name is not given is not created.
    TfrmEditPerAA none;
    // A name of spaces alone counts as no name. The one group in the table afterwards is the one
    // made in the first half of the test.
    hook.answerInput(QStringLiteral("  "));
    none.OpenGroup(0);
    EXPECT_TRUE(none.isCancelled());
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMGroupA")), 1);
}

TEST_F(VarGroupEditors, GroupOpenElsewhereIsReadOnly) {
    // This object holds the lock on the group until the test ends, so the dialog below comes
    // second and opens read-only.
    VarGroup g(GroupKind::Simple);
    g.create(QStringLiteral("Занята"));
    simplevars::add(g.id(), QStringLiteral("Длина"));
    TfrmEditPerAA dlg;
    dlg.OpenGroup(g.id());
    showOn(dlg);
    EXPECT_TRUE(dlg.isReadOnly());
    EXPECT_FALSE(dlg.btnAdd->isEnabled());
    EXPECT_FALSE(dlg.btnNameGroup->isEnabled());
    EXPECT_EQ(dlg.TabPAA->rows()->rowCount(), 1);
    test::pressKey(dlg.TabPAA, Qt::Key_Insert);
    test::pressKey(dlg.TabPAA, Qt::Key_Delete);
    // Return on a cell would normally open the in-place editor, so its line edit has to stay
    // hidden here.
    dlg.TabPAA->setCurrentIndex(dlg.TabPAA->model()->index(0, 2));
    test::pressKey(dlg.TabPAA, Qt::Key_Return);
    EXPECT_FALSE(dlg.TabPAA->findChild<QLineEdit*>(QStringLiteral("EditTXT"))->isVisible());
    // No box at all was shown: Insert did not get as far as asking for a name, nor Delete as far
    // as asking for confirmation.
    EXPECT_TRUE(hook.shown().empty());
    dlg.close();
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::PRMGroupA, g.id())) << "the other editor's lock stays";
}

TEST_F(VarGroupEditors, ChoiceGroupParametersOptionsAndValues) {
    TfrmEditPerBB dlg;
    hook.answerInput(QStringLiteral("Фасад"));
    dlg.OpenGroup(0);
    showOn(dlg);
    const int group = dlg.groupId();

    // The dialog has one add button for three grids, and it adds to the grid with the focus. The
    // focus is therefore set before the click, and the name queued before it too.
    auto addIn = [&](ui::DataGrid* grid, const QString& name) {
        grid->setFocus();
        hook.answerInput(name);
        dlg.btnAdd->click();
    };
    addIn(dlg.TabParName, QStringLiteral("Цвет"));
    addIn(dlg.TabParName, QStringLiteral("Размер"));
    addIn(dlg.TabParName, QStringLiteral("Материал"));
    EXPECT_EQ(hook.shown().back().value, QStringLiteral("Параметр 3"));
    // The first parameter becomes current again, so the variable, the options and the values added
    // below belong to it and not to the third one.
    dlg.TabParName->setCurrentIndex(dlg.TabParName->model()->index(0, 1));

    // A parameter without options lists no variables.
    addIn(dlg.tabPerZn, QStringLiteral("Краска"));
    // The variable is stored although the grid shows no row: the list is empty because there is no
    // option to show values for.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemBB")), 1);
    EXPECT_EQ(dlg.tabPerZn->rows()->rowCount(), 0);
    // With an option its variables appear, without values.
    addIn(dlg.tabVS, QStringLiteral("Белый"));
    ASSERT_EQ(dlg.tabPerZn->rows()->rowCount(), 1);
    EXPECT_TRUE(dlg.tabPerZn->rows()->value(0, QStringLiteral("znach")).isNull());

    test::typeIntoCell(dlg.tabPerZn, 0, QStringLiteral("bukva"), QStringLiteral("k"));
    test::typeIntoCell(dlg.tabPerZn, 0, QStringLiteral("znach"), QStringLiteral("2.5"));
    // A value typed with a point comes back with a decimal comma.
    EXPECT_EQ(cell(dlg.tabPerZn, 0, QStringLiteral("znach")), QStringLiteral("2,5"));
    test::typeIntoCell(dlg.tabPerZn, 0, QStringLiteral("znach"), QString());
    // Emptying the cell removes the value's row instead of storing an empty one, and typing 3
    // afterwards creates a row again.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 0);
    test::typeIntoCell(dlg.tabPerZn, 0, QStringLiteral("znach"), QStringLiteral("3"));
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 1);

    // Another option shows the same variable with its own value.
    addIn(dlg.tabVS, QStringLiteral("Черный"));
    EXPECT_EQ(hook.shown().back().value, QStringLiteral("Значение 2"));
    EXPECT_TRUE(dlg.tabPerZn->rows()->value(0, QStringLiteral("znach")).isNull());
    // Going back to the first option brings its 3 back, which shows that the value belongs to the
    // pair of option and variable.
    dlg.tabVS->setCurrentIndex(dlg.tabVS->model()->index(0, 2));
    EXPECT_EQ(cell(dlg.tabPerZn, 0, QStringLiteral("znach")), QStringLiteral("3"));
    // Letters of a choice group come in square brackets, while the simple group above gave them
    // bare.
    EXPECT_EQ(groupLetters(GroupKind::Choice, group), QStringLiteral("[k]"));

    // Deleting the parameter takes its options, variables and values.
    dlg.TabParName->setFocus();
    // With the focus in this grid btnDel deletes a parameter, and row 0 is the one that owns both
    // options, the variable and its value.
    dlg.TabParName->setCurrentIndex(dlg.TabParName->model()->index(0, 1));
    hook.answer(MsgResult::Yes);
    dlg.btnDel->click();
    // Three parameters less one leaves two. The other three tables drop to 0 because all their
    // rows hung on the deleted parameter.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMNameBB")), 2);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarSelect")), 0);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemBB")), 0);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 0);
    EXPECT_EQ(dlg.TabParName->rows()->rowCount(), 2);
    EXPECT_TRUE(dlg.isChanged());

    // A cascade that fails changes nothing and says so.
    test::refuseWrites("no_del", "tPRMNameBB", "DELETE", "x");
    hook.answer(MsgResult::Yes);
    test::pressKey(dlg.TabParName, Qt::Key_Delete);
    EXPECT_EQ(hook.last(), QStringLiteral("Ошибка каскадного удаления!"));
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMNameBB")), 2);
}

} // namespace
