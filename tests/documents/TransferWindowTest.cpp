// The goods transfer window, driven through its controls: the warehouses
// from the user's defaults, lines by picker, multiple choice and quick
// search, services refused, posting only once saved, read-only for ordinary
// users, and the transfer note printed from what the posting booked.
#include "core/app/AplConf.h"
#include "core/posting/PostDocument.h"
#include "documents/UnitDocPeremTMC.h"
#include "refbooks/SelectionBuilder.h"
#include "refbooks/UnitSelSpr.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QLabel>

namespace lv::test {
namespace {

using documents::TfrmDocPeremTMC;

// Drives the real window through its buttons, keys and pickers and then checks three things: the
// grid, the messages caught by the hook and the rows in the database. The fixture creates a second
// warehouse and a service and makes the warehouses and project user defaults, so a new transfer
// opens already filled in. Each test then adds lines, saves and in some cases posts. Stock must be
// received before a posting can succeed, and the window must be saved before it will post. The
// batches the posting takes decide both the booked rows and the rows of the printed note.
class TransferWindowTest : public DocumentWindowTest {
protected:
    // The base set-up has to run first, because the builder, the main warehouse, the project and
    // the user used here come from it. The defaults must be stored before a test opens a window,
    // since the first test expects a new transfer to show them.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        shop = b.warehouse(QStringLiteral("Магазин"));
        // The note prints the name of the person in charge of the warehouse, so the main one gets
        // a name that the print test can look for.
        db::exec(QStringLiteral("UPDATE tSklad SET zavsklad='Иванов И.И.' WHERE ID=%1").arg(sklad));
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::SkladPrichod, shop);
        setUserDefault(gUser.ID, defopt::ProectRaschod, project);
        delivery = b.service(QStringLiteral("Доставка"));
        gEnPerem = true;
    }
    // gEnPerem is a global that outlives the test. The read-only test switches it off, so it is
    // switched on again here for whatever runs next in the same process.
    void TearDown() override {
        gEnPerem = true;
        DocumentWindowTest::TearDown();
    }
    TfrmDocPeremTMC* newTransfer() { return openDoc<TfrmDocPeremTMC>(form::DocPeremTMC, -1); }
    // Return in the search box looks the code up and Ctrl+Return adds what was found, so both keys
    // are needed, in this order. The code button is clicked only when the search is in another
    // mode.
    static void addByCode(TfrmDocPeremTMC* w, int code) {
        if (w->fastSearch()->mode() != documents::FastSearch::Code)
            w->fastSearch()->codeButton()->click();
        w->fastSearch()->searchEdit()->setText(QString::number(code));
        key(w->fastSearch()->searchEdit(), Qt::Key_Return);
        key(w->fastSearch()->searchEdit(), Qt::Key_Return, Qt::ControlModifier);
    }
    // Return opens the editor on the current cell, so the cell must be made current before the key
    // is sent. The column is counted from the right-hand end: with a new column after the quantity
    // this would type into the wrong cell.
    static void setQuantity(TfrmDocPeremTMC* w, int row, const QString& q) {
        const int col = w->TabDoc()->rows()->columns().size() - 2; // kolvo, before the unit
        w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(row, col));
        key(w->TabDoc(), Qt::Key_Return);
        typeIntoCell(w, q);
    }
    static int storedLines(int id) { return rowCount("tTabPerem", QStringLiteral("id_doc=%1").arg(id)); }
    // Two batches of the first goods in the main warehouse: 5 at 10, 10 at 12.
    void stockInTwoBatches() {
        const QDateTime t(QDate::currentDate().addDays(-5), QTime(9, 0));
        // Each line gets a receipt of its own, which is what makes two batches with different
        // costs. A write-off of 7 then takes 5 at 10 and 2 at 12. A failed assertion here leaves
        // only this helper, not the test that called it.
        for (const Line& l : {Line{goods[0], 5, 10}, Line{goods[0], 10, 12}})
            ASSERT_TRUE(PostDocument(kind::Prichod, b.receipt(t, sklad, supplier, {l}), true));
    }

    int shop = 0, delivery = 0;
};

// Follows one transfer through its whole life. Posting is tried three times: before the first
// save, after a change that is not saved, and after the second save. Only the last goes through.
TEST_F(TransferWindowTest, EnteredSavedPostedAndReopened) {
    TfrmDocPeremTMC* w = newTransfer();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Перемещение ТМЦ (новый)"));
    EXPECT_EQ(w->refEdit("id_sklad_Out")->text(), QStringLiteral("Основной склад"));
    EXPECT_EQ(w->refEdit("id_sklad_In")->text(), QStringLiteral("Магазин"));
    EXPECT_EQ(w->refEdit("id_proect")->tag(), project);
    EXPECT_FALSE(w->stWsego()->isVisible());

    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    // After the picker closes, the current cell is already the quantity, so the Return below opens
    // the right editor without moving the cursor.
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("7"));
    addByCode(w, 2);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "kolvo").toDouble(), 1.0);

    // Not saved yet: posting is refused and nothing is written.
    w->btnProvesty()->click();
    // Comparing the whole list, not just the last text, also proves that nothing else was shown
    // since the window opened.
    EXPECT_EQ(hook.texts(), QStringList{doctext::kSaveBeforePosting});
    EXPECT_EQ(rowCount("tDocPerem"), 0);

    stockInTwoBatches();
    // The second line needs stock too. This batch of 4 covers the quantity of 2 that is posted in
    // the end.
    ASSERT_TRUE(PostDocument(
        kind::Prichod, b.receipt(QDateTime::currentDateTime().addDays(-5), sklad, supplier, {{goods[1], 4, 3}}), true));
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    EXPECT_EQ(storedLines(id), 2);
    // Changed again: posting asks for the save first.
    setQuantity(w, 1, QStringLiteral("2"));
    // The hook keeps the texts it has caught. Without clearing, the refusal from the first attempt
    // would still be in the list and the exact comparison would fail.
    hook.clear();
    w->btnProvesty()->click();
    EXPECT_EQ(hook.texts(), QStringList{doctext::kSaveBeforePosting});
    ASSERT_TRUE(w->btnSaveClick());
    hook.clear();
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(w->record().isPosted());
    // Three rows arrive in the shop from two lines: the 7 of the first goods split into 5 and 2 by
    // batch, and the 2 of the second goods come from a single batch.
    EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("kod_vid_doc=2 AND id_doc=%1 AND id_sklad=%2").arg(id).arg(shop)),
              3);

    w->btnCancelClick();
    settle();
    TfrmDocPeremTMC* again = openDoc<TfrmDocPeremTMC>(form::DocPeremTMC, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Перемещение ТМЦ"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(again->TabDoc()->rows()->value(1, "kolvo").toDouble(), 2.0);
    EXPECT_TRUE(again->btnSave()->isEnabled());
}

// Tries the three ways to add a line, the single picker, the multiple choice and the quick search,
// with a service each time.
TEST_F(TransferWindowTest, ServicesAreRefusedHoweverTheyArePicked) {
    TfrmDocPeremTMC* w = newTransfer();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Доставка"));
    EXPECT_EQ(hook.last(), TransferRecord::kServiceRefused);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);

    // "Подбор товара": the goods chosen together with the service arrive, the service does not.
    w->btnAddSTR()->runItem(1);
    EXPECT_EQ(refbooks::gSelContext.ModeDop, refbooks::seldop::Transfer);
    // Stands in for the user ticking goods in the multiple choice: the builder gathers them under
    // a code, and the delivery hands that code to the window. The context is the one the button
    // has just prepared.
    refbooks::SelectionBuilder picker(refbooks::gSelContext, 0);
    // The service sits between two goods on purpose: the second one arrives only if refusing the
    // service does not end the loading.
    for (int g : {goods[1], delivery, goods[2]})
        picker.add(g, false);
    hook.clear();
    refbooks::deliverSelection(w->StrNomEdit(), picker.code(), refbooks::kMultySelect);
    EXPECT_EQ(hook.texts(), QStringList{TransferRecord::kServiceRefused});
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), kNames[1]);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "TovarName").toString(), kNames[2]);
    // The delivery must also clear the temporary selection, or its rows would stay behind in the
    // table.
    EXPECT_EQ(rowCount("tTmpSELECT"), 0);

    // Nor by the search: the service's code finds it, "Добавить" refuses it.
    addByCode(w, db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(delivery)).toInt());
    EXPECT_EQ(hook.last(), TransferRecord::kServiceRefused);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);

    // A negative quantity is refused, the line keeps its own.
    hook.clear();
    setQuantity(w, 0, QStringLiteral("-4"));
    EXPECT_EQ(hook.texts(), QStringList{TransferRecord::kNegativeQuantity});
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "kolvo").toDouble(), 1.0);
}

// The flag blocks changes to stored transfers only. With it still off, a new transfer opens for
// editing.
TEST_F(TransferWindowTest, OrdinaryUsersOpenStoredTransfersReadOnly) {
    const int id = b.transfer(QDateTime::currentDateTime().addDays(-1), sklad, shop, {{goods[0], 3}});
    db::exec(QStringLiteral("UPDATE tDocPerem SET id_proect=%1 WHERE ID=%2").arg(project).arg(id));
    gEnPerem = false; // the main window withdraws it from users above level 1
    TfrmDocPeremTMC* w = openDoc<TfrmDocPeremTMC>(form::DocPeremTMC, id);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->record().isReadOnly());
    EXPECT_FALSE(w->btnSave()->isEnabled());
    EXPECT_FALSE(w->btnProvesty()->isEnabled());
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    // Both keys are sent to the grid itself, because disabled buttons alone would not prove that
    // the keyboard is blocked. The row count must stay at 1 after each.
    key(w->TabDoc(), Qt::Key_Delete);
    key(w->TabDoc(), Qt::Key_Insert);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(windows(), 1); // no picker opened
    // A new transfer stays theirs to enter.
    TfrmDocPeremTMC* fresh = newTransfer();
    EXPECT_FALSE(fresh->record().isReadOnly());
}

// Posts 7 pieces from the two batches and prints the result twice, once at batch costs and once at
// retail. A refused print and a failed posting come first and must leave no report behind.
TEST_F(TransferWindowTest, TheNoteShowsOneRowPerBatchCost) {
    installReportProject(QStringLiteral("PeremTov.html"));
    stockInTwoBatches();
    ReportHook reports;
    DialogHook dialogs;
    TfrmDocPeremTMC* w = newTransfer();
    addByCode(w, 1);
    setQuantity(w, 0, QStringLiteral("7"));
    addByCode(w, 2); // no stock at all: the posting fails
    ASSERT_TRUE(w->btnSaveClick());
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    w->btnProvesty()->click();
    EXPECT_FALSE(w->record().isPosted());
    EXPECT_TRUE(hook.last().startsWith(doctext::kNotPosted)) << hook.last().toStdString();
    // Delete removes the current line, so row 1, the goods without stock, is made current first.
    // The transfer must then be saved again before posting is accepted.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(1, 4));
    key(w->TabDoc(), Qt::Key_Delete);
    ASSERT_TRUE(w->btnSaveClick());
    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(reports.count(), 0);

    // The price type question cancelled: the batches' own costs.
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    // The answer to the price type dialog is set before the click, because the dialog opens and
    // closes while the click is being handled.
    w->printButton()->click();
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("PeremTovar"));
    const QString text = pdfText(reports.last());
    // Set this variable to a file path to keep the PDF and look at it by eye; the checks do not
    // depend on it.
    if (qEnvironmentVariableIsSet("LV_KEEP_PDF"))
        reports.last().exportPdf(qEnvironmentVariable("LV_KEEP_PDF"));
    // The sums follow the batches: 5 x 10 is 50, 2 x 12 is 24, and the total is 74.
    for (const QString& part :
         {QStringLiteral("Накладная на перемещение ТМЦ № 1"), QStringLiteral("Основной склад"),
          QStringLiteral("Магазин"), QStringLiteral("Иванов И.И."), QStringLiteral("Поступление"),
          QStringLiteral("5,000"), QStringLiteral("10,00"), QStringLiteral("50,00"), QStringLiteral("2,000"),
          QStringLiteral("12,00"), QStringLiteral("24,00"), QStringLiteral("74,00")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(text.count(kNames[0]), 2) << text.toStdString();

    // At the retail prices: one price, one row; goods without one drop out.
    dialogs.answer([&](QDialog& d) {
        // The cast to a reference throws if some other dialog opens here, so a wrong dialog cannot
        // be answered by mistake.
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        list.grid()->selectRow(list.grid()->rows()->findRow("ID", retail));
        list.btnSelectClick();
        return list.result();
    });
    w->printButton()->click();
    ASSERT_EQ(reports.count(), 2);
    const QString retailText = reports.last().plainText();
    EXPECT_TRUE(retailText.contains(QStringLiteral("Розничная"))) << retailText.toStdString();
    EXPECT_TRUE(retailText.contains(QStringLiteral("105,00"))) << retailText.toStdString(); // 7 x 15
    // Both batches now carry the same price of 15, so their 5 and 2 merge into one row of 7 and
    // the name appears once.
    EXPECT_EQ(retailText.count(kNames[0]), 1) << retailText.toStdString();
}

} // namespace
} // namespace lv::test
