// The goods card, its prices and its instruction label, used as a storekeeper
// uses them: from the goods book, with the card's own controls.
#include "core/app/AplConf.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/serial/ScanPort.h"
#include "core/services/Barcodes.h"
#include "core/services/Locks.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/SelectionEdit.h"
#include "platform/report/RenderedReport.h"
#include "refbooks/EditTovLogic.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitDopInfo.h"
#include "refbooks/UnitEdCena.h"
#include "refbooks/UnitEdTC.h"
#include "refbooks/UnitEditTovar.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Works the goods card as a window in the main window, with units made ready because a card cannot
// be saved without one. Rows are prepared either directly in the database with item() or through
// the card with newCard(); open() covers both stored and new cards by the sign of its argument.
// The tests look at three places: the widgets, the last message in hook, and the row in tTovar
// through column(). The price tests further down derive from this class and add price types.
class EditTovTest : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The IDs are kept because item() and newCard() choose units by ID. These are the first
        // two units in the table, which the in-store barcode test counts on.
        sht = b.unit("шт", 796);
        kg = b.unit("кг", 166);
    }
    // A positive ID opens that item, 0 a new card at the top level, and a negative one a new card
    // in the group with that ID: open(-group).
    TfrmEditTov* open(int id) { return dynamic_cast<TfrmEditTov*>(gOpenDoc(form::EditTov, id, {}, 0, 0)); }
    // Stores an item without the card. Base and main unit are the same with factor 1, which the
    // card shows as CheckBasEI ticked; extra columns are added after these, for example
    // {"vid_nom", 2} for a product.
    int item(const QString& name, const db::ColumnValues& extra = {}) {
        db::ColumnValues v{{"id_bas_ei", sht}, {"id_osn_ei", sht}, {"koef_ei", 1.0}};
        v.insert(v.end(), extra.begin(), extra.end());
        return b.goods(name, v);
    }
    static QString column(int id, const char* name) {
        return db::scalar(QString("SELECT %1 FROM tTovar WHERE ID=%2").arg(name).arg(id)).toString();
    }
    // A new card filled in with what a save needs.
    TfrmEditTov* newCard(const QString& name, int group = 0) {
        // With the default group, -0 is 0 and the card is a top-level one.
        TfrmEditTov* e = open(-group);
        e->leName->setText(name);
        e->leBasEd->choose(sht, "шт");
        return e;
    }

    int sht = 0;
    int kg = 0;
};

TEST_F(EditTovTest, ANewCardInAGroupStartsFromTheGroupAndTheLastCardAndGetsItsCodeAtTheFirstSave) {
    const int group = b.goodsGroup("Молочные продукты");
    item("Сыр"); // code 1

    TfrmEditTov* top = open(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->windowTitle(), "Элемент справочника");
    EXPECT_EQ(top->leName->text(), "") << "a card at the top level has no group name to offer";
    EXPECT_TRUE(top->CheckBasEI->isChecked());
    EXPECT_EQ(top->leOtdelKas->text(), "1");
    EXPECT_EQ(top->leNDS->text(), "0");
    EXPECT_TRUE(top->StrCenaReal->text().endsWith("НЕ УСТАНОВЛЕНА!"));
    top->btnCancelClick();
    settle();

    TfrmEditTov* e = open(-group);
    EXPECT_EQ(e->leName->text(), "Молочные продукты");
    // Proposed, and selected: the name typed replaces it.
    EXPECT_EQ(e->focusWidget(), e->leName);
    EXPECT_EQ(e->leName->selectedText(), "Молочные продукты");
    // Unlike the counterparty and warehouse editors, the card proposes no code; 2, the one after
    // the cheese's 1, is given by the save.
    EXPECT_EQ(e->leKod->text(), "");
    EXPECT_FALSE(e->btnNote->isEnabled()) << "the instruction belongs to a saved item";
    e->leName->setText("Молоко 3,2%");
    EXPECT_EQ(e->windowTitle(), "Элемент справочника *");
    e->leProisvod->setText("Молокозавод №1");
    e->leBasEd->choose(kg, "кг");
    e->leArtic->setText("М-32");
    e->leNDS->setText("10");
    // The field started as "1", so it is emptied to show that the save, not the form's default,
    // supplies the 1.
    e->leOtdelKas->clear();
    ASSERT_TRUE(e->btnSaveClick());
    const int id = e->elementId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(e->windowTitle(), "Элемент справочника");
    EXPECT_EQ(e->leKod->text(), "2");
    EXPECT_EQ(column(id, "kod"), "2");
    EXPECT_EQ(column(id, "ParentID"), QString::number(group));
    EXPECT_EQ(column(id, "typefields"), "1");
    EXPECT_EQ(column(id, "kasOtdel"), "1") << "an empty department is 1";
    EXPECT_EQ(column(id, "id_osn_ei"), QString::number(kg)) << "only the base unit: the main unit is it";
    EXPECT_EQ(column(id, "koef_ei"), "1");
    EXPECT_EQ(column(id, "ndsStavka"), "10");
    // The first save is logged as a creation and the later one with a text starting with СОХРАНЕН.
    // The count of 1 after the second save shows that the creation did not log both.
    EXPECT_EQ(test::rowCount("tListActionUsers",
                             "kod_action=610 AND kod_INT=2 AND ActionStr='СОЗДАН элемент справочника номенклатуры' "
                             "AND kod_STR='Молоко 3,2%'"),
              1);
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::Tovar, id));
    EXPECT_TRUE(e->btnNote->isEnabled());

    // The next save changes the same item; the code stays.
    e->leName->setText("Молоко 3,2% 1 л");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(e->elementId(), id);
    EXPECT_EQ(test::rowCount("tTovar"), 2);
    EXPECT_EQ(column(id, "kod"), "2");
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=610 AND ActionStr LIKE 'СОХРАНЕН%'"), 1);

    // The next new card starts with this card's producer and base unit.
    TfrmEditTov* next = open(-group);
    // These come from the card saved last, which is still open beside this one.
    EXPECT_EQ(next->leProisvod->text(), "Молокозавод №1");
    EXPECT_EQ(next->leBasEd->elementId(), kg);
    EXPECT_EQ(next->leBasEd->text(), "кг");
}

TEST_F(EditTovTest, TheGoodsBookOpensTheCardForANewAndForTheCurrentItem) {
    const int group = b.goodsGroup("Напитки");
    const int id = item("Квас", {{"ParentID", group}, {"artikul", "К-1"}, {"prorisv", "Очаково"}});
    auto* book = dynamic_cast<TfrmDblSpr*>(gOpenSpr(spr::Tovar, mode::Browse, nullptr, 0));
    ASSERT_TRUE(book);
    DblSprPane* pane = book->pane();
    pane->OpenGroup(group);
    ASSERT_TRUE(pane->grid()->locateId(id));
    pane->btnEditClick();
    auto* e = dynamic_cast<TfrmEditTov*>(active());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->leName->text(), "Квас");
    EXPECT_EQ(e->leArtic->text(), "К-1");
    EXPECT_EQ(e->leProisvod->text(), "Очаково");
    EXPECT_EQ(e->leBasEd->text(), "шт");
    EXPECT_TRUE(e->CheckBasEI->isChecked());

    pane->btnNewClick();
    auto* fresh = dynamic_cast<TfrmEditTov*>(active());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, e);
    EXPECT_EQ(fresh->leName->text(), "Напитки");
    fresh->leName->setText("Морс");
    fresh->leBasEd->choose(sht, "шт");
    ASSERT_TRUE(fresh->btnSaveClick());
    EXPECT_EQ(pane->grid()->rows()->findRow("name", "Морс") >= 0, true) << "the book shows the new item";
}

TEST_F(EditTovTest, TabFollowsTheCardRowByRow) {
    TfrmEditTov* e = open(0);
    // leBasEd is a compound control, so its inner edit is listed: that is what takes the focus.
    const QList<QWidget*> order = {e->leName,           e->leKod,    e->leArtic,    e->cbVidNom,       e->leShtrihKod,
                                   e->btnCrteateShtrih, e->cbShtrih, e->leProisvod, e->leBasEd->edit()};
    // The control Tab goes to: the next one in the chain that takes it.
    const auto next = [](QWidget* w) {
        // Steps at least once, then past widgets without Tab focus, such as labels. It looks at
        // the focus policy alone, so a disabled or hidden control still counts as a stop.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (int i = 1; i < order.size(); ++i)
        EXPECT_EQ(next(order[i - 1]), order[i])
            << order[i - 1]->objectName().toStdString() << " -> " << next(order[i - 1])->objectName().toStdString();
    // The last field before the buttons leads to "Цены".
    EXPECT_EQ(next(e->leKoment), e->btnCena);
}

TEST_F(EditTovTest, ABarcodeBelongsToOneItem) {
    const int milk = item("Молоко", {{"shtrich", "4600000000011"}});
    TfrmEditTov* e = newCard("Кефир");
    e->leShtrihKod->setText("4600000000011");
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Штрих код не уникальный!");
    EXPECT_EQ(test::rowCount("tTovar"), 1);
    e->leShtrihKod->setText("4600000000028");
    EXPECT_TRUE(e->btnSaveClick());

    // An item saved with its own barcode unchanged passes.
    TfrmEditTov* own = open(milk);
    // The search for duplicates has to leave out the item being saved, or no item with a barcode
    // could be saved twice.
    own->leKoment->setText("пастеризованное");
    EXPECT_TRUE(own->btnSaveClick());
    // ... and cannot take the other one's.
    own->leShtrihKod->setText("4600000000028");
    // This barcode went to the kefir card above, so the save is refused and the milk keeps its
    // stored one.
    EXPECT_FALSE(own->btnSaveClick());
    EXPECT_EQ(column(milk, "shtrich"), "4600000000011");
}

TEST_F(EditTovTest, TheInStoreBarcodeIsTheCoresEan13OfCodeAndBaseUnit) {
    // A unit with ID 5.
    for (int i = 0; i < 3; ++i)
        b.unit(QString("ед%1").arg(i));
    TfrmEditTov* e = newCard("Печенье");
    // SetUp() made units 1 and 2 and the loop 3, 4 and 5, so the last, ед2, has ID 5.
    e->leBasEd->choose(5, "ед2");
    e->leKod->setText("123");
    e->btnCrteateShtrihClick();
    ASSERT_GT(e->elementId(), 0) << "a new card is saved first";
    // Code 123 and unit 5 are padded with zeros after the leading 2, and the last digit is the
    // EAN-13 check digit. With weights 1 and 3 in turn the sum is 2 + 1 + 2*3 + 3 + 5*3 = 27, and
    // 3 completes it to 30.
    EXPECT_EQ(e->leShtrihKod->text(), "2000001230053");
    // The literal fixes the format, the call ties the card to the shared function; both are needed
    // to notice a change in either.
    EXPECT_EQ(e->leShtrihKod->text(), MakeEAN13Prefix2(123, 5));
    EXPECT_TRUE(e->isModified()) << "stored by the next save";
    // The save that gave the card its ID ran before the barcode was built, so the column is still
    // empty.
    EXPECT_EQ(column(e->elementId(), "shtrich"), "");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(column(e->elementId(), "shtrich"), "2000001230053");

    // Without a base unit there is nothing to build it from.
    e->leBasEd->clear();
    e->btnCrteateShtrihClick();
    EXPECT_EQ(hook.last(), "Необходимо выбрать единицу измерения,\rи код номенклатуры");
}

TEST_F(EditTovTest, ABarcodeReadByTheScannerFillsTheField) {
    TfrmEditTov* e = newCard("Сок");
    // Old content, to show that a reading replaces the field and is not appended to it.
    e->leShtrihKod->setText("1");
    gScanText.push("4607001234565");
    e->TimerShtrih->start();
    // The handler is called directly, so the test neither waits for the interval nor needs a port;
    // it takes the text from gScanText and stops the timer itself.
    e->TimerShtrihTimer();
    EXPECT_EQ(e->leShtrihKod->text(), "4607001234565");
    EXPECT_FALSE(e->TimerShtrih->isActive());

    // A port that does not open is said and the box unticked.
    gNumComPortShtrih = "200";
    e->cbShtrih->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand after the box is
    // ticked.
    e->cbShtrihClick(true);
    // Device numbers start at 0 and COM numbers at 1: COM200 is ttyS199.
    EXPECT_TRUE(hook.last().startsWith("Ошибка при открытии порта: COM200!!!\r/dev/ttyS199"))
        << hook.last().toStdString();
    EXPECT_FALSE(e->cbShtrih->isChecked());
    EXPECT_FALSE(gScanPortOpen);
}

TEST_F(EditTovTest, ChecksComeBeforeAnyWrite) {
    TfrmEditTov* e = newCard("Мука");
    // The main unit is left empty in each case, yet it is reported only in the first, where the
    // numbers are good: parsing and range checks come before it. A zero factor, a negative rate
    // and a negative department are out of range. "1e999" exceeds what a double holds, and "1,5"
    // is no whole department number, so both fail as numbers.
    const struct {
        const char* koef;
        const char* nds;
        const char* dept;
        const char* minOst;
        bool onlyBase;
        const char* message;
    } cases[] = {
        {"1", "0", "1", "", false, "Необходимо выбрать основную ед.измерения!"},
        {"0", "0", "1", "", false, "Ошибка заполнения полей!"},
        {"2", "-1", "1", "", false, "Ошибка заполнения полей!"},
        {"2", "0", "-3", "", false, "Ошибка заполнения полей!"},
        {"абв", "0", "1", "", false, "Ошибка при заполнении числовых полей!"},
        {"2", "1e999", "1", "", false, "Ошибка при заполнении числовых полей!"},
        {"2", "0", "1,5", "", false, "Ошибка при заполнении числовых полей!"},
        {"2", "0", "1", "много", false, "Ошибка при заполнении числовых полей!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        e->CheckBasEI->setChecked(c.onlyBase);
        e->leOsnEd->clear();
        e->leKoefEdIsm->setText(c.koef);
        e->leNDS->setText(c.nds);
        e->leOtdelKas->setText(c.dept);
        e->leMinOST->setText(c.minOst);
        EXPECT_FALSE(e->btnSaveClick());
        EXPECT_EQ(hook.last(), QString::fromUtf8(c.message));
        EXPECT_EQ(test::rowCount("tTovar"), 0);
    }
    // The required fields are checked before the numbers: leMinOST still holds "много" from the
    // last case. The text names both fields although the unit is filled in.
    e->leName->clear();
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!\r1. Наименование номенклатуры\r2. Единица измерения");

    // A main unit with its factor.
    e->leName->setText("Мука");
    e->CheckBasEI->setChecked(false);
    e->leOsnEd->choose(kg, "кг");
    // A decimal comma is accepted and stored as 0.5.
    e->leKoefEdIsm->setText("0,5");
    e->leNDS->setText("10");
    e->leOtdelKas->setText("2");
    // Empty is allowed here and stored as 0, while text such as "много" was refused above.
    e->leMinOST->clear();
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(column(e->elementId(), "id_osn_ei"), QString::number(kg));
    EXPECT_EQ(column(e->elementId(), "koef_ei"), "0.5");
    EXPECT_EQ(column(e->elementId(), "min_ost"), "0");
}

TEST_F(EditTovTest, AProductUsedByAnOrderStaysAProductAndAFormerProductLosesItsComposition) {
    const int product = item("Стол", {{"vid_nom", 2}});
    const int board = item("Доска");
    b.insert("tPRMProdTab", {{"id_product_bas", product}, {"numPP", 1}, {"id_tovar", board}});
    const int order = b.productionOrder(QDateTime::currentDateTime(), b.warehouse("Цех"), b.warehouse("Склад"));
    const int line = b.orderItem(order, product, "Стол", 1);

    TfrmEditTov* e = open(product);
    EXPECT_TRUE(e->btnSostav->isVisibleTo(e));
    EXPECT_FALSE(e->leShtrihKod->isEnabled()) << "a product's barcode comes from its order";
    // The check runs as the kind is changed, not at the save. The box goes back to 2, and the
    // forbidden attempt must not leave the card marked as modified.
    e->cbVidNom->setCurrentIndex(0);
    EXPECT_EQ(hook.last(), "Имеются ссылки в документах,\rизменение запрещено!");
    EXPECT_EQ(e->cbVidNom->currentIndex(), 2);
    EXPECT_FALSE(e->isModified());

    // Without the order it may become goods; a failed save keeps the
    // composition with the kind.
    db::exec(QString("DELETE FROM tPRMDocSakTab WHERE ID=%1").arg(line));
    // The order itself is still there; it was its line that held the product back.
    e->cbVidNom->setCurrentIndex(0);
    EXPECT_EQ(e->cbVidNom->currentIndex(), 0);
    EXPECT_FALSE(e->btnSostav->isVisibleTo(e));
    // Makes the UPDATE of tTovar fail. Deleting the composition and changing the kind must succeed
    // or fail together: otherwise a product would be left without its composition.
    test::refuseWrites("no_goods", "tTovar", "UPDATE", "занято");
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(test::rowCount("tPRMProdTab"), 1);
    EXPECT_EQ(column(product, "vid_nom"), "2");
    test::allowWrites("no_goods", "tTovar");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(test::rowCount("tPRMProdTab"), 0);
    EXPECT_EQ(column(product, "vid_nom"), "0");
}

TEST_F(EditTovTest, GoodsOnADocumentLineCannotBecomeAProduct) {
    const int nails = item("Гвозди");
    const int sold = item("Шурупы");
    const int service = item("Доставка", {{"vid_nom", 1}});
    const int sklad = b.warehouse("Склад");
    const int ka = b.counterparty("Поставщик");
    b.receipt(QDateTime::currentDateTime(), sklad, ka, {{nails, 1, 10}});
    b.sale(QDateTime::currentDateTime(), sklad, ka, {{sold, 1, 10}});
    // One item is on a receipt and the other on a sale, so both kinds of document line are tried.
    for (int id : {nails, sold}) {
        TfrmEditTov* e = open(id);
        e->cbVidNom->setCurrentIndex(2);
        EXPECT_EQ(hook.last(), "Имеются ссылки в документах,\rизменение запрещено!");
        EXPECT_EQ(e->cbVidNom->currentIndex(), 0);
        e->cbVidNom->setCurrentIndex(1); // goods and services may trade places
        EXPECT_EQ(e->cbVidNom->currentIndex(), 1);
    }
    // The refusals from the loop must go, since the end of the test expects no message at all.
    hook.clear();
    TfrmEditTov* free = open(service);
    free->cbVidNom->setCurrentIndex(2);
    EXPECT_EQ(free->cbVidNom->currentIndex(), 2);
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(EditTovTest, ACardIsReadOnlyWhileEditedElsewhereOrWithoutThePermission) {
    const int id = item("Сахар");
    ASSERT_TRUE(SetBlocking(lock::Reference, spr::Tovar, id, true));
    TfrmEditTov* locked = open(id);
    EXPECT_TRUE(locked->isReadOnly());
    EXPECT_FALSE(locked->saveButton()->isEnabled());
    EXPECT_FALSE(locked->btnCena->isEnabled());
    EXPECT_TRUE(locked->leName->isReadOnly());
    EXPECT_FALSE(locked->leBasEd->selectButton()->isEnabled());
    locked->btnCancelClick();
    settle();
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::Tovar, id)) << "the other user's lock stays";
    // Freed here so that below only the missing permission can make the card read-only.
    SetBlocking(lock::Reference, spr::Tovar, id, false);

    // A user of level 2 neither saves nor prices goods, new cards included.
    withdrawEditPermissions();
    for (int which : {id, 0}) {
        TfrmEditTov* e = open(which);
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_FALSE(e->saveButton()->isEnabled());
        EXPECT_FALSE(e->btnCena->isEnabled());
        // The handlers are called past their disabled buttons: saving and pricing must each refuse
        // by themselves.
        EXPECT_FALSE(e->btnSaveClick());
        e->btnCenaClick();
        EXPECT_EQ(hook.last(), "Установлены ограничения!");
        // Emptied so that the close can be shown to ask nothing.
        hook.clear();
        e->btnCancelClick();
        settle();
        EXPECT_TRUE(hook.texts().isEmpty()) << "nothing to save, nothing asked";
    }
    EXPECT_EQ(test::rowCount("tTovar"), 1);
}

TEST_F(EditTovTest, ClosingAChangedCardAsksAndSaves) {
    const int id = item("Соль");
    TfrmEditTov* e = open(id);
    e->leKoment->setText("йодированная");
    hook.answer(MsgResult::Yes);
    // The answer is set beforehand; the card has to ask even when it is closed from outside rather
    // than with Cancel.
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_TRUE(hook.contains("Сохранить элемент?"));
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(column(id, "koment"), "йодированная");
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::Tovar, id));
}

// ---------------------------------------------------------------------------
// Prices

class SetCenaTest : public EditTovTest {
protected:
    void SetUp() override {
        // Must run first: item() below uses sht, which is 0 until then.
        EditTovTest::SetUp();
        goodsId = item("Хлеб");
        retail = b.priceType("Розница");
        wholesale = b.priceType("Опт");
    }
    int goodsId = 0;
    int retail = 0;
    int wholesale = 0;
};

TEST_F(SetCenaTest, APriceIsSetOncePerDayAndTheHistoryRunsByDate) {
    TfrmSetCena w;
    w.SetTovar(goodsId);
    ASSERT_EQ(w.cbTypeCen->count(), 2);
    EXPECT_EQ(w.cbTypeCen->currentText(), "Опт") << "types by name";
    EXPECT_TRUE(w.DBGridSpr->isEmpty());
    EXPECT_EQ(w.dtpDateCena->date(), QDate::currentDate());
    w.cbTypeCen->setCurrentIndex(w.cbTypeCen->findText("Розница"));

    w.leCena->setText("12.50");
    w.btnSetCenaClick();
    // Either decimal sign is accepted; the field is rewritten with a comma and without the
    // trailing zero.
    EXPECT_EQ(w.leCena->text(), "12,5");
    w.leCena->setText("13");
    w.btnSetCenaClick();
    // Type and date are the same as for 12,5, so the second price overwrites the first.
    EXPECT_EQ(test::rowCount("tCena", QString("Id_Tovar=%1").arg(goodsId)), 1) << "today's price replaced";
    EXPECT_DOUBLE_EQ(GetPrice(goodsId, retail, QDateTime::currentDateTime()), 13);

    // Earlier days go before it; a price of 0 or less is ignored.
    w.dtpDateCena->setDate(QDate::currentDate().addDays(-30));
    w.leCena->setText("11");
    w.btnSetCenaClick();
    // The date ten days back has no price yet, so a wrongly stored value would appear as a third
    // row. Text that is no number is reported instead.
    for (const char* bad : {"0", "-5"}) {
        w.dtpDateCena->setDate(QDate::currentDate().addDays(-10));
        w.leCena->setText(bad);
        w.btnSetCenaClick();
    }
    w.leCena->setText("двенадцать");
    w.btnSetCenaClick();
    EXPECT_EQ(hook.last(), "Ошибка при заполнении числовых полей!");
    ASSERT_EQ(w.DBGridSpr->rows()->rowCount(), 2);
    // Row 0 is the price of thirty days ago, though it was entered after today's.
    EXPECT_DOUBLE_EQ(w.DBGridSpr->rows()->value(0, "Cena").toDouble(), 11);
    EXPECT_DOUBLE_EQ(w.DBGridSpr->rows()->value(1, "Cena").toDouble(), 13);

    // Opened again it offers today's price for today; a row clicked is copied.
    TfrmSetCena again;
    again.SetTovar(goodsId);
    again.cbTypeCen->setCurrentIndex(again.cbTypeCen->findText("Розница"));
    EXPECT_EQ(again.leCena->text(), "13");
    EXPECT_EQ(again.dtpDateCena->date(), QDate::currentDate());
    EXPECT_TRUE(again.DBGridSpr->rows()->rowCount() == 2);
    again.DBGridSpr->selectRow(0);
    // Deletes the selected row, the 11 of thirty days ago, and leaves today's 13.
    again.btndelCenaClick();
    EXPECT_EQ(test::rowCount("tCena"), 1);
    EXPECT_DOUBLE_EQ(again.DBGridSpr->rows()->value(0, "Cena").toDouble(), 13);

    // The other type has its own history.
    again.cbTypeCen->setCurrentIndex(again.cbTypeCen->findText("Опт"));
    EXPECT_TRUE(again.DBGridSpr->isEmpty());
}

TEST_F(SetCenaTest, TheCardOpensThePricesAndShowsTodaysSalePrice) {
    // The label shows the price of the type set here as the user's default, so the dialog below
    // has to price Розница.
    test::setUserDefault(1, defopt::TypeCenaRaschod, retail);
    TfrmEditTov* e = open(goodsId);
    EXPECT_EQ(e->StrCenaReal->text(), "Цена реализации: НЕ УСТАНОВЛЕНА!");
    test::DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmSetCena&>(d);
        w.cbTypeCen->setCurrentIndex(w.cbTypeCen->findText("Розница"));
        w.leCena->setText("45,9");
        w.btnSetCenaClick();
        // The price is stored by btnSetCenaClick(), so the label has to be refreshed even when the
        // dialog ends as rejected.
        return int(QDialog::Rejected);
    });
    e->btnCena->click();
    EXPECT_EQ(dialogs.shown(), QStringList{"frmSetCena"});
    EXPECT_EQ(e->StrCenaReal->text(), "Цена реализации: 45,90 руб");
}

TEST_F(SetCenaTest, PriceTypesAreAddedAndRenamedFromThePriceWindow) {
    TfrmSetCena w;
    w.SetTovar(goodsId);
    test::DialogHook dialogs;
    // One answer per dialog, used in the order they open: new, edit, edit, new.
    dialogs
        .answer([&](QDialog& d) {
            auto& tc = dynamic_cast<TfrmEdTC&>(d);
            EXPECT_EQ(tc.windowTitle(), "Тип цены: НОВЫЙ");
            EXPECT_TRUE(tc.saveButton()->isEnabled());
            tc.saveButton()->click(); // no name yet: stored all the same
            EXPECT_FALSE(hook.contains("Не заполнены"));
            return tc.result();
        })
        .answer([&](QDialog& d) {
            auto& tc = dynamic_cast<TfrmEdTC&>(d);
            EXPECT_EQ(tc.windowTitle(), "Тип цены");
            // Save starts disabled for a stored type and enabled for a new one.
            EXPECT_FALSE(tc.saveButton()->isEnabled()) << "nothing changed yet";
            tc.leName->setText("Мелкий опт");
            tc.cbNDSinCena->setChecked(true);
            EXPECT_EQ(tc.windowTitle(), "Тип цены *");
            EXPECT_TRUE(tc.saveButton()->isEnabled());
            tc.saveButton()->click();
            return tc.result();
        })
        .answer([&](QDialog& d) {
            auto& tc = dynamic_cast<TfrmEdTC&>(d);
            EXPECT_TRUE(tc.cbNDSinCena->isChecked());
            tc.leName->setText("Мелкооптовая");
            tc.saveButton()->click();
            return tc.result();
        })
        .answer([&](QDialog& d) {
            dynamic_cast<TfrmEdTC&>(d).leName->setText("не сохранится");
            return int(QDialog::Rejected);
        });
    w.btnNewTCClick();
    EXPECT_EQ(w.cbTypeCen->currentText(), "") << "the new type is chosen";
    EXPECT_EQ(test::rowCount("tTypeCena", "name='' AND ndsVSumme=0"), 1);
    w.btnEditTCClick(); // named afterwards
    EXPECT_EQ(w.cbTypeCen->currentText(), "Мелкий опт");
    EXPECT_EQ(test::rowCount("tTypeCena", "name='Мелкий опт' AND ndsVSumme=1"), 1);
    w.btnEditTCClick();
    EXPECT_EQ(w.cbTypeCen->currentText(), "Мелкооптовая");
    w.btnNewTCClick();
    // Two from SetUp() and one added here; the rejected dialog stored nothing.
    EXPECT_EQ(test::rowCount("tTypeCena"), 3);
}

// ---------------------------------------------------------------------------
// Instruction label

TEST_F(EditTovTest, TheInstructionLabelPrintsTheLinesItHolds) {
    const int id = item("Клей");
    test::installReportProject("RepCenniks.html");
    TfrmDopInfo w;
    w.LoadElement(id);
    EXPECT_EQ(w.MemoTXT->toPlainText(), "");
    EXPECT_EQ(w.leNumRS->text(), "");
    QStringList lines;
    // One more than the 13 lines the small label takes, so the cut and the warning colour both
    // show.
    for (int i = 1; i <= 14; ++i)
        lines << QString("строка %1").arg(i);
    w.MemoTXT->setPlainText(lines.join('\n'));
    EXPECT_EQ(w.MemoTXT->palette().color(QPalette::Text), QColor(Qt::red)) << "14 lines do not fit 58x30";
    // Index 0 is the 58x30 label and 1 the 58x40; the colour has to be worked out again when the
    // size changes.
    w.cbTypeRep->setCurrentIndex(1);
    EXPECT_NE(w.MemoTXT->palette().color(QPalette::Text), QColor(Qt::red)) << "they fit 58x40";
    w.cbTypeRep->setCurrentIndex(0);

    test::ReportHook reports;
    w.btnPrintClick();
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), "Instr58x30");
    const QString text = reports.last().plainText();
    // Text beyond the label is left out of the print, while the window keeps all 14 lines for the
    // larger size.
    EXPECT_TRUE(text.contains("строка 13"));
    EXPECT_FALSE(text.contains("строка 14"));
    EXPECT_FALSE(text.contains("ГОСТ")) << "no standard line without a standard";
    // The label was built from the window's text, which is not stored until btnSaveClick().
    EXPECT_EQ(column(id, "note_work"), "") << "printing does not save";

    w.leNumRS->setText("ГОСТ 123-99");
    w.cbTypeRep->setCurrentIndex(1);
    w.btnPrintClick();
    EXPECT_EQ(reports.last().reportName(), "Instr58x40");
    EXPECT_TRUE(reports.last().plainText().contains("строка 14"));
    EXPECT_TRUE(reports.last().plainText().contains("ГОСТ 123-99"));
    EXPECT_EQ(reports.last().pageCount(), 1) << "15 lines and the standard fit the label";
    w.cbTypeRep->setCurrentIndex(0);
    w.btnPrintClick();
    EXPECT_EQ(reports.last().pageCount(), 1) << "13 lines and the standard fit the small label";

    w.btnSaveClick();
    EXPECT_EQ(column(id, "psNum"), "ГОСТ 123-99");
    TfrmDopInfo again;
    again.LoadElement(id);
    // Read back through a second window, with all 14 lines and their breaks intact.
    EXPECT_EQ(again.MemoTXT->toPlainText(), lines.join('\n'));
}

} // namespace
