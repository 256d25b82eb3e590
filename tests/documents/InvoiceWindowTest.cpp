// The invoice for payment window, driven through its controls as a sales
// clerk would: from the menu, the journal and a production order; goods and
// made products as lines; prices and VAT; the printed bill.
#include "core/app/Globals.h"
#include "core/params/ParApl.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocSchet.h"
#include "refbooks/UnitSpr.h"
#include "shell/HeardForm.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

namespace lv::test {
namespace {

using documents::TfrmDocSchet;

// Adds the selling side to the base fixture: a buyer, a second warehouse and a production order
// with three made products. Invoices can then be filled from goods, from made products or from the
// whole order.
class InvoiceWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        buyer = b.counterparty(QStringLiteral("ООО Покупатель"));
        skladGP = b.warehouse(QStringLiteral("Склад ГП"));
        // The base fixture sets the defaults for purchases and the retail price type. An invoice
        // takes its warehouse, counterparty and project from these sale defaults.
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{
                 {defopt::SkladRaschod, sklad}, {defopt::KontraRaschod, buyer}, {defopt::ProectRaschod, project}})
            setUserDefault(gUser.ID, code, value);
        // The table gets no price of any type, so an invoice line for it has to take the price
        // from the order item.
        table = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}, {"ndsStavka", 18.0}});
        order = b.productionOrder(QDateTime::currentDateTime().addDays(-2), sklad, skladGP, {{"id_proect", project}});
        // The order is worth 2 x 500 + 3 x 400 + 1 x 300 = 2500, the total expected when an
        // invoice is made from it.
        item[0] = b.orderItem(order, table, QStringLiteral("Стол дубовый"), 2, {{"cena", 500.0}});
        item[1] = b.orderItem(order, table, QStringLiteral("Стол сосновый"), 3, {{"cena", 400.0}});
        item[2] = b.orderItem(order, table, QStringLiteral("Стол малый"), 1, {{"cena", 300.0}});
    }
    TfrmDocSchet* newInvoice() { return fromMenu<TfrmDocSchet>("N_Schet"); }
    static int storedLines(int id) { return rowCount("tTabSchet", QStringLiteral("id_doc=%1").arg(id)); }
    int buyer = 0, skladGP = 0, table = 0, order = 0;
    int item[3] = {};
};

TEST_F(InvoiceWindowTest, WrittenFromTheMenuSavedAndReopenedFromTheJournal) {
    TfrmDocSchet* w = newInvoice();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Счет (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Покупатель"));
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Розничная"));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("без НДС"));
    EXPECT_FALSE(w->btnProvesty()->isVisible());
    EXPECT_FALSE(w->infoDocOsn()->isVisible());

    // Goods from the picker at the retail price; the quantity is typed.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[1]);
    ASSERT_EQ(active(), w);
    // A line just added leaves the cursor on its quantity, which is why Enter opens the editor
    // there without moving first.
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("4"));
    // The second goods costs 15 x 2 = 30 at the retail price, so four of them make 120.
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 120);

    // A made product from the list of made products.
    w->btnAddSTR()->runItem(2);
    // Made products are chosen in a different window from goods, and the cast tells the two apart:
    // the goods picker would give null here.
    auto* made = dynamic_cast<refbooks::TfrmSpr*>(active());
    ASSERT_TRUE(made) << "no list of made products";
    made->grid()->selectRow(made->grid()->rows()->findRow(QStringLiteral("name_prod"), QStringLiteral("Стол малый")));
    made->btnSelectClick();
    settle();
    ASSERT_EQ(active(), w);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "TovarName").toString(), QStringLiteral("Стол малый"));
    // VT is 1 for a made product. The same mark is stored as vid_tov in the line table.
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "VT").toInt(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "cena").toDouble(), 300); // its own price: the table has none
    // 120 for the goods and 300 for one small table.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("420,00"));
    // The split button stays on the item used last.
    EXPECT_EQ(w->btnAddSTR()->index(), 2);

    // Its name opens no goods picker: a made product stays what it is.
    const int nameColumn = w->TabDoc()->rows()->fieldIndex(QStringLiteral("TovarName"));
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(1, nameColumn));
    // The number of open windows is compared before and after Enter, since a picker opened by
    // mistake would show up as one more window.
    const int before = windows();
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_EQ(windows(), before);

    w->btnSave()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Счет"));
    EXPECT_EQ(storedLines(id), 2);
    // The header keeps the total of its lines, 420. The invoice is saved but not posted, in
    // keeping with the hidden posting button.
    EXPECT_EQ(
        rowCount("tDocSchet", QStringLiteral("ID=%1 AND kod_vid_doc=11 AND summadoc=420 AND fl_proved=0").arg(id)), 1);
    // Nothing has changed since the save, so closing must not ask.
    w->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();

    // The journal opens it as it was stored.
    auto journal = journalOn(kind::Schet, id);
    // Opens the stored invoice by the journal's own edit command. What the new window shows was
    // read back from the database, as the first window is already closed.
    journal->btnEditRecClick();
    auto* again = dynamic_cast<TfrmDocSchet*>(active());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Счет"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(again->stWsego()->text(), QStringLiteral("420,00"));
    EXPECT_EQ(again->labTypeCen()->text(), QStringLiteral("Розничная"));
}

TEST_F(InvoiceWindowTest, OnTheBasisOfAProductionOrder) {
    // The journal's "Ввести на основании" on the order, the invoice chosen
    // among the kinds an order can be the base of.
    gRightsSakaz = TRights{true, true, true, true, true, true};
    auto journal = journalOn(kind::ZakPro, order);
    DialogHook dialogs;
    // The answer is prepared before the command runs, because the list opens as a dialog in the
    // middle of N_NaOsnClick. The row is looked up by kod, as this list holds document kinds and
    // not documents.
    dialogs.answer([](QDialog& d) {
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        list.grid()->selectRow(list.grid()->rows()->findRow(QStringLiteral("kod"), int(kind::Schet)));
        list.btnSelectClick();
        return list.result();
    });
    journal->N_NaOsnClick();
    auto* w = dynamic_cast<TfrmDocSchet*>(active());
    ASSERT_TRUE(w);
    // One line for each item of the order. The second keeps the quantity 3 of its item, so
    // quantities and order of lines are both carried over.
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(w->TabDoc()->rows()->value(r, "VT").toInt(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(1, "kolvo").toDouble(), 3);
    // The warehouse comes from the order, the one given second when it was made, and takes the
    // place of the user's default warehouse.
    EXPECT_EQ(w->refEdit("id_sklad")->text(), QStringLiteral("Склад ГП"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Покупатель")); // the order has no customer
    EXPECT_TRUE(w->infoDocOsn()->isVisible());
    EXPECT_TRUE(w->infoDocOsn()->text().startsWith(QStringLiteral(" ЗАКАЗ № 1 от ")))
        << w->infoDocOsn()->text().toStdString();
    // The lines taken from the order count as unsaved changes, hence the asterisk on an invoice
    // nobody has typed into yet.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Счет *"));
    // The number format groups thousands with a no-break space, so the plain space in the expected
    // text is replaced before comparing.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("2 500,00").replace(' ', QChar(0x00A0)));

    // Closing asks; the answer stores it with its base.
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.last(), doctext::kAskSave);
    // The base document is stored as its kind and its ID together; the ID alone would not tell
    // which table it belongs to.
    EXPECT_EQ(rowCount("tDocSchet", QStringLiteral("typeDocOsn=12 AND id_DocOsn=%1").arg(order)), 1);
    EXPECT_EQ(rowCount("tTabSchet", QStringLiteral("vid_tov=1")), 3);
}

TEST_F(InvoiceWindowTest, PricesDialogTurnsVatOnAndPricesTheLinesAgain) {
    // The rate is set before the goods are added, so the line has a rate to work with once VAT is
    // turned on.
    db::exec(QStringLiteral("UPDATE tTovar SET ndsStavka=20 WHERE ID=%1").arg(goods[0]));
    TfrmDocSchet* w = newInvoice();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    DialogHook dialogs;
    // The dialog is worked through its own controls, the check box first and then its save button,
    // so that its result is the one a user would get.
    dialogs.answer([](QDialog& d) {
        d.findChild<QCheckBox*>("cbNDSinDOC")->click();
        d.findChild<QPushButton*>("btnSave")->click();
        return d.result();
    });
    // The question comes up while the button's click is still being handled, so its answer must be
    // waiting beforehand.
    hook.answer(MsgResult::Yes); // "Пересчитать таблицу?"
    w->btnCenaDoc()->click();
    EXPECT_EQ(hook.last(), QStringLiteral("Пересчитать таблицу?"));
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    const int vatColumn = w->TabDoc()->rows()->fieldIndex(QStringLiteral("ndsSumma"));
    EXPECT_FALSE(w->TabDoc()->isColumnHidden(vatColumn));
    // VAT is added on top of the price: 20% of 15 is 3, which makes the total 18.
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "ndsSumma").toDouble(), 3);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("18,00"));
}

TEST_F(InvoiceWindowTest, TheBillPrintsWhatTheWindowHoldsAndThePayableInWords) {
    installReportProject(QStringLiteral("Schet.html"));
    ReportHook reports;
    const int bank = b.bank(QStringLiteral("ПАО Банк"), QStringLiteral("г. Москва"), QStringLiteral("044525225"),
                            QStringLiteral("30101810400000000225"));
    const int account = b.bankAccount(QStringLiteral("Основной"), QStringLiteral("40702810900000012345"), bank, 0);
    // The bill takes the seller's details from the application parameters: the bank account, the
    // name, the tax number and the director. No chief accountant is set, and the check for
    // "Бухгалтер" below relies on that.
    SetParApl(par::OwnBankAccount, account);
    SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
    SetParApl(par::OrgINN, QStringLiteral("7701234567"));
    SetParApl(par::Director, QStringLiteral("Иванов И.И."));
    // With this parameter on, a new invoice starts with VAT on top, without a visit to the prices
    // dialog.
    SetParApl(par::UseNds, 1);
    db::exec(QStringLiteral("UPDATE tTovar SET ndsStavka=18 WHERE ID=%1").arg(goods[2]));
    // A later price replaces the one the fixture set a year ago: 1000 instead of 45. With 18% VAT
    // the line comes to 1000 + 180 = 1180.
    b.price(goods[2], retail, QDateTime::currentDateTime().addDays(-1), 1000.0);

    TfrmDocSchet* w = newInvoice();
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[2]);
    // Saved with one line, so the stored invoice and the open window differ once the second line
    // is added.
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    // A second line, not saved: the bill of the open invoice has it.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    // The checks read the text of the finished PDF, so they cover the report template as well as
    // the data given to it.
    const QString text = pdfText(reports.last());
    // The second goods adds 15 and no VAT, so VAT stays at 180,00 and the payable is 1180 + 15 =
    // 1195, spelled out in words.
    for (const QString& part :
         {QStringLiteral("Счет на оплату № 1 от ") + formatDate(QDate::currentDate()),
          QStringLiteral("ПАО Банк г. Москва"), QStringLiteral("044525225"), QStringLiteral("40702810900000012345"),
          QStringLiteral("ООО Ромашка"), QStringLiteral("ИНН 7701234567"), QStringLiteral("ООО Покупатель"), kNames[2],
          kNames[0], QStringLiteral("Итого НДС:"), QStringLiteral("180,00"),
          QStringLiteral("Одна тысяча сто девяносто пять рублей 00 копеек"), QStringLiteral("Всего наименований 2"),
          QStringLiteral("Руководитель ____________ / Иванов И.И. /")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Бухгалтер"))) << "no chief accountant is named";
    // Declining to save drops the second line, so the database keeps the invoice with one line.
    hook.answer(MsgResult::No);
    w->btnCancelClick();
    settle();

    // Read-only (on the ban day), it prints its stored line alone.
    SetParApl(par::DateZapret, QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    auto* stored = openDoc<TfrmDocSchet>(kind::Schet, id);
    ASSERT_TRUE(stored->record().isReadOnly());
    stored->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 2);
    const QString again = pdfText(reports.last());
    EXPECT_TRUE(again.contains(kNames[2])) << again.toStdString();
    EXPECT_FALSE(again.contains(kNames[0])) << again.toStdString();
    // Without the unsaved line the payable is 1180 again, and the words have to follow it.
    EXPECT_TRUE(again.contains(QStringLiteral("Одна тысяча сто восемьдесят рублей 00 копеек"))) << again.toStdString();
}

} // namespace
} // namespace lv::test
