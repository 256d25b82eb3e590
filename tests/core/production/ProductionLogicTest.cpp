/*
 * Checks against a test database how a product's material rows and the groups of formula variables
 * are numbered, edited, locked and deleted. The fixture makes one product; the row tests change
 * its composition through ProdComposition, then read the outcome back with SQL, so it is the
 * stored state that counts and not what an object remembers. The group tests build from the top
 * down, since each step needs the id returned by the one before: a group, its parameters, their
 * options and variables, and last the values that join an option to a variable. Locks are tested
 * through the lifetime of VarGroup objects, so the scopes and the reset in that test are part of
 * what it checks.
 */
#include "core/production/ProdComposition.h"
#include "core/production/VarGroups.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Locks.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::production;

namespace {

// GoogleTest constructs a new fixture object for each test, so every test works on a product of
// its own and no row ids carry over in its members.
class ProductionLogic : public test::DbTest {
protected:
    // Must stay declared before product: members are initialised in declaration order, and
    // product's initialiser already calls b.
    test::Builder b;
    // The value 2 in vid_nom is what makes these goods a product. Goods made without it are
    // accepted as material, while another one made with it is refused.
    int product = b.goods(QStringLiteral("Шкаф"), {{"vid_nom", 2}});

    // numPP, material and quantity text of the product's rows, in order.
    QStringList rows(int productId = 0) {
        // An id of 0 stands for the fixture's own product, so only a test with a second product
        // has to pass one.
        ProdComposition comp(productId ? productId : product);
        // The rows come in the order of the composition's own query and are not sorted here, so
        // the comparisons in the tests check that order as well.
        db::Query q(comp.selectSql());
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.toInt("numPP")).arg(q.toString("name"), q.toString("kolvoSTR"));
        return out;
    }
    int rowId(int numPP) {
        // Finds the row that holds the number at this moment. After a deletion or a swap the same
        // number can lead to another row or to none, so a test that follows one row keeps its ID.
        return db::scalar(QStringLiteral("SELECT ID FROM tPRMProdTab WHERE id_product_bas=%1 AND numPP=%2")
                              .arg(product)
                              .arg(numPP))
            .toInt();
    }
};

// Goods and services are both accepted as material and share one run of numbers. The refused
// product must leave no row behind, which the two-row list after it proves.
TEST_F(ProductionLogic, MaterialsAreNumberedOnAndProductsRefused) {
    ProdComposition comp(product);
    const int board = b.goods(QStringLiteral("Доска"));
    const int work = b.service(QStringLiteral("Сборка"));
    EXPECT_EQ(comp.addMaterial(board, 2), ProdComposition::AddResult::Added);
    EXPECT_EQ(comp.addMaterial(work, 2), ProdComposition::AddResult::Added);
    const int other = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}});
    EXPECT_EQ(comp.addMaterial(other, 2), ProdComposition::AddResult::ProductRefused);
    EXPECT_EQ(rows(), (QStringList{"1:Доска:", "2:Сборка:"}));
    // The second argument of addMaterial ends up in tochnost.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT tochnost FROM tPRMProdTab WHERE ID=%1").arg(rowId(1))).toInt(), 2);

    // Deleting keeps the other numbers; the next row follows the largest.
    comp.deleteRow(rowId(1));
    // Only number 2 is left at this point, so the new row gets 2 + 1 = 3; the freed number 1 is
    // not used again.
    comp.addMaterial(board, 0);
    EXPECT_EQ(rows(), (QStringList{"2:Сборка:", "3:Доска:"}));
}

// Goods picked together follow the existing rows in the order they were
// picked, each with the quantity the picker held, written as a user types it.
TEST_F(ProductionLogic, MultipleChoiceFollowsInPickOrder) {
    ProdComposition comp(product);
    // Four rows come first, so the picked goods have to start at 5. Numbering that began again at
    // 1 would show up at once.
    for (int k = 1; k <= 4; ++k)
        comp.addMaterial(b.goods(QStringLiteral("М%1").arg(k)), 0);
    const int x = b.goods(QStringLiteral("X"));
    const int y = b.goods(QStringLiteral("Y"));
    const int z = b.goods(QStringLiteral("Z"));
    // Stored in the order Z, X, Y but picked X first, then Y, then Z.
    const int code = 77;
    // DopFields holds the place in the picking order and kod tells one selection from another. Z
    // is inserted first but has place 3, so reading by insertion order would give Z, X, Y and
    // fail.
    b.insert(QStringLiteral("tTmpSELECT"), {{"kod", code}, {"id_element", z}, {"kolvo", 1.0}, {"DopFields", 3.0}});
    b.insert(QStringLiteral("tTmpSELECT"), {{"kod", code}, {"id_element", x}, {"kolvo", 2.5}, {"DopFields", 1.0}});
    b.insert(QStringLiteral("tTmpSELECT"), {{"kod", code}, {"id_element", y}, {"kolvo", 12.0}, {"DopFields", 2.0}});
    // Belongs to selection 78 and repeats Y on purpose: if the filter on kod were lost, Y would be
    // added twice.
    b.insert(QStringLiteral("tTmpSELECT"), {{"kod", code + 1}, {"id_element", y}, {"kolvo", 1.0}, {"DopFields", 1.0}});

    // The result is the number of rows added. The second argument goes into tochnost of each of
    // them, which the count of rows with tochnost=3 confirms below.
    EXPECT_EQ(comp.addSelection(code, 3), 3);
    // Quantities are stored as text without needless decimals: 2.5 becomes "2,5" and 12.0 becomes
    // "12".
    EXPECT_EQ(rows(), (QStringList{"1:М1:", "2:М2:", "3:М3:", "4:М4:", "5:X:2,5", "6:Y:12", "7:Z:1"}));
    // Adding a selection uses it up: its rows leave tTmpSELECT, so the same picks cannot be added
    // a second time.
    EXPECT_EQ(test::rowCount(QStringLiteral("tTmpSELECT"), QStringLiteral("kod=77")), 0);
    EXPECT_EQ(test::rowCount(QStringLiteral("tTmpSELECT"), QStringLiteral("kod=78")), 1); // another selection stays
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMProdTab"), QStringLiteral("tochnost=3")), 3);

    // The first rows of an empty composition start at 1.
    const int other = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}});
    // Uses the rows of selection 78, which are still there only because the first call left them
    // alone.
    ProdComposition(other).addSelection(code + 1, 0);
    EXPECT_EQ(rows(other), QStringList{"1:Y:1"});
}

TEST_F(ProductionLogic, SwapExchangesNumbers) {
    ProdComposition comp(product);
    for (const char* n : {"A", "B", "C"})
        comp.addMaterial(b.goods(QString::fromUtf8(n)), 0);
    // The ID has to be taken before the swap, because afterwards number 3 belongs to B. The last
    // check then shows that the same row now carries number 2, so the numbers moved and the IDs
    // stayed.
    const int c = rowId(3);
    comp.swapNumbers(c, rowId(2));
    EXPECT_EQ(rows(), (QStringList{"1:A:", "2:C:", "3:B:"}));
    EXPECT_EQ(rowId(2), c);
}

TEST_F(ProductionLogic, RowEdits) {
    ProdComposition comp(product);
    comp.addMaterial(b.goods(QStringLiteral("A")), 0);
    const int row = rowId(1);

    // A name must begin with a small Latin letter, and an empty one is accepted too. The form is
    // judged before the reserved names: "p1" is Taken, but "P1" is NotALetter. "p4" is free
    // although "p1" and "p3" are not.
    struct LetterCase {
        const char* letter;
        ProdComposition::LetterCheck check;
    } letters[] = {{"x1", ProdComposition::LetterCheck::Ok},         {"p4", ProdComposition::LetterCheck::Ok},
                   {"", ProdComposition::LetterCheck::Ok},           {"1x", ProdComposition::LetterCheck::NotALetter},
                   {"X", ProdComposition::LetterCheck::NotALetter},  {"P1", ProdComposition::LetterCheck::NotALetter},
                   {"_a", ProdComposition::LetterCheck::NotALetter}, {"ф", ProdComposition::LetterCheck::NotALetter},
                   {"p1", ProdComposition::LetterCheck::Taken},      {"p3", ProdComposition::LetterCheck::Taken}};
    for (const LetterCase& lc : letters)
        EXPECT_EQ(ProdComposition::checkLetter(QString::fromUtf8(lc.letter)), lc.check) << lc.letter;
    EXPECT_EQ(ProdComposition::letterMessage(ProdComposition::LetterCheck::Taken),
              QStringLiteral("Переменная занята!"));

    comp.setLetter(row, QStringLiteral("x1"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT bukva FROM tPRMProdTab WHERE ID=%1").arg(row)).toString(), "x1");

    // setQuantity returns the text it stored, so a caller can show that text without reading the
    // row again. A formula is kept as a formula: in "a*0.5" only the decimal mark changes and
    // nothing is calculated.
    struct QtyCase {
        const char* typed;
        const char* stored;
    } qty[] = {{"1.5", "1,5"}, {"a*0.5", "a*0,5"}, {"2", "2"}, {"2,5", "2,5"}};
    for (const QtyCase& qc : qty) {
        EXPECT_EQ(comp.setQuantity(row, QString::fromUtf8(qc.typed)), QString::fromUtf8(qc.stored));
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT kolvoSTR FROM tPRMProdTab WHERE ID=%1").arg(row)).toString(),
                  QString::fromUtf8(qc.stored));
    }

    // Starts as false so that the first success shows parseTochnost really sets the flag.
    bool ok = false;
    EXPECT_EQ(parseTochnost(QStringLiteral("3"), &ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(parseTochnost(QStringLiteral("-2"), &ok), -2);
    // Empty text is a valid entry that means no value, so the flag has to tell it from a failure
    // such as "2,5".
    EXPECT_EQ(parseTochnost(QString(), &ok), std::nullopt);
    EXPECT_TRUE(ok);
    parseTochnost(QStringLiteral("2,5"), &ok);
    EXPECT_FALSE(ok);
    comp.setTochnost(row, 3);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT tochnost FROM tPRMProdTab WHERE ID=%1").arg(row)).toInt(), 3);
    comp.setTochnost(row, std::nullopt);
    // Checked with isNull because toInt would turn NULL into 0 and hide the difference between no
    // value and a stored 0.
    EXPECT_TRUE(db::scalar(QStringLiteral("SELECT tochnost FROM tPRMProdTab WHERE ID=%1").arg(row)).isNull());
}

// Deleting a parameter, an option or a variable takes what hangs on it.
TEST_F(ProductionLogic, ChoiceDeletesCascade) {
    // Two parameters are built so that every deletion under the first can be checked against the
    // second, which must stay whole. The loops store 2 options x 2 variables = 4 values for the
    // first, and one more is stored for the second.
    VarGroup g(GroupKind::Choice);
    g.create(QStringLiteral("Фасад"));
    const int grp = g.id();
    const int color = choicevars::addParam(grp, QStringLiteral("Цвет"));
    const int size = choicevars::addParam(grp, QStringLiteral("Размер"));
    const int white = choicevars::addOption(grp, color, QStringLiteral("Белый"));
    const int black = choicevars::addOption(grp, color, QStringLiteral("Черный"));
    const int big = choicevars::addOption(grp, size, QStringLiteral("Большой"));
    const int a = choicevars::addVariable(grp, color, QStringLiteral("Краска"));
    const int bb = choicevars::addVariable(grp, color, QStringLiteral("Лак"));
    const int c = choicevars::addVariable(grp, size, QStringLiteral("Ширина"));
    choicevars::setVariableLetter(a, QStringLiteral("a"));
    choicevars::setVariableLetter(bb, QStringLiteral("b"));
    choicevars::setVariableLetter(c, QStringLiteral("c"));
    for (int opt : {white, black})
        for (int var : {a, bb})
            choicevars::setValue(grp, color, opt, var, QStringLiteral("1"));
    choicevars::setValue(grp, size, big, c, QStringLiteral("2"));
    // Letters are bracketed by parameter, so the text shows which variables belong together.
    EXPECT_EQ(groupLetters(GroupKind::Choice, grp), QStringLiteral("[a, b], [c]"));

    // A variable goes with its value under the current option.
    choicevars::removeVariable(bb, white);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemBB"), QStringLiteral("ID=%1").arg(bb)), 0);
    // Only the value under the option passed in goes with the variable. The one left here is its
    // value under the other option, black.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB"), QStringLiteral("id_perem=%1").arg(bb)), 1);
    // An option goes with its values.
    choicevars::removeOption(black);
    // Takes the values of both variables under black, including the one left over from the removed
    // variable. White keeps the single value of the remaining variable.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB"), QStringLiteral("id_VarSel=%1").arg(black)), 0);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB"), QStringLiteral("id_VarSel=%1").arg(white)), 1);
    // A parameter goes with its options, variables and values; the other stays.
    choicevars::removeParam(color);
    // The tables are counted without a filter, so the single row left in each must be the second
    // parameter's: its name, option, variable and value.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMNameBB")), 1);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarSelect")), 1);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemBB")), 1);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 1);
    EXPECT_EQ(groupLetters(GroupKind::Choice, grp), QStringLiteral("[c]"));

    // A failure half-way leaves everything as it was.
    test::refuseWrites("no_del", "tPRMNameBB", "DELETE", "x");
    // The delete on tPRMNameBB is made to fail. The counts below must still be 1, so any option,
    // variable or value already deleted in the same call has to be rolled back with it.
    EXPECT_THROW(choicevars::removeParam(size), db::DbError);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarSelect")), 1);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMperemBB")), 1);
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 1);
}

TEST_F(ProductionLogic, ChoiceValues) {
    VarGroup g(GroupKind::Choice);
    g.create(QStringLiteral("Г"));
    const int p = choicevars::addParam(g.id(), QStringLiteral("П"));
    const int o = choicevars::addOption(g.id(), p, QStringLiteral("О"));
    const int v = choicevars::addVariable(g.id(), p, QStringLiteral("В"));
    // Reads the value through the query the module itself supplies, with the option and the
    // parameter bound. The first row is enough, since the group has only one variable.
    auto value = [&] {
        db::Query q(choicevars::variablesSql(g.id()));
        q.exec({{":pIDVarSel", o}, {":pNameID", p}});
        return q.next() ? q.value("znach") : QVariant();
    };
    EXPECT_TRUE(value().isNull());
    EXPECT_EQ(choicevars::setValue(g.id(), p, o, v, QStringLiteral("2.5")), QStringLiteral("2,5"));
    EXPECT_EQ(value().toString(), QStringLiteral("2,5"));
    choicevars::setValue(g.id(), p, o, v, QStringLiteral("3"));
    EXPECT_EQ(value().toString(), QStringLiteral("3"));
    // Setting a value again replaces it: one option and one variable share a single row.
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 1);
    // Empty text deletes the row instead of storing an empty value. The next call shows that a
    // value can be set again afterwards.
    choicevars::setValue(g.id(), p, o, v, QString());
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMVarZnachB")), 0);
    choicevars::setValue(g.id(), p, o, v, QStringLiteral("4"));
    EXPECT_EQ(value().toString(), QStringLiteral("4"));
}

// A group open in one editor opens read-only in another, and that one never
// removes the first one's lock.
TEST_F(ProductionLogic, GroupLocks) {
    // Held by pointer so that the test can end this editor, and with it the lock, while the others
    // are still open.
    auto first = std::make_unique<VarGroup>(GroupKind::Simple);
    first->create(QStringLiteral("Размеры"));
    EXPECT_FALSE(first->isReadOnly());
    EXPECT_TRUE(first->rename(QStringLiteral("Габариты")));
    // rename returns false when nothing is changed: for the name the group already has, for an
    // empty name and, further down, in a read-only editor.
    EXPECT_FALSE(first->rename(QStringLiteral("Габариты")));
    EXPECT_FALSE(first->rename(QString()));
    {
        VarGroup second(GroupKind::Simple);
        second.open(first->id());
        EXPECT_TRUE(second.isReadOnly());
        EXPECT_EQ(second.name(), QStringLiteral("Габариты"));
        EXPECT_FALSE(second.rename(QStringLiteral("Другое")));
    }
    // Runs after the second editor has been destroyed, so it proves that closing a read-only
    // editor leaves the owner's lock in place.
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::PRMGroupA, first->id()));
    // The same lock kind of the other group kind is a different lock.
    VarGroup choice(GroupKind::Choice);
    // Uses the same number as the locked simple group on purpose: the lock depends on the kind of
    // group as well as on the id.
    choice.open(first->id());
    EXPECT_FALSE(choice.isReadOnly());
    // Copied before the reset, because first is null afterwards and the id is still needed to ask
    // about the lock.
    const int id = first->id();
    first.reset();
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::PRMGroupA, id));

    // Two groups of one name are two groups.
    VarGroup again(GroupKind::Simple);
    again.create(QStringLiteral("Габариты"));
    EXPECT_NE(again.id(), id);
    simplevars::setLetter(simplevars::add(again.id(), QStringLiteral("Длина")), QStringLiteral("l"));
    simplevars::setLetter(simplevars::add(again.id(), QStringLiteral("Ширина")), QStringLiteral("w"));
    // Simple groups have no parameters, so their letters are listed without the brackets used for
    // choice groups.
    EXPECT_EQ(groupLetters(GroupKind::Simple, again.id()), QStringLiteral("l, w"));
    // The first group still counts here: destroying its editor released the lock but did not
    // delete the group.
    EXPECT_EQ(listGroups(GroupKind::Simple).size(), 2u);
}

} // namespace
