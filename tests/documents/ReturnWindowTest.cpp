// The return-from-buyer window, driven through its controls: the defaults,
// the fill from a sale chosen in the list, goods and made-product lines,
// the sale date, prices and VAT, the payment, saving, posting, reopening
// and the printed return receipt.
#include "core/app/AplConf.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "documents/PaymentBox.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocVozwrat.h"
#include "refbooks/UnitSelSpr.h"
#include "refbooks/UnitSpr.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>

namespace lv::test {
namespace {

using documents::TfrmDocVozwrat;

// The tests share a buyer and a warehouse set as defaults, full rights on returns, and one made
// product, the stool. A return is filled either from a posted sale, with postedSale() and
// fillFrom(), or line by line through the pickers and pickStool().
class ReturnWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        buyer = b.counterparty(QStringLiteral("ИП Покупатель"));
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::KontraRaschod, buyer);
        gRightsVozwrat = TRights{true, true, true, true, true, true};
        // The stool's id is that of the order item, not of the goods it is made from. Made-product
        // lines refer to this id, so a test that compares idTov or id_tovar must use it. The order
        // is dated two days ago, before any return made in the tests.
        const int order = b.productionOrder(QDateTime::currentDateTime().addDays(-2), sklad, sklad);
        stool =
            b.orderItem(order, b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}}), QStringLiteral("Табурет дубовый"),
                        1, {{"cena", 500.0}, {"shtrich", QStringLiteral("2990000000017")}});
    }
    TfrmDocVozwrat* newReturn() { return openDoc<TfrmDocVozwrat>(form::DocVozwrat, -1); }
    // A posted sale to the buyer of 4 of the first goods at 20 out of a
    // posted receipt, with VAT 2 inside.
    int postedSale() {
        // The receipt of 10 is posted first and dated an hour before the sale of 4, so the goods
        // are in stock when the sale posts. The sale comes to 4 × 20 = 80, the sum that a return
        // filled from it starts with.
        const QDateTime t(QDate::currentDate().addDays(-3), QTime(10, 0));
        EXPECT_TRUE(PostDocument(kind::Prichod, b.receipt(t, sklad, supplier, {{goods[0], 10, 12}}), true));
        const int sale =
            b.sale(t.addSecs(3600), sklad, buyer, {{goods[0], 4, 20, 2}},
                   {{"id_proect", project}, {"id_typeCena", retail}, {"ndsInSumma", 1}, {"ndsSummaDoc", 2.0}});
        // The VAT rate is written into the sale's lines before posting, because the builder call
        // above gives only the VAT sum.
        db::exec(QStringLiteral("UPDATE tTabRaschod SET ndsStavka=20 WHERE id_doc=%1").arg(sale));
        EXPECT_TRUE(PostDocument(kind::Raschod, sale, true));
        return sale;
    }
    // The sale list answers with `sale`; "Заполнить документ?" with Yes.
    void fillFrom(TfrmDocVozwrat* w, int sale) {
        // The click at the end opens the list and then asks the question, so both answers are
        // queued before it. Capturing by reference works here because the dialog opens and closes
        // before this function returns. The sale is found by its id, so the order of the list does
        // not matter.
        DialogHook dialogs;
        dialogs.answer([&](QDialog& d) {
            auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
            list.grid()->selectRow(list.grid()->rows()->findRow("ID", sale));
            list.btnSelectClick();
            return list.result();
        });
        hook.answer(MsgResult::Yes);
        w->findChild<QToolButton*>("btnAddDocOsn")->click();
    }
    // "Продукция": the list of made products from the document's date
    // gives the stool.
    void pickStool(TfrmDocVozwrat* w) {
        // This list is an ordinary window, not a modal dialog, so it is reached through active()
        // after it opens and not through DialogHook. The line is looked for only after settle().
        w->btnAddSTR()->runItem(2);
        auto* list = dynamic_cast<refbooks::TfrmSpr*>(active());
        ASSERT_TRUE(list);
        list->grid()->selectRow(list->grid()->rows()->findRow("ID", stool));
        list->btnSelectClick();
        settle();
    }

    int buyer = 0, stool = 0;
};

TEST_F(ReturnWindowTest, ANewReturnTakesTheUsersDefaults) {
    // Set before the window opens, because a new return takes its VAT mode from this parameter.
    // Without it the label reads "без НДС", as the price test below shows.
    SetParApl(par::UseNds, 1);
    TfrmDocVozwrat* w = newReturn();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат от покупателя (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ИП Покупатель"));
    EXPECT_EQ(w->refEdit("id_sklad")->tag(), sklad);
    EXPECT_EQ(w->refEdit("id_proect")->tag(), project);
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Розничная"));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    // No sale has been chosen yet, so the base document is hidden and the sale date is empty
    // rather than today's.
    EXPECT_FALSE(w->infoDocOsn()->isVisible());
    EXPECT_TRUE(w->leVhDate()->text().isEmpty());
    EXPECT_EQ(w->btnAddSTR()->count(), 3);
}

TEST_F(ReturnWindowTest, FilledFromASaleSavedPostedAndReopened) {
    const int sale = postedSale();
    TfrmDocVozwrat* w = newReturn();
    // The default buyer is removed first; otherwise the name checked below could have come from
    // the defaults and not from the sale.
    w->refEdit("id_kontra")->clear();
    fillFrom(w, sale);
    EXPECT_EQ(hook.last(), QStringLiteral("Заполнить документ?"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Возврат от покупателя *"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ИП Покупатель"));
    EXPECT_TRUE(w->infoDocOsn()->isVisible());
    EXPECT_EQ(w->infoDocOsn()->text(), QStringLiteral(" РЕАЛИЗАЦИЯ № 1"));
    // The date is the sale's own, three days ago, and the VAT mode is the sale's too: it was
    // stored with VAT inside the sum.
    EXPECT_EQ(w->leVhDate()->text(), formatDate(QDate::currentDate().addDays(-3)));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - в сумме"));
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 80.0);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("80,00"));

    // Only 2 come back.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, 5));
    ASSERT_EQ(currentField(w), QStringLiteral("kolvo"));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("2"));
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("40,00"));
    // The fill has left its question in the hook. It is cleared so that the empty list after
    // posting speaks only of the save and the posting.
    hook.clear();
    w->btnProvesty()->click(); // saved first, then posted
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_doc_real FROM tDocVozwrat WHERE ID=%1").arg(id)).toInt(), sale);
    // An id alone does not tell which kind of document a movement belongs to, so the kind is part
    // of the condition. The sum is 2, the quantity typed in the window, and not the 4 that were
    // sold.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=10 AND id_doc=%1").arg(id))
            .toDouble(),
        2.0);

    w->btnCancelClick();
    settle();
    TfrmDocVozwrat* again = openDoc<TfrmDocVozwrat>(form::DocVozwrat, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Возврат от покупателя"));
    EXPECT_EQ(again->infoDocOsn()->text(), QStringLiteral(" РЕАЛИЗАЦИЯ № 1"));
    EXPECT_EQ(again->TabDoc()->rows()->value(0, "kolvo").toDouble(), 2.0);
    EXPECT_EQ(again->labNDS()->text(), QStringLiteral("НДС - в сумме"));

    // A day chosen by hand is no longer the base sale's.
    auto* calendar = again->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    emit calendar->clicked(QDate::currentDate().addDays(-4));
    EXPECT_FALSE(again->infoDocOsn()->isVisible());
    EXPECT_EQ(again->leVhDate()->text(), formatDate(QDate::currentDate().addDays(-4)));
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Возврат от покупателя *"));
}

TEST_F(ReturnWindowTest, MadeProductsAreTheirOwnLinesFramedAndKept) {
    TfrmDocVozwrat* w = newReturn();
    pickStool(w);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), QStringLiteral("Табурет дубовый"));
    // VT 1 marks a line as a made product; with it idTov holds the id of an order item instead of
    // goods. The price of 500 is the one stored in the order item.
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "VT").toInt(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "cena").toDouble(), 500.0);

    // Its barcode in the quick search makes a made-product line too.
    w->fastSearch()->barcodeButton()->click();
    w->fastSearch()->searchEdit()->setText(QStringLiteral("2990000000017"));
    key(w->fastSearch()->searchEdit(), Qt::Key_Return);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "VT").toInt(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "idTov").toInt(), stool);

    // Its name opens no goods picker.
    const int open = windows();
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(1, 4));
    ASSERT_EQ(currentField(w), QStringLiteral("TovarName"));
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_EQ(windows(), open);

    ASSERT_TRUE(w->btnSaveClick());
    // Both lines must be stored with their kind. Without vid_tov the id of an order item could be
    // mistaken for the id of goods.
    EXPECT_EQ(rowCount("tTabVozwrat", QStringLiteral("vid_tov=1 AND id_tovar=%1").arg(stool)), 2);
}

TEST_F(ReturnWindowTest, PricesVatAndThePaymentProposal) {
    // The figures are chosen to be easy to follow: one unit at 100 with a rate of 20 percent gives
    // VAT of 20 and a total of 120 when the VAT is on top.
    const int lacquer = b.goods(QStringLiteral("Лак"), {{"ndsStavka", 20.0}});
    b.price(lacquer, retail, QDateTime::currentDateTime().addDays(-10), 100.0);
    TfrmDocVozwrat* w = newReturn();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Лак"));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("без НДС"));

    DialogHook dialogs;
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParCenaDoc&>(d);
        // click() toggles the box, so this turns VAT on only because the return starts without it,
        // as checked just above.
        dlg.findChild<QCheckBox*>("cbNDSinDOC")->click();
        dlg.btnSaveClick();
        return dlg.result();
    });
    hook.answer(MsgResult::Yes); // "Пересчитать таблицу?"
    w->findChild<QPushButton*>("btnCenaDoc")->click();
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "ndsSumma").toDouble(), 20.0);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("120,00"));

    // "Оплата" proposes what the buyer gets back: the VAT on top included.
    w->payment()->cbOplata()->click();
    // The proposal is the total of 120 and not the price of 100, and the same figure must reach
    // the database, with the VAT of 20 stored apart from it.
    EXPECT_EQ(w->payment()->sOpl()->text(), QStringLiteral("120,00"));
    EXPECT_TRUE(w->payment()->stKassa()->isVisible());
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SumOplata FROM tDocVozwrat WHERE ID=%1").arg(w->record().id())).toDouble(),
        120.0);
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT ndsSummaDoc FROM tDocVozwrat WHERE ID=%1").arg(w->record().id())).toDouble(),
        20.0);
    // Without a sale date none is stored.
    EXPECT_TRUE(
        db::scalar(QStringLiteral("SELECT dt_doc_real FROM tDocVozwrat WHERE ID=%1").arg(w->record().id())).isNull());
}

TEST_F(ReturnWindowTest, TheReceiptPrintsTheStoredLines) {
    // The report project and the hook must be in place before the first print; the hook keeps the
    // finished report for inspection.
    installReportProject(QStringLiteral("PostTov.html"));
    ReportHook reports;
    TfrmDocVozwrat* w = newReturn();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[1]);
    pickStool(w);
    ASSERT_TRUE(w->btnSaveClick());

    // The return is saved but not posted, so with this setting off the print is refused and no
    // report is built.
    setUserDefault(gUser.ID, defopt::PrintUnposted, 0);
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    EXPECT_EQ(reports.count(), 0);

    // Allowed to print unposted documents; a line added since is not printed.
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    key(w->TabDoc(), Qt::Key_Insert); // the item chosen last: "Продукция"
    EXPECT_TRUE(dynamic_cast<refbooks::TfrmSpr*>(active()));
    w->btnAddSTR()->runItem(0);
    chooseInPicker(kNames[2]);
    // The third goods are only in the window at this point. The receipt must show the stored total
    // of 30 + 500 = 530, without them.
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("RepVozwrat"));
    const QString text = pdfText(reports.last());
    // Setting this variable writes the PDF to the given path so that it can be looked at; it does
    // not change what the test checks.
    if (qEnvironmentVariableIsSet("LV_KEEP_PDF"))
        reports.last().exportPdf(qEnvironmentVariable("LV_KEEP_PDF"));
    for (const QString& part : {QStringLiteral("Возвратный чек № 1"), QStringLiteral("Покупатель: ИП Покупатель"),
                                QStringLiteral("Склад: Основной склад"), kNames[1], QStringLiteral("A-2"),
                                QStringLiteral("Табурет дубовый"), QStringLiteral("30,00"), QStringLiteral("530,00")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(kNames[2])) << text.toStdString();
}

TEST_F(ReturnWindowTest, TheReturnsRightsAreCheckedWhereTheyAct) {
    const int sale = postedSale();
    TfrmDocVozwrat* w = newReturn();
    fillFrom(w, sale);
    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted());
    const int id = w->record().id();
    w->btnCancelClick();
    settle();

    // Without the unpost right a posted return is not saved again.
    gRightsVozwrat = TRights{true, true, true, true, true, false};
    TfrmDocVozwrat* again = openDoc<TfrmDocVozwrat>(form::DocVozwrat, id);
    again->leKoment()->setText(QStringLiteral("брак"));
    emit again->leKoment()->textEdited(again->leKoment()->text());
    // Saving a posted return needs the right to unpost it, so the save is refused here and the
    // stored return must stay posted.
    EXPECT_FALSE(again->btnSaveClick());
    EXPECT_EQ(hook.last(), doctext::kNoUnpostRight);
    EXPECT_TRUE(db::scalar(QStringLiteral("SELECT fl_proved FROM tDocVozwrat WHERE ID=%1").arg(id)).toBool());
    // The refused comment is still unsaved in the window, so the answer No is queued before the
    // window is closed.
    hook.answer(MsgResult::No);
    again->btnCancelClick();
    settle();

    // Without the edit right it opens read-only.
    gRightsVozwrat = TRights{true, true, false, true, true, true};
    TfrmDocVozwrat* viewer = openDoc<TfrmDocVozwrat>(form::DocVozwrat, id);
    EXPECT_TRUE(viewer->record().isReadOnly());
    EXPECT_FALSE(viewer->findChild<QToolButton*>("btnAddDocOsn")->isEnabled());
}

} // namespace
} // namespace lv::test
