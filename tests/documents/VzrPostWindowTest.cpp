// The return-to-supplier window, driven as a storekeeper would: opened from
// the menu and the journal, lines by picker and by the in-grid editor, the
// fill from a receipt, the payment back, saving, posting and the waybill.
#include "core/app/AplConf.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "documents/PaymentBox.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocVozvPost.h"
#include "platform/DateEdit.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

namespace lv::test {
namespace {

using documents::TfrmDocVzrPost;

// Drives the real window with keys, clicks and prepared dialog answers, then compares the grid,
// the caught messages and the stored rows. The fixture sets the default warehouse and project and
// permits typing prices; a test that needs other settings changes them before it opens the window.
// Lines come from the picker or from a chosen receipt, get a price, and are totalled in the
// window. Saving writes them, and posting books goods and money out of them. Answers to dialogs
// and questions have to be queued before the click that raises them, since the click returns only
// after they are closed.
class VzrPostWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // A return leaves the sale warehouse, for the sale project.
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::ProectRaschod, project);
        // Lets the tests type into the price cell. The permission test sets it back to 0 to see
        // the cell stay shut.
        setUserDefault(gUser.ID, defopt::ChangeSalePrice, 1);
    }
    TfrmDocVzrPost* newReturn() { return openDoc<TfrmDocVzrPost>(form::DocVzrPost, -1); }
    // Goods in stock: a posted receipt of 10 of each.
    void stock() {
        // One receipt covers all three goods, dated ten days back so that the stock is there
        // before a return dated today.
        const int r = b.receipt(QDateTime::currentDateTime().addDays(-10), sklad, supplier,
                                {{goods[0], 10, 10}, {goods[1], 10, 20}, {goods[2], 10, 30}});
        ASSERT_TRUE(PostDocument(kind::Prichod, r, true));
    }
    // Types into the cell of a field of the current line.
    void typeInto(TfrmDocVzrPost* w, int row, const char* field, const QString& text) {
        const auto& cols = w->TabDoc()->rows()->columns();
        int c = 0;
        while (c < int(cols.size()) && cols[c].field != QLatin1String(field))
            ++c;
        w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(row, c));
        key(w->TabDoc(), Qt::Key_Return);
        typeIntoCell(w, text);
    }
    static double stored(const QString& sql) { return db::scalar(sql).toDouble(); }
};

// Takes a return from the menu to the database and back, with a typed price and a past date, then
// opens it once with the right to edit and once without.
TEST_F(VzrPostWindowTest, EnteredFromTheMenuSavedBackDatedAndReopenedFromTheJournal) {
    // Set before the window opens, because the VAT label of the new return is checked straight
    // away. Without this parameter the label reads that there is no VAT, as the permission test
    // shows.
    SetParApl(par::UseNds, 1);
    main->findChild<QAction*>(QStringLiteral("N_VozvPost"))->trigger();
    // The menu action hands back no window, so the active one is taken. The cast gives null if it
    // is of another type, and the next line stops the test.
    auto* w = dynamic_cast<TfrmDocVzrPost*>(active());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат поставщику (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Поставщик"));
    EXPECT_EQ(w->refEdit("id_sklad")->tag(), sklad);
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Закупочная"));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    EXPECT_FALSE(w->infoDocOsn()->isVisibleTo(w));

    // Insert opens the goods picker; the line comes priced.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[1]);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    // The price is filled in on picking, although stock() has not been called here.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "cena").toDouble(), 20);
    typeInto(w, 0, "kolvo", QStringLiteral("3"));
    typeInto(w, 0, "cena", QStringLiteral("33,335"));
    // 3 x 33,335 is 100,005, and the line keeps the half kopeck. The check after the save expects
    // the same unrounded sum in the database, so rounding at either point would break it.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 3 * 33.335);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат поставщику *"));

    // Dated yesterday, a new return is stored at 23:55 of that day.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // The time of 10:00 is typed only to be replaced: the save keeps the day and stores 23:55.
    w->dtDateDoc()->setDateTime(QDateTime(yesterday, QTime(10, 0)));
    ASSERT_TRUE(w->btnSaveClick()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат поставщику"));
    EXPECT_EQ(db::fromDbDateTime(db::scalar(QStringLiteral("SELECT dt_doc FROM tDocVzrPost WHERE ID=%1").arg(id))),
              QDateTime(yesterday, QTime(23, 55)));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT summa FROM tTabVzrPost WHERE id_doc=%1").arg(id)), 3 * 33.335);
    w->btnCancelClick();
    settle();
    // The window closes without leaving another open, so the one opened next is built afresh from
    // the stored return.
    EXPECT_EQ(windows(), 0);

    // The journal opens it by form kind and ID; a user above level 1 sees
    // it only.
    auto* again = openDoc<TfrmDocVzrPost>(form::DocVzrPost, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Возврат поставщику"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 1);
    EXPECT_TRUE(again->btnSave()->isEnabled());
    again->btnCancelClick();
    settle();
    // Switched off before the same return is opened again, so that the new window comes up
    // read-only. Printing stays available, as it changes nothing in the document.
    gEnVzrPost = false;
    auto* shown = openDoc<TfrmDocVzrPost>(form::DocVzrPost, id);
    EXPECT_TRUE(shown->record().isReadOnly());
    EXPECT_FALSE(shown->btnSave()->isEnabled());
    EXPECT_FALSE(shown->btnDocOsn()->isEnabled());
    EXPECT_TRUE(shown->printButton()->isEnabled());
}

// Chooses the same receipt twice, answering No and then Yes. The first choice only links the
// receipt; the second also copies its lines.
TEST_F(VzrPostWindowTest, FilledFromAReceiptOnRequest) {
    // The receipt is not posted, and it can still be chosen as the basis.
    const int receipt = b.receipt(QDateTime::currentDateTime().addDays(-2), sklad, supplier,
                                  {{goods[0], 4, 10}, {goods[2], 1, 30}}, {{"id_proect", project}});
    TfrmDocVzrPost* w = newReturn();
    DialogHook dialogs;
    // Answered No: the receipt is named, the lines stay as they are.
    dialogs.answer(chooseRow(receipt));
    hook.answer(MsgResult::No);
    w->btnDocOsn()->click();
    EXPECT_EQ(hook.last(), QStringLiteral("Заполнить документ на основании поступления?"));
    EXPECT_TRUE(w->infoDocOsn()->isVisibleTo(w));
    EXPECT_TRUE(w->infoDocOsn()->text().startsWith(QStringLiteral("ОСН.: Док.пост. № ")));
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);

    dialogs.answer(chooseRow(receipt));
    hook.answer(MsgResult::Yes);
    w->btnDocOsn()->click();
    // Two lines, not more: the choice answered No left none behind to be added to.
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "TovarName").toString(), kNames[2]);
    // 4 x 10 and 1 x 30 make 70.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("70,00"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат поставщику *"));
    ASSERT_TRUE(w->btnSaveClick());
    // The link to the receipt has to reach the database with the save, not just the label in the
    // window.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocOsn FROM tDocVzrPost WHERE ID=%1").arg(w->record().id())).toInt(),
              receipt);
}

// Changes a posted return from 2 to 3 pieces. Declining the new posting must keep the change but
// remove the old bookings, or the registers would still show 2 against a document of 3.
TEST_F(VzrPostWindowTest, PostedSavedWithAChangeAsksToPostAgainAndNoLeavesItUnposted) {
    stock();
    TfrmDocVzrPost* w = newReturn();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    typeInto(w, 0, "kolvo", QStringLiteral("2"));
    // Posting straight from an unsaved return saves it on the way without a question, unlike the
    // transfer window, which insists on a save first.
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_TRUE(w->record().isPosted());
    EXPECT_DOUBLE_EQ(
        stored(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=8 AND id_doc=%1").arg(id)), -2);
    // Money is booked along with the goods: 2 pieces at 10 give -20.
    EXPECT_DOUBLE_EQ(
        stored(QStringLiteral("SELECT summa FROM tRegDvigBabos WHERE kod_vid_doc=8 AND id_doc=%1").arg(id)), -20);

    typeInto(w, 0, "kolvo", QStringLiteral("3"));
    hook.answer(MsgResult::No);
    // The save itself succeeds even though the question about posting again is answered No.
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), doctext::kAskRepost);
    EXPECT_FALSE(w->record().isPosted());
    // No movement rows may remain once the return is unposted, and the flag in its header must
    // agree.
    EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("kod_vid_doc=8 AND id_doc=%1").arg(id)), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tDocVzrPost WHERE ID=%1").arg(id)).toInt(), 0);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT kolvo FROM tTabVzrPost WHERE id_doc=%1").arg(id)), 3);
}

// Ticking the payment box proposes the total. The amount can then be overtyped, and unticking the
// box brings the stored amount back to 0.
TEST_F(VzrPostWindowTest, PaymentBackIsTheTotalOrWhatIsTyped) {
    const int desk = b.cashDesk(QStringLiteral("Главная касса"));
    // The default cash desk must be in place before the window opens, as the payment box takes its
    // desk from it.
    gDefKassa = desk;
    TfrmDocVzrPost* w = newReturn();
    EXPECT_TRUE(hook.shown().empty());
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[2]);
    w->payment()->cbOplata()->click();
    // One piece at 30, so the proposed payment is the whole total.
    EXPECT_EQ(w->payment()->sOpl()->text(), QStringLiteral("30,00"));
    EXPECT_EQ(w->payment()->stKassa()->text(), QStringLiteral(" Главная касса"));
    // A text that is no amount refuses the save before anything is written.
    w->payment()->sOpl()->setText(QStringLiteral("двадцать"));
    EXPECT_FALSE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), QStringLiteral("Сумма оплаты должна быть числом!"));
    // Counting the headers shows that the refusal comes before the first write, so no half-saved
    // return is left.
    EXPECT_EQ(rowCount("tDocVzrPost"), 0);
    // Less than the total of 30 is accepted, and the decimal comma is read as typed.
    w->payment()->sOpl()->setText(QStringLiteral("25,5"));
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SumOplata FROM tDocVzrPost WHERE ID=%1").arg(id)), 25.5);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_kassa FROM tDocVzrPost WHERE ID=%1").arg(id)).toInt(), desk);
    // Unticked, nothing is paid back.
    w->payment()->cbOplata()->click();
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SumOplata FROM tDocVzrPost WHERE ID=%1").arg(id)), 0);
}

// Checks that without the permission the quantity can be typed but the price cannot, and that the
// price dialog can still change how VAT is counted.
TEST_F(VzrPostWindowTest, PricesAreTypedOnlyWithThePermissionAndVatFollowsTheDialog) {
    setUserDefault(gUser.ID, defopt::ChangeSalePrice, 0);
    const int taxed = b.goods(QStringLiteral("Лак"), {{"ndsStavka", 18.0}});
    // The price starts three days ago at midnight, so it is already in force for a return dated
    // today.
    b.price(taxed, purchase, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), 118.0);
    TfrmDocVzrPost* w = newReturn();
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("без НДС"));
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Лак"));
    typeInto(w, 0, "kolvo", QStringLiteral("1"));
    // The price cell does not open.
    const auto& cols = w->TabDoc()->rows()->columns();
    for (int c = 0; c < int(cols.size()); ++c)
        if (cols[c].field == QLatin1String("cena"))
            w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, c));
    // Return opens the editor on cells that may be edited; here the current cell is the price, so
    // the editor has to stay hidden.
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_FALSE(w->EditTXT()->isVisible());

    // VAT inside the sums, re-priced on request.
    DialogHook dialogs;
    // The dialog is worked from inside its own event loop: each box is clicked once, which toggles
    // it, and the save then closes the dialog with its result.
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParCenaDoc&>(d);
        dlg.findChild<QCheckBox*>("cbNDSinDOC")->click();
        dlg.findChild<QCheckBox*>("cbNDSinSumma")->click();
        dlg.btnSaveClick();
        return dlg.result();
    });
    // Yes lets the window price the existing line again under the new VAT setting.
    hook.answer(MsgResult::Yes);
    w->btnCenaDocClick();
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - в сумме"));
    // With VAT inside the sum, 118 at 18% holds 118 x 18 / 118 = 18 and the total stays 118. VAT
    // on top would give 21,24 and raise the total.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "ndsSumma").toDouble(), 18);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("118,00"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат поставщику *"));
}

// The barcode belongs to an item of a production order, not to the goods themselves.
TEST_F(VzrPostWindowTest, AProducedItemFoundByItsBarcodeIsRefusedWithAMessage) {
    const int order = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad);
    b.orderItem(order, goods[0], QStringLiteral("Стол"), 1, {{"shtrich", QStringLiteral("2990000000017")}});
    TfrmDocVzrPost* w = newReturn();
    w->fastSearch()->barcodeButton()->click();
    w->fastSearch()->searchEdit()->setText(QStringLiteral("2990000000017"));
    // Return alone is enough: the refusal comes at the search, before anything could be added with
    // Ctrl+Return.
    key(w->fastSearch()->searchEdit(), Qt::Key_Return);
    EXPECT_EQ(hook.last(), documents::FastSearch::kProducedRefused);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);
}

// Prints a return that exists only in the window, so the figures must come from its lines and not
// from the database. The price is picked to make rounding visible.
TEST_F(VzrPostWindowTest, TheWaybillPrintsTheLinesAsTheWindowHoldsThem) {
    installReportProject(QStringLiteral("RepVzrTov.html"));
    SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
    SetParApl(par::UseNds, 1);
    const int taxed = b.goods(QStringLiteral("Лак"), {{"ndsStavka", 18.0}});
    b.price(taxed, purchase, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), 100.0);
    ReportHook reports;
    TfrmDocVzrPost* w = newReturn();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    typeInto(w, 0, "kolvo", QStringLiteral("3"));
    // 3 x 10,005 is 30,015, which prints as 30,02.
    typeInto(w, 0, "cena", QStringLiteral("10,005"));
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Лак"));
    // Unsaved and unposted, the new return prints with the number shown:
    // 30,015 + 100 and 18 of VAT on top.
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("RepVzrF1"));
    const QString text = pdfText(reports.last());
    // Each figure is rounded from the exact sum: 130,015 prints as 130,02, and with 18 of VAT
    // 148,015 prints as 148,02. The VAT comes from the second line alone, 18% of 100. The amount
    // in words must show the same 02 kopecks.
    for (const QString& part :
         {QStringLiteral("НАКЛАДНАЯ НА ВОЗВРАТ № 1"), QStringLiteral("ООО Ромашка"),
          QStringLiteral("Поставщик: ООО Поставщик"), kNames[0], QStringLiteral("A-1"), QStringLiteral("3,000"),
          QStringLiteral("30,02"), QStringLiteral("130,02"), QStringLiteral("18,00"), QStringLiteral("Всего с НДС"),
          QStringLiteral("148,02"), QStringLiteral("Сто сорок восемь рублей 02 копейки")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // Printing must not save the return behind the user's back.
    EXPECT_TRUE(w->record().isNew());
}

} // namespace
} // namespace lv::test
