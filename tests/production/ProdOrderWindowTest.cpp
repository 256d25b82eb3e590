// The production order window as the workshop clerk drives it: opened from
// the menu, a product picked (the first one stores the order), calculated
// under the progress job, the quantity and price typed into the grid, the
// line's parameters, saved, posted and opened again.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/posting/PostDocument.h"
#include "platform/SplitButton.h"
#include "production/ProductionWindows.h"
#include "production/UnitDocZakazPRM.h"
#include "production/UnitParamProd.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/DialogHook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace lv::test {
namespace {

using production::TfrmDOCZakPro;
using production::TfrmParamProd;

// A stool of planks (the first goods, 15 at the sale price type) whose
// length "a" sets the planks: a*2. Planks are in stock.
class ProdOrderWindowTest : public DocumentWindowTest {
protected:
    void registerLibraries() override {
        DocumentWindowTest::registerLibraries();
        production::registerWindows();
    }
    // The base SetUp goes first because the lines below use what it provides: sklad, project,
    // supplier, goods and b. A failed posting of the receipt ends the set-up at the ASSERT, before
    // the stool is built.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::ProectRaschod, project);
        // The rights are a global that AnOrderTheUserMayNotEditSaysSoInItsCaption changes, so they
        // are set in full here before each test. With the third flag false the order opens
        // read-only.
        gRightsSakaz = TRights{true, true, true, true, true, true};
        const int receipt = b.receipt(QDateTime::currentDateTime().addDays(-2), sklad, supplier, {{goods[0], 100, 5}});
        ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true)) << lastError().toStdString();
        const int group = b.insert(QStringLiteral("tPRMGroupA"), {{"name", QStringLiteral("Размеры")}});
        varA = b.insert(QStringLiteral("tPRMperemA"), {{"id_group", group}, {"name", "Длина"}, {"bukva", "a"}});
        // vid_nom 2 makes the goods a product, which the order accepts, and groupIDpA ties it to
        // the group with the variable a. Goods that are no product, such as kNames[1], are refused
        // in the first test.
        stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}, {"groupIDpA", group}});
        // The composition formula a*2+1 gives one plank while the length is unset (0*2+1) and five
        // at a length of 2 (2*2+1). At 15 a plank the automatic price of one stool is therefore 15
        // or 75, and the sums expected below follow from that.
        b.insert(
            QStringLiteral("tPRMProdTab"),
            {{"id_product_bas", stool}, {"numPP", 1}, {"id_tovar", goods[0]}, {"kolvoSTR", QStringLiteral("a*2+1")}});
    }
    TfrmDOCZakPro* fromMenu() { return DocumentWindowTest::fromMenu<TfrmDOCZakPro>("N_DocSakazPro"); }
    double cell(TfrmDOCZakPro* w, const char* field) {
        return w->TabDoc()->currentValue(QString::fromLatin1(field)).toDouble();
    }
    // Makes the first line's cell in the column bound to the field current, since TabDocDblClick()
    // acts on the current cell. The column is looked up by field name and not by position; a field
    // that no column has leaves the cursor where it was.
    void goToField(TfrmDOCZakPro* w, const char* field) {
        const auto& cols = w->TabDoc()->rows()->columns();
        for (int c = 0; c < int(cols.size()); ++c)
            if (cols[c].field == QLatin1String(field))
                w->TabDoc()->setCurrentIndex(w->TabDoc()->model()->index(0, c));
    }
    int varA = 0, stool = 0;
};

TEST_F(ProdOrderWindowTest, AnOrderEnteredCalculatedPostedAndOpenedAgain) {
    TfrmDOCZakPro* w = fromMenu();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cbState->currentText(), QStringLiteral("Проект"));
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("(новый)")));
    // Goods that are no product are refused.
    w->btnAddSTR()->runCurrent();
    chooseInPicker(kNames[1]);
    EXPECT_EQ(hook.last(), ProdOrderRecord::kNotProduct);
    w->btnAddSTR()->runCurrent();
    chooseInPicker(QStringLiteral("Табурет"));
    ASSERT_FALSE(w->record().isNew());
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    // No length yet: one plank at 15.
    EXPECT_DOUBLE_EQ(cell(w, "cena"), 15);

    // The parameters: a length of 2 makes five planks.
    DialogHook dialogs;
    // The handler is installed before the double click that opens the dialog: it is handed the
    // dialog in place of a modal loop, drives it and returns its result to the window. The cast to
    // a reference throws std::bad_cast if some other dialog turns up.
    dialogs.answer([&](QDialog& d) {
        auto& p = dynamic_cast<TfrmParamProd&>(d);
        p.show();
        EXPECT_TRUE(p.btnClose->isVisible());
        // Column 3 of the first row holds the value of the variable a. The double click opens the
        // editor EditTXT for that cell, and Return takes the typed 2 over.
        p.TabT1->setCurrentIndex(p.TabT1->model()->index(0, 3));
        p.TabT1DblClick();
        auto* edit = p.TabT1->findChild<QLineEdit*>(QStringLiteral("EditTXT"));
        EXPECT_TRUE(edit && edit->isVisible());
        edit->setText(QStringLiteral("2"));
        key(edit, Qt::Key_Return);
        EXPECT_TRUE(p.btnOk->isVisible()); // changed: only "Применить" leaves
        p.pcParProd->setCurrentIndex(1);   // the materials, calculated at once
        EXPECT_EQ(p.tabMat->currentValue(QStringLiteral("kolvo")).toDouble(), 5);
        EXPECT_TRUE(p.btnClose->isVisible());
        p.btnClose->click();
        return p.result();
    });
    // The cursor has to stand on DopParam, for the same double click on kolvo or cena opens a cell
    // editor instead of the parameter dialog.
    goToField(w, "DopParam");
    w->TabDocDblClick();
    EXPECT_DOUBLE_EQ(cell(w, "cena"), 75);
    EXPECT_EQ(w->TabDoc()->currentValue(QStringLiteral("DopParam")).toString(), QStringLiteral("2 | "));

    goToField(w, "kolvo");
    w->TabDocDblClick();
    typeIntoCell(w, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(cell(w, "summa"), 150);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("150,00"));

    // More decimals than are kept: after the save and the reopening the field reads 12,35, rounded
    // to two places.
    w->edtPO->setText(QStringLiteral("12,3456"));
    ASSERT_TRUE(w->btnSaveClick());
    w->btnProvestyClick();
    const int id = w->record().id();
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tPRMDocSakaz WHERE ID=%1").arg(id)).toInt(), 1);
    // Two stools of five planks leave the stock, hence minus 10, while the product register below
    // gains the two finished stools as a plus.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=12 AND id_doc=%1").arg(id))
            .toDouble(),
        -10);
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tPRMRegDvigProd WHERE id_doc=%1").arg(id)).toDouble(), 2);
    w->btnCancelClick();
    settle();

    auto* again = openDoc<TfrmDOCZakPro>(kind::ZakPro, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->edtPO->text(), QStringLiteral("12,35"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 1);
    // A price typed into the posted order asks first, then unposts it.
    hook.answer(MsgResult::Yes);
    // The Yes is queued before the edit, since the question comes up in the middle of it.
    // Afterwards the star marks the order as changed and the line's sum is 2 x 80.
    goToField(again, "cena");
    again->TabDocDblClick();
    typeIntoCell(again, QStringLiteral("80"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tPRMDocSakaz WHERE ID=%1").arg(id)).toInt(), 0);
    EXPECT_TRUE(again->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_DOUBLE_EQ(cell(again, "summa"), 160);
    hook.setDefaultAnswer(MsgResult::No);
    again->btnCancelClick();
}

// The lines are stored as they change, marked as an edit or not: the order's
// stored total follows them at every change, so that the journal shows what
// the window shows, whether the order is saved again or not.
TEST_F(ProdOrderWindowTest, TheStoredTotalFollowsEveryChangeOfTheLines) {
    TfrmDOCZakPro* w = fromMenu();
    ASSERT_TRUE(w);
    // An order without lines is saved first, which gives it the id that stored() and journalSum()
    // look up.
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    const auto stored = [id] {
        return db::scalar(QStringLiteral("SELECT summadoc FROM tPRMDocSakaz WHERE ID=%1").arg(id)).toDouble();
    };
    // The journal's "Сумма" as it shows it.
    const auto journalSum = [id] {
        // The journal is opened anew at every call and its row is found by kind and ID together.
        // The column is found by its caption; if there is none, the returned text differs from the
        // expected sum and the test fails with a readable reason.
        auto j = journalOn(kind::ZakPro, id);
        const ui::PagedRowsModel* m = j->grid()->rows();
        const int row = m->findRow({QStringLiteral("kod"), QStringLiteral("ID")}, {kind::ZakPro, id});
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Сумма"))
                return m->data(m->index(row, c)).toString();
        return QStringLiteral("<no column>");
    };
    for (int i = 0; i < 2; ++i) {
        w->btnAddSTR()->runCurrent();
        chooseInPicker(QStringLiteral("Табурет"));
    }
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("30,00"));
    // Adding a line is no edit of the order's own: nothing to save.
    EXPECT_FALSE(w->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_DOUBLE_EQ(stored(), 30);
    w->btnProvestyClick();
    ASSERT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tPRMDocSakaz WHERE ID=%1").arg(id)).toInt(), 1);
    w->btnCancelClick();
    settle();
    EXPECT_DOUBLE_EQ(stored(), 30);
    EXPECT_EQ(journalSum(), QStringLiteral("30,00"));

    auto* again = openDoc<TfrmDOCZakPro>(kind::ZakPro, id);
    ASSERT_TRUE(again);
    const auto onLine = [&](int row, const char* field) {
        const int c = again->TabDoc()->rows()->fieldIndex(QString::fromLatin1(field));
        again->TabDoc()->setCurrentIndex(again->TabDoc()->model()->index(row, c));
    };
    const auto typeInto = [&](int row, const char* field, const QString& text) {
        onLine(row, field);
        again->TabDocDblClick();
        typeIntoCell(again, text);
    };
    // The steps run in sequence on the same order, and each total builds on the state the step
    // before left. The first line goes 3 x 15 = 45, then 3 x 20,5 = 61,5 by hand, back to 45, then
    // 3 x 17 = 51; the second adds one stool's price, 15 and later 17, until it is deleted.
    const struct {
        const char* what;
        std::function<void()> change;
        double total; // planks at 15, then at 17
    } steps[] = {
        // The first change of the posted order unposts it.
        {"quantity", [&] { typeInto(0, "kolvo", QStringLiteral("3")); }, 45 + 15},
        {"price by hand",
         [&] {
             hook.answer(MsgResult::Yes);
             typeInto(0, "cena", QStringLiteral("20,5"));
         },
         61.5 + 15},
        {"back to automatic",
         [&] {
             hook.answer(MsgResult::Yes);
             onLine(0, "fl_auto");
             again->TabDocDblClick();
         },
         45 + 15},
        {"every line calculated again",
         [&] {
             // The new price is dated yesterday so that it already applies to an order made now.
             // It reaches the lines through btnReCalcAllClick(): 3 planks and 1 plank at 17.
             b.price(goods[0], retail, QDateTime::currentDateTime().addDays(-1), 17);
             hook.answer(MsgResult::Yes);
             again->btnReCalcAllClick();
         },
         51 + 17},
        {"line deleted",
         [&] {
             onLine(1, "name_prod");
             key(again->TabDoc(), Qt::Key_Delete);
         },
         51},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_DOUBLE_EQ(stored(), s.total);
        EXPECT_EQ(again->stWsego()->text(), formatFloat(QStringLiteral("0.00"), s.total));
    }
    // Closed without saving the header: the lines and their total stay stored.
    hook.setDefaultAnswer(MsgResult::No);
    again->btnCancelClick();
    settle();
    EXPECT_DOUBLE_EQ(stored(), 51);
    EXPECT_EQ(journalSum(), QStringLiteral("51,00"));
}

// A sale refers to an order line through id_tovar with vid_tov 1. While such a row exists Delete
// is refused with kReferenced and the line stays; once the row is gone the same key removes it.
TEST_F(ProdOrderWindowTest, DeleteKeepsALineASaleRefersTo) {
    TfrmDOCZakPro* w = fromMenu();
    ASSERT_TRUE(w);
    w->btnAddSTR()->runCurrent();
    chooseInPicker(QStringLiteral("Табурет"));
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    const int line = w->TabDoc()->currentValue(QStringLiteral("idStr")).toInt();
    const int sale = b.insert(QStringLiteral("tTabRaschod"), {{"id_doc", 1}, {"id_tovar", line}, {"vid_tov", 1}});
    key(w->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(hook.last(), ProdOrderRecord::kReferenced);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    db::exec(QStringLiteral("DELETE FROM tTabRaschod WHERE ID=%1").arg(sale));
    key(w->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);
    hook.setDefaultAnswer(MsgResult::No);
    w->btnCancelClick();
}

TEST_F(ProdOrderWindowTest, AnOrderTheUserMayNotEditSaysSoInItsCaption) {
    // The order is written straight to the tables, so it can be opened twice, first without and
    // then with the right to edit. The global rights are changed before each opening.
    const int id = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad, {{"id_proect", project}});
    gRightsSakaz = TRights{true, true, false, true, true, true};
    auto* w = openDoc<TfrmDOCZakPro>(kind::ZakPro, id);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->record().isReadOnly());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заказ на производство (Только чтение)"));
    w->btnCancelClick();
    settle();

    gRightsSakaz = TRights{true, true, true, true, true, true};
    auto* editable = openDoc<TfrmDOCZakPro>(kind::ZakPro, id);
    ASSERT_TRUE(editable);
    EXPECT_EQ(editable->windowTitle(), QStringLiteral("Заказ на производство"));
    editable->btnCancelClick();
}

TEST_F(ProdOrderWindowTest, EnterInTheDiscountGoesToTheLines) {
    TfrmDOCZakPro* w = fromMenu();
    ASSERT_TRUE(w);
    w->btnAddSTR()->runCurrent();
    chooseInPicker(QStringLiteral("Табурет"));
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    w->edtSKIDKA->setFocus();
    // The window's focusWidget() is asked, which Qt keeps even when the window is not the active
    // one. Checking it first makes sure that Return starts from the discount field.
    ASSERT_EQ(w->focusWidget(), w->edtSKIDKA);
    w->edtSKIDKA->setText(QStringLiteral("10"));
    key(w->edtSKIDKA, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->TabDoc());
    // The discount was applied on the way: one plank at 15 less 10 %.
    EXPECT_EQ(w->edtSKIDKA->text(), QStringLiteral("10,00"));
    EXPECT_LT(cell(w, "cena"), 15);
    hook.setDefaultAnswer(MsgResult::No);
    w->btnCancelClick();
}

// The line's materials and substitutions are written to the tables and the dialog is used alone,
// filled by LoadLine(). A type_calc of 2 marks a material added by hand, 0 a computed one; an
// id_mat_new of 0 means a substitution without a new material, shown as НЕТ.
TEST_F(ProdOrderWindowTest, LineParametersMarkHandMadeMaterialsAndSubstitutionsWithoutAMaterial) {
    const int order = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad, {{"id_proect", project}});
    const int line = b.orderItem(order, stool, QStringLiteral("Табурет"), 1);
    b.insert(QStringLiteral("tPRMDocSakMat"),
             {{"id_doc", order}, {"id_product", line}, {"id_tovar", goods[0]}, {"kolvo", 3.0}, {"type_calc", 0}});
    b.insert(QStringLiteral("tPRMDocSakMat"),
             {{"id_doc", order}, {"id_product", line}, {"id_tovar", goods[1]}, {"kolvo", 1.0}, {"type_calc", 2}});
    b.insert(QStringLiteral("tPRMDocSakTZ"),
             {{"id_doc", order}, {"id_product", line}, {"id_mat_old", goods[0]}, {"id_mat_new", 0}});
    b.insert(QStringLiteral("tPRMDocSakTZ"),
             {{"id_doc", order}, {"id_product", line}, {"id_mat_old", goods[1]}, {"id_mat_new", goods[2]}});
    TfrmParamProd p;
    p.LoadLine(line);
    p.show();
    p.pcParProd->setCurrentIndex(2);
    EXPECT_EQ(p.tabTZ->rows()->value(0, QStringLiteral("NameNEW")).toString(), QStringLiteral("НЕТ"));
    EXPECT_EQ(p.tabTZ->rows()->value(1, QStringLiteral("NameNEW")).toString(), kNames[2]);

    // The quantity cell of the material added by hand has a red frame, that
    // of the computed one none.
    p.pcParProd->setCurrentIndex(1);
    // No cell is current while the picture is taken, so the cursor's own drawing cannot be
    // mistaken for a frame or cover it.
    p.tabMat->setCurrentIndex({});
    // The viewport is grabbed rather than the grid, because visualRect() gives cells in viewport
    // coordinates.
    const QImage shot = p.tabMat->viewport()->grab().toImage();
    const int kolvo = p.tabMat->rows()->fieldIndex(QStringLiteral("kolvo"));
    for (int row = 0; row < 2; ++row) {
        const bool byHand = p.tabMat->rows()->value(row, QStringLiteral("type_calc")).toInt() == 2;
        const QRect cell = p.tabMat->visualRect(p.tabMat->model()->index(row, kolvo));
        // Red pixels are counted along the cell's top edge, leaving out a few at each end where
        // neighbouring frames could meet. More than half the width in red counts as a frame,
        // expected for row 1 and not for row 0.
        int red = 0;
        for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
            red += shot.pixelColor(x, cell.top()) == QColor(Qt::red) ? 1 : 0;
        EXPECT_EQ(red > cell.width() / 2, byHand) << "row " << row;
    }
}

} // namespace
} // namespace lv::test
