// The product card, opened through the dispatcher and driven through its
// controls.
#include "production/ProductionWindows.h"
#include "production/UnitEditPAA.h"
#include "production/UnitEditProd.h"

#include "core/app/AplConf.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "refbooks/SelectionBuilder.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitEdCena.h"
#include "refbooks/UnitEditTovar.h"
#include "tests/fixtures/GridInput.h"
#include "tests/fixtures/MainWindowFixture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace lv;
using namespace lv::production;

namespace {

class ProductCard : public test::MainWindowTest {
protected:
    void registerLibraries() override {
        MainWindowTest::registerLibraries();
        production::registerWindows();
    }
    // gTochnostDefPRM is a global that CellsAreCheckedAndStored leaves at 3, so it is set back for
    // each test. The wardrobe is a product (vid_nom 2) and starts with the price formula a*2,
    // against which a close without saving is checked.
    void SetUp() override {
        MainWindowTest::SetUp();
        gTochnostDefPRM = 0;
        product = b.goods(QStringLiteral("Шкаф"), {{"vid_nom", 2}, {"fCena", QStringLiteral("a*2")}});
    }
    // The dialog runners set by the tests capture local variables by reference and would outlive
    // them; the empty runner removes them. gEnSaveTovar is switched off by one test and must be on
    // again for the next.
    void TearDown() override {
        ui::setDialogRunner({});
        gEnSaveTovar = true;
        MainWindowTest::TearDown();
    }

    TfrmEditProd* open(int id, const QString& name = QStringLiteral("Шкаф")) {
        return dynamic_cast<TfrmEditProd*>(shell::gOpenDoc(form::EditProd, id, name, 0, 0));
    }
    // numPP:name:quantity of the rows as the grid shows them.
    static QStringList rows(TfrmEditProd* card) {
        // A row without a quantity ends in the bare colon, as in 1:М1:. Name and quantity go into
        // one arg() call, so a percent sign in a name is not taken for a placeholder.
        QStringList out;
        auto* m = card->TabDoc->rows();
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringLiteral("%1:%2:%3")
                       .arg(m->value(r, "numPP").toInt())
                       .arg(m->value(r, "name").toString(), m->value(r, "kolvoSTR").toString());
        return out;
    }
    // The goods picker hands over one element, as a user's choice does.
    static void pick(TfrmEditProd* card, int goodsId) {
        // The button comes first, as for a user; the choice is then delivered to StrNomEdit, the
        // field through which the card receives it. The name passed along is a dummy: the rows
        // show the goods' own names.
        card->btnAddTovar->click();
        refbooks::deliverSelection(card->StrNomEdit, goodsId, QStringLiteral("x"));
    }
    // Reads the stored value, not the grid's, and keeps NULL apart from 0, which the tochnost
    // checks rely on.
    QVariant column(const QString& col, int rowId) {
        return db::scalar(QStringLiteral("SELECT %1 FROM tPRMProdTab WHERE ID=%2").arg(col).arg(rowId));
    }

    int product = 0;
};

TEST_F(ProductCard, OpensFromTheDispatcherWithItsColumns) {
    TfrmEditProd* card = open(product);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Состав изделия: Шкаф"));
    EXPECT_EQ(card->leCena->text(), QStringLiteral("a*2"));
    EXPECT_EQ(card->cbCroupPerA->currentText(), QStringLiteral("НЕТ"));
    EXPECT_TRUE(card->StrCena->text().isEmpty());
    EXPECT_EQ(active(), card);

    // Each request opens a card of its own; an unknown goods item says so.
    TfrmEditProd* missing = open(99999, QStringLiteral("?"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(hook.last(), QStringLiteral("Ошибка при передаче параметра!"));
    EXPECT_NE(missing, card);
    missing->btnAddTovar->click();
    EXPECT_EQ(windows(), 2) << "no picker for a card without a product";
}

// The way a user gets here: the goods card of a product, "Комплектация";
// the card's prices open the goods' price window.
TEST_F(ProductCard, FromTheGoodsCard) {
    const int sht = b.unit(QStringLiteral("шт"), 796);
    db::exec(
        QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1, koef_ei=1 WHERE ID=%2").arg(sht).arg(product));
    auto* goods = dynamic_cast<refbooks::TfrmEditTov*>(shell::gOpenDoc(form::EditTov, product, {}, 0, 0));
    ASSERT_TRUE(goods);
    ASSERT_TRUE(goods->btnSostav->isEnabled());
    goods->btnSostav->click();
    auto* card = dynamic_cast<TfrmEditProd*>(active());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Состав изделия: Шкаф"));
    EXPECT_EQ(card->elementId(), product);

    int shown = 0;
    // Stands in for the modal run of the dialog: the price window is recognised by its type and
    // turned down at once. Only a TfrmSetCena raises shown, so another dialog fails both the cast
    // check and the count.
    ui::setDialogRunner([&](QDialog& d) {
        auto* prices = dynamic_cast<refbooks::TfrmSetCena*>(&d);
        EXPECT_TRUE(prices);
        shown += prices != nullptr;
        return int(QDialog::Rejected);
    });
    card->btnCena->click();
    EXPECT_EQ(shown, 1);
}

TEST_F(ProductCard, MaterialsAddedOneByOneAndPickedTogether) {
    TfrmEditProd* card = open(product);
    for (int k = 1; k <= 4; ++k)
        pick(card, b.goods(QStringLiteral("М%1").arg(k)));
    EXPECT_EQ(rows(card), (QStringList{"1:М1:", "2:М2:", "3:М3:", "4:М4:"}));
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Состав изделия: Шкаф")) << "composition is written at once";

    // A product is never a material.
    pick(card, b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}}));
    EXPECT_EQ(hook.last(), QStringLiteral("Нельзя выбирать продукцию в комплектации!"));
    EXPECT_EQ(card->TabDoc->rows()->rowCount(), 4);

    // Three goods picked in the book together follow in the order picked.
    const int x = b.goods(QStringLiteral("X"));
    const int y = b.goods(QStringLiteral("Y"));
    const int z = b.goods(QStringLiteral("Z"));
    // The button fills gSelContext, which the builder below is made from, so it has to be clicked
    // first.
    card->btnPodbor->click();
    EXPECT_EQ(refbooks::gSelContext.ModeDop, refbooks::seldop::ProductComposition);
    EXPECT_EQ(refbooks::gSelContext.VidTov, 0);
    refbooks::SelectionBuilder picker(refbooks::gSelContext, 0);
    // Picked as Y, X, Z although created as X, Y, Z: rows numbered by id instead of by order of
    // picking would fail the check below.
    for (int g : {y, x, z})
        picker.add(g, false);
    // A quantity given in the picking table comes over with its row, shown as 2,5; the two left
    // alone arrive with 1.
    db::exec(QStringLiteral("UPDATE tTmpSELECT SET kolvo=2.5 WHERE id_element=%1").arg(x));
    // kMultySelect in place of a name tells the card that the number is the code of a whole
    // selection and not a goods id. Once the rows are taken over, the picking table and the field
    // are empty again, ready for the next choice.
    refbooks::deliverSelection(card->StrNomEdit, picker.code(), refbooks::kMultySelect);
    EXPECT_EQ(rows(card), (QStringList{"1:М1:", "2:М2:", "3:М3:", "4:М4:", "5:Y:1", "6:X:2,5", "7:Z:1"}));
    EXPECT_EQ(test::rowCount(QStringLiteral("tTmpSELECT")), 0);
    EXPECT_TRUE(card->StrNomEdit->text().isEmpty());
}

TEST_F(ProductCard, RowsMoveAndTheCursorFollows) {
    TfrmEditProd* card = open(product);
    for (const char* n : {"A", "B", "C"})
        pick(card, b.goods(QString::fromUtf8(n)));
    auto* grid = card->TabDoc;

    // Up on the first row and Down on the last change nothing.
    grid->selectRow(0);
    card->btnUp->click();
    EXPECT_EQ(rows(card), (QStringList{"1:A:", "2:B:", "3:C:"}));
    grid->selectRow(2);
    card->btnDown->click();
    EXPECT_EQ(rows(card), (QStringList{"1:A:", "2:B:", "3:C:"}));

    // The moved row swaps its number with its neighbour and stays current, so that pressing Up
    // again carries C on from 3 to 2 to 1.
    card->btnUp->click();
    EXPECT_EQ(rows(card), (QStringList{"1:A:", "2:C:", "3:B:"}));
    EXPECT_EQ(grid->currentValue("name").toString(), QStringLiteral("C"));
    card->btnUp->click();
    EXPECT_EQ(rows(card), (QStringList{"1:C:", "2:A:", "3:B:"}));
    EXPECT_EQ(grid->currentRowIndex(), 0);
    card->btnDown->click();
    EXPECT_EQ(rows(card), (QStringList{"1:A:", "2:C:", "3:B:"}));

    // Delete asks first; the other rows keep their numbers.
    hook.answer(MsgResult::No);
    test::pressKey(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rows()->rowCount(), 3);
    hook.answer(MsgResult::Yes);
    // The current row is C with number 2. Its number is not given to B, which keeps 3, so numPP
    // can have gaps after a deletion.
    card->btnDelTovar->click();
    EXPECT_EQ(rows(card), (QStringList{"1:A:", "3:B:"}));
}

TEST_F(ProductCard, CellsAreCheckedAndStored) {
    TfrmEditProd* card = open(product);
    pick(card, b.goods(QStringLiteral("A")));
    const int row = card->TabDoc->currentId();

    // A name has to start with a small letter: the capitals in X and P1 are refused just like the
    // digit and the underscore.
    for (const char* bad : {"1x", "X", "P1", "_a"}) {
        test::typeIntoCell(card->TabDoc, 0, QStringLiteral("bukva"), QString::fromUtf8(bad));
        EXPECT_EQ(hook.last(), QStringLiteral("Ошибка в имени переменной!\rПеременная должна начинаться с буквы!"));
    }
    // p1 is well formed but refused as taken, though no row carries it; the column stays empty
    // after the refusals.
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("bukva"), QStringLiteral("p1"));
    EXPECT_EQ(hook.last(), QStringLiteral("Переменная занята!"));
    EXPECT_TRUE(column("bukva", row).toString().isEmpty());
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("bukva"), QStringLiteral("x1"));
    EXPECT_EQ(column("bukva", row).toString(), QStringLiteral("x1"));

    // The decimal point of the typed formula comes back as a comma, and the grid is refreshed
    // without moving the cursor off column 5, the quantity.
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("kolvoSTR"), QStringLiteral("a*0.5"));
    EXPECT_EQ(card->TabDoc->rows()->value(0, "kolvoSTR").toString(), QStringLiteral("a*0,5"));
    EXPECT_EQ(card->TabDoc->currentIndex().column(), 5) << "the refresh keeps the column edited";

    // A digit typed here is stored in the row and becomes the default gTochnostDefPRM for rows
    // added later, such as B below. Clearing the cell stores NULL and leaves that default at 3.
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("tochnost"), QStringLiteral("3"));
    EXPECT_EQ(column("tochnost", row).toInt(), 3);
    EXPECT_EQ(gTochnostDefPRM, 3);
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("tochnost"), QString());
    EXPECT_TRUE(column("tochnost", row).isNull());
    EXPECT_EQ(gTochnostDefPRM, 3) << "an empty digit leaves the default";
    // Earlier messages are cleared, so that a message found next must come from the refused 2,5.
    hook.clear();
    test::typeIntoCell(card->TabDoc, 0, QStringLiteral("tochnost"), QStringLiteral("2,5"));
    EXPECT_FALSE(hook.last().isEmpty());
    EXPECT_TRUE(column("tochnost", row).isNull());

    // New rows take the default digit.
    pick(card, b.goods(QStringLiteral("B")));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT tochnost FROM tPRMProdTab WHERE numPP=2")).toInt(), 3);

    // Other columns are not edited; Esc leaves a cell as it was.
    card->TabDoc->setCurrentIndex(card->TabDoc->model()->index(0, 3));
    test::pressKey(card->TabDoc, Qt::Key_Return);
    auto* edit = card->TabDoc->findChild<QLineEdit*>(QStringLiteral("EditTXT"));
    EXPECT_FALSE(edit->isVisible());
    card->TabDoc->setCurrentIndex(card->TabDoc->model()->index(0, 5));
    test::pressKey(card->TabDoc, Qt::Key_Return);
    edit->setText(QStringLiteral("99"));
    test::pressKey(edit, Qt::Key_Escape);
    EXPECT_EQ(card->TabDoc->rows()->value(0, "kolvoSTR").toString(), QStringLiteral("a*0,5"));
}

TEST_F(ProductCard, SaveWritesTheProductColumns) {
    VarGroup g(GroupKind::Simple);
    g.create(QStringLiteral("Размеры"));
    simplevars::setLetter(simplevars::add(g.id(), QStringLiteral("Длина")), QStringLiteral("l"));
    g.release();

    TfrmEditProd* card = open(product);
    card->leCena->setText(QStringLiteral("l*3"));
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Состав изделия: Шкаф *"));
    card->leRC->clear();
    card->cbCroupPerA->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt sends for a user's choice, so the test
    // emits it for the card to take up the group and show its letter.
    emit card->cbCroupPerA->activated(1);
    EXPECT_EQ(card->stList1->text(), QStringLiteral("l"));
    ASSERT_TRUE(card->btnSaveClick());
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Состав изделия: Шкаф"));
    db::Query q(QStringLiteral("SELECT fCena, roundCena, groupIDpA, groupIDpB FROM tTovar WHERE ID=%1").arg(product));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toString("fCena"), QStringLiteral("l*3"));
    // An empty rounding is stored as 0 and not as NULL; toInt() would give 0 for both, hence the
    // second check.
    EXPECT_EQ(q.value("roundCena").toInt(), 0);
    EXPECT_FALSE(q.value("roundCena").isNull());
    EXPECT_EQ(q.toInt("groupIDpA"), g.id());
    EXPECT_EQ(q.toInt("groupIDpB"), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT ActionStr || '|' || kod_STR FROM tListActionUsers "
                                        "WHERE kod_action=610"))
                  .toString(),
              QStringLiteral("СОХРАНЕН элемент КОМПЛЕКТАЦИЯ ПРОДУКЦИИ|Шкаф"));

    // A rounding that is no whole number is refused and nothing is written.
    card->leRC->setText(QStringLiteral("1,5"));
    EXPECT_FALSE(card->btnSaveClick());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT roundCena FROM tTovar WHERE ID=%1").arg(product)).toInt(), 0);

    // "НЕТ" stores no group; edits of the rounding and the conditions count
    // as changes too.
    card->leRC->setText(QStringLiteral("-2"));
    card->cbCroupPerA->setCurrentIndex(0);
    emit card->cbCroupPerA->activated(0);
    // This save clears the changed state, so that isModified() below answers for the edit of the
    // conditions alone.
    card->btnSaveClick();
    card->leDopUSL->setText(QStringLiteral("скидка 5"));
    EXPECT_TRUE(card->isModified());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT groupIDpA FROM tTovar WHERE ID=%1").arg(product)).toInt(), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT roundCena FROM tTovar WHERE ID=%1").arg(product)).toInt(), -2);
}

// Closing unsaved with No drops the price edits, not the composition.
TEST_F(ProductCard, ClosingWithoutSaving) {
    // QPointer turns null when the card is deleted, which a plain pointer could not show.
    QPointer<TfrmEditProd> card = open(product);
    pick(card, b.goods(QStringLiteral("A")));
    card->leCena->setText(QStringLiteral("999"));
    hook.answer(MsgResult::No);
    card->btnCancelClick();
    settle();
    EXPECT_TRUE(card.isNull());
    EXPECT_EQ(hook.shown().back().text, QStringLiteral("Сохранить элемент?"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fCena FROM tTovar WHERE ID=%1").arg(product)).toString(),
              QStringLiteral("a*2"));
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMProdTab")), 1);
}

TEST_F(ProductCard, WithoutTheGoodsPermissionNothingChanges) {
    // The row is added through a card that still has the permission; the flag is switched off
    // before the second card is opened, so the keys below have a row they could act on.
    pick(open(product), b.goods(QStringLiteral("A")));
    gEnSaveTovar = false;
    TfrmEditProd* card = open(product);
    EXPECT_TRUE(card->isReadOnly());
    EXPECT_FALSE(card->saveButton()->isEnabled());
    EXPECT_FALSE(card->PanLeft->isEnabled());
    const int before = windows();
    test::pressKey(card->TabDoc, Qt::Key_Insert);
    test::pressKey(card->TabDoc, Qt::Key_Delete);
    card->TabDoc->setCurrentIndex(card->TabDoc->model()->index(0, 5));
    test::pressKey(card->TabDoc, Qt::Key_Return);
    EXPECT_FALSE(card->TabDoc->findChild<QLineEdit*>(QStringLiteral("EditTXT"))->isVisible());
    EXPECT_EQ(windows(), before);
    EXPECT_FALSE(card->btnSaveClick());
    // A new group cannot be made from it either.
    card->btnNewGrAA->click();
    EXPECT_EQ(test::rowCount(QStringLiteral("tPRMGroupA")), 0);
    card->close();
    // The refusals and the close pass without a message: shown() has stayed empty through the
    // whole test.
    EXPECT_TRUE(hook.shown().empty());
}

// "Новый/Изменить" opens the group editor; a changed group list is reloaded
// and the card's choice stays.
TEST_F(ProductCard, GroupEditorsFromTheCard) {
    TfrmEditProd* card = open(product);
    int shown = 0;
    // The runner plays the user in the group editor: it queues the name Высота for the variable
    // that btnAdd creates. The name Новая queued below is used up before the editor opens, so the
    // two answers do not mix.
    ui::setDialogRunner([&](QDialog& d) {
        ++shown;
        auto* editor = dynamic_cast<TfrmEditPerAA*>(&d);
        EXPECT_TRUE(editor);
        hook.answerInput(QStringLiteral("Высота"));
        editor->btnAdd->click();
        return int(QDialog::Accepted);
    });
    hook.answerInput(QStringLiteral("Новая"));
    card->btnNewGrAA->click();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(card->cbCroupPerA->count(), 2);
    EXPECT_EQ(card->cbCroupPerA->itemText(1), QStringLiteral("Новая"));
    EXPECT_EQ(card->cbCroupPerA->currentIndex(), 0) << "the new group waits to be chosen";
    EXPECT_FALSE(card->isModified());
    EXPECT_EQ(test::rowCount(QStringLiteral("tBlockingSprDoc")), 0) << "the editor's lock went with it";

    // Cancelling the name of a new group shows no editor.
    hook.answerInput(std::nullopt);
    card->btnNewGrAA->click();
    EXPECT_EQ(shown, 1);
}

} // namespace
