// The sale window, driven through its controls as a shop assistant would: the
// road of a sale from the menu to its posting with a discount card, the fills
// from base documents (also as the journal asks for them), produced items,
// the extra parameters, every edit marking the sale changed, the printed
// forms and the sale reopened from the journal.
#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/posting/PostDocument.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocRealTMC.h"
#include "documents/UnitParamRealDOC.h"
#include "platform/DateEdit.h"
#include "refbooks/UnitSelSpr.h"
#include "refbooks/UnitSpr.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/documents/SaleTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace lv::test {
namespace {

using documents::SaleForm;
using documents::TfrmDocRealTMC;

// Ten in the morning, n days before today. Counting from the current date keeps the stock, bought
// ten days ago, older than the reserves, invoices and orders the tests date one or two days back.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(10, 0));
}

// Fixture for tests that work the sale window. SetUp leaves a buyer, a store and a project as the
// user's defaults and stock of the goods, so a test can open a new sale and add lines at once; the
// helpers press the same keys and buttons a user would.
class SaleWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The base goes first: the store, supplier, project and goods used below come from it.
        DocumentWindowTest::SetUp();
        buyer = b.counterparty(QStringLiteral("ООО Покупатель"));
        // A new sale takes its store, buyer and project from these user defaults, so they must be
        // set before a window is opened. The tests that read the header fields of a fresh sale
        // depend on it.
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{
                 {defopt::SkladRaschod, sklad}, {defopt::KontraRaschod, buyer}, {defopt::ProectRaschod, project}})
            setUserDefault(gUser.ID, code, value);
        gRightsReal = TRights{true, true, true, true, true, true};
        // A global setting, so TearDown puts it back to 0; otherwise it would carry over into
        // tests of other fixtures.
        gRoundDigitItog = -2;
        // Stock of every goods item, bought ten days ago.
        for (int g : goods)
            ASSERT_TRUE(PostDocument(kind::Prichod, b.receipt(daysAgo(10), sklad, supplier, {{g, 20, 5}}), true));
    }
    void TearDown() override {
        gRoundDigitItog = 0;
        DocumentWindowTest::TearDown();
    }

    // The id -1 stands for a document not yet stored; an id from the database reopens that sale,
    // as the journal does.
    TfrmDocRealTMC* newSale() { return openDoc<TfrmDocRealTMC>(form::DocRealTMC, -1); }
    // Makes the cell of `field` in row `row` the current one.
    static void standOn(TfrmDocRealTMC* w, int row, const char* field) {
        // The column is found by its field name, so the tests survive a change of column order.
        // When no column has that name the current cell stays where it was, which is why some
        // tests check currentField() afterwards.
        const auto& columns = w->TabDoc()->rows()->columns();
        for (int c = 0; c < int(columns.size()); ++c)
            if (columns[c].field == QLatin1String(field))
                w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(row, c));
    }
    // Adds one line of quantity 1 through the fast search. Goods already in the sale get a further
    // line, not a larger quantity; the test of the three receipts to a page counts on that.
    static void addByCode(TfrmDocRealTMC* w, int code) {
        // The mode stays as it was left, so the button is pressed just when another mode, such as
        // the barcode one, is on.
        if (w->fastSearch()->mode() != documents::FastSearch::Code)
            w->fastSearch()->codeButton()->click();
        w->fastSearch()->searchEdit()->setText(QString::number(code));
        // Return first looks the code up, then Ctrl+Return adds what was found, so the two keys
        // must come in this order.
        key(w->fastSearch()->searchEdit(), Qt::Key_Return);
        key(w->fastSearch()->searchEdit(), Qt::Key_Return, Qt::ControlModifier);
    }
    // The list picker opened for the window chooses the row of `field` = `value`.
    void chooseInList(const QString& field, const QVariant& value) {
        // The pointer form of the cast gives null for another kind of window, so the next check
        // can report it. A failed ASSERT leaves this helper but not the test that called it; the
        // callers therefore check the active window themselves.
        auto* list = dynamic_cast<refbooks::TfrmSpr*>(active());
        ASSERT_TRUE(list) << "no list picker is active";
        const int r = list->grid()->rows()->findRow(field, value);
        ASSERT_GE(r, 0) << value.toString().toStdString();
        list->grid()->selectRow(r);
        list->btnSelectClick();
        settle();
    }
    // Builds the answer for a modal picker: the hook runs it once the dialog is up. The id is
    // captured by value because the lambda runs after this function has returned.
    static DialogHook::Answer pickListRow(int id) {
        return [id](QDialog& d) {
            // Casting to a reference throws std::bad_cast when some other dialog came up, so a
            // wrong dialog cannot pass for the picker.
            auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
            const int r = list.grid()->rows()->findRow("ID", id);
            // EXPECT and not ASSERT: the lambda returns a value, and ASSERT expands to a plain
            // return, which would not compile here.
            EXPECT_GE(r, 0) << "no row " << id << " to pick";
            list.grid()->selectRow(r);
            list.btnSelectClick();
            return list.result();
        };
    }
    // Reads one header column of a stored sale as a number. The column name goes into the SQL text
    // itself, so pass literals. A NULL or a missing row reads as 0, so an expected 0 would prove
    // little here.
    static double header(int id, const char* column) {
        return db::scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2").arg(QLatin1String(column)).arg(id))
            .toDouble();
    }
    // The price dialog's answer that takes another price type.
    static DialogHook::Answer choosePriceType(int id, const QString& name) {
        // Both values are copied into the lambda, which outlives this call. The dialog is closed
        // through its own save button, so the window receives the result the dialog itself sets.
        return [id, name](QDialog& d) {
            auto& dlg = dynamic_cast<documents::TfrmParCenaDoc&>(d);
            dlg.SetTypeCena({id, name});
            dlg.btnSaveClick();
            return dlg.result();
        };
    }
    // Inserts a discount card and returns its id. The owner matters as much as the percent:
    // choosing the card in a sale also makes its owner the buyer.
    int card(const QString& number, double percent, int owner) {
        return b.insert(QStringLiteral("tDiskont"), {{"NumCard", number}, {"Procent", percent}, {"idKA", owner}});
    }

    // Id of the default buyer of new sales, created anew for each test. SalePrintTest puts another
    // buyer into the user's defaults, so there this one is not what a new sale shows.
    int buyer = 0;
};

TEST_F(SaleWindowTest, TheRoadOfASaleFromTheMenuToItsPostingWithADiscountCard) {
    // The owner is deliberately not the default buyer, so the change of buyer made by the card can
    // be seen.
    const int cardOwner = b.counterparty(QStringLiteral("Иванов И.И."));
    card(QStringLiteral("2000001"), 10, cardOwner);
    // Set before the window opens. It is what keeps the price cell from opening its editor further
    // down.
    setUserDefault(gUser.ID, defopt::ChangeSalePrice, 0);
    TfrmDocRealTMC* w = newSale();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Покупатель"));
    EXPECT_EQ(w->refEdit("id_sklad")->tag(), sklad);
    EXPECT_EQ(w->prices()->labTypeCen()->text(), QStringLiteral("Розничная"));
    EXPECT_EQ(w->prices()->labNDS()->text(), QStringLiteral("без НДС"));

    // A line by the goods picker (Insert in the grid), its quantity typed.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[1]);
    ASSERT_EQ(active(), w);
    // The picker leaves the cursor on the quantity of the new line, so the Return below opens that
    // cell without any moving about.
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("3"));
    // And one by its code; the seller may not change prices here.
    addByCode(w, 1);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    // 3 x 30 = 90 for the picked goods and 15 for the line added by code make 105.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("105,00"));
    standOn(w, 1, "cena");
    // Without this check the next one could pass for the wrong reason: an editor that stays hidden
    // proves something only when the price cell is the current one.
    ASSERT_EQ(currentField(w), QStringLiteral("cena"));
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_FALSE(w->EditTXT()->isVisible());

    // The card (Insert in its field opens the cards): 10 %, its owner buys.
    key(w->leDK()->edit(), Qt::Key_Insert);
    chooseInList(QStringLiteral("NumCard"), QStringLiteral("2000001"));
    ASSERT_EQ(active(), w);
    EXPECT_EQ(w->leDK()->text(), QStringLiteral("2000001"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("Иванов И.И."));
    // 10 % of 105,00 is 10,50, which leaves 94,50.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("94,50"));
    EXPECT_TRUE(w->stSumSkidka()->isVisible());
    EXPECT_EQ(w->stSumSkidka()->text(), QStringLiteral("Скидка: 10,50 руб"));

    // Paid in full at the cash desk.
    w->payment()->cbOplata()->click();
    // Ticking the payment box fills in the whole amount after the discount, not the 105,00 before
    // it.
    EXPECT_EQ(w->payment()->sOpl()->text(), QStringLiteral("94,50"));
    EXPECT_EQ(w->payment()->sOpl()->selectedText(), QStringLiteral("94,50")); // typed over, not after
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ *"));

    w->btnProvesty()->click(); // saved first, then posted
    // No message may have come up on the way; if one did, its text is printed with the failure.
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ"));
    // The header keeps the sum after the discount and the discount apart: 94.5 and 10.5 together
    // give the 105 of the lines.
    EXPECT_DOUBLE_EQ(header(id, "summadoc"), 94.5);
    EXPECT_DOUBLE_EQ(header(id, "SummSk"), 10.5);
    EXPECT_DOUBLE_EQ(header(id, "SumOplata"), 94.5);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT NumDiskCard FROM tDocRaschod WHERE ID=%1").arg(id)).toString(),
              QStringLiteral("2000001"));

    // Stock went out, the buyer owes the sale and paid it at the desk.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=4 AND id_doc=%1").arg(id))
            .toDouble(),
        -4);
    // One row for each of the two lines of the sale.
    EXPECT_EQ(rowCount("tRegRealTov", QStringLiteral("id_doc=%1").arg(id)), 2);
    // The debt of the sale is booked as -94.5 and the payment as +94.5 on the card's owner, so his
    // balance is 0.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(summa) FROM tRegDvigBabos WHERE kod_vid_doc=4 AND id_doc=%1 AND "
                                  "id_ka=%2")
                       .arg(id)
                       .arg(cardOwner))
            .toDouble(),
        0);
    // A sum of 0 would also come out if nothing had been booked, so the two rows, the debt and the
    // payment, are counted as well.
    EXPECT_EQ(rowCount("tRegDvigBabos", QStringLiteral("kod_vid_doc=4 AND id_doc=%1").arg(id)), 2);
}

TEST_F(SaleWindowTest, ANewSaleWithoutABuyerIsNeitherSavedNorPosted) {
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    // The default buyer was filled in when the window opened, so the field has to be emptied by
    // hand.
    w->refEdit("id_kontra")->clear();
    w->btnProvesty()->click();
    // Posting saves first, so two messages come in this order: the missing field is named, then
    // the save is reported as failed. Posting itself is never reached.
    EXPECT_EQ(hook.texts(), (QStringList{doctext::kRequired, doctext::kSaveFailed}));
    EXPECT_TRUE(w->record().isNew());
    // The whole table can be counted because the fixture stocks the store with receipts and
    // creates no sales.
    EXPECT_EQ(rowCount("tDocRaschod"), 0);
}

TEST_F(SaleWindowTest, OpenedForAReserveItFillsItselfAndReleasesItOnlyWhenPosted) {
    // The prices, 14 and 44, differ from the retail 15 and 45 on purpose: 2 x 14 + 44 = 72, while
    // the price list would give 2 x 15 + 45 = 75. The total thus tells whose prices were taken.
    const int reserve = b.reserve(daysAgo(2), sklad, buyer, {{goods[0], 2, 14}, {goods[2], 1, 44}},
                                  {{"id_proect", project}, {"id_typeCena", retail}});
    // Posting the reserve is what writes its two rows into the register, which the sale must later
    // release.
    ASSERT_TRUE(PostDocument(kind::Reserv, reserve, true));
    // "Ввести на основании" of the journal: a new sale for the reserve.
    auto* w = dynamic_cast<TfrmDocRealTMC*>(shell::gOpenDoc(form::DocRealTMC, -1, {}, reserve, kind::Reserv));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("72,00")); // the reserve's prices
    EXPECT_TRUE(w->infoDocOsn()->isVisible());
    EXPECT_TRUE(w->infoDocOsn()->text().startsWith(QStringLiteral(" РЕЗЕРВ № 1 от ")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ *"));

    // Saved on its own, before posting, to show that a stored but unposted sale leaves the goods
    // reserved: both rows are still there.
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 2);
    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
    // The reserve names its sale: the reserve window finds its owner.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt(),
              w->record().id());
    EXPECT_EQ(int(header(w->record().id(), "typeDocOsn")), kind::Reserv);

    // Dropping the link keeps the lines.
    w->findChild<QToolButton*>("btnDelDocOsn")->click();
    EXPECT_FALSE(w->infoDocOsn()->isVisible());
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);
}

TEST_F(SaleWindowTest, FilledFromAnInvoiceChosenInTheList) {
    const int invoice = b.document(kind::Schet, daysAgo(1),
                                   {{"id_kontra", buyer},
                                    {"id_sklad", sklad},
                                    {"id_proect", project},
                                    {"id_typeCena", retail},
                                    {"ndsSummaDoc", 0.0}});
    // 5 x 28 = 140, whereas the retail price of 30 would give 150, so the total shows that the
    // invoice's own price was used.
    b.line(kind::Schet, invoice, {{"id_tovar", goods[1]}, {"kolvo", 5.0}, {"cena", 28.0}, {"summa", 140.0}});
    TfrmDocRealTMC* w = newSale();
    // A line that is already there when the filling starts. Afterwards one line remains, the
    // invoice's, so filling replaces the lines and does not append to them.
    addByCode(w, 3);
    DialogHook dialogs;
    // Both answers are prepared before the button is pressed, since the picker and the question
    // come up while runItem is still running.
    dialogs.answer(pickListRow(invoice));
    hook.answer(MsgResult::Yes); // "Заполнить документ на основании счета?"
    w->btnLoadDocOSN()->runItem(1);
    EXPECT_EQ(hook.last(), QStringLiteral("Заполнить документ на основании счета?"));
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), kNames[1]);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("140,00"));
    EXPECT_TRUE(w->infoDocOsn()->text().startsWith(QStringLiteral(" СЧЕТ № 1 от ")));
    EXPECT_EQ(w->btnLoadDocOSN()->index(), 1); // the button repeats the item used last

    // A sold invoice is no longer offered.
    ASSERT_TRUE(w->btnSaveClick());
    refbooks::TfrmSelSpr list;
    list.setDate(QDateTime::currentDateTime());
    list.SetKindSpr(listkind::Invoices);
    EXPECT_EQ(list.grid()->rows()->rowCount(), 0);
}

TEST_F(SaleWindowTest, ProducedItemsFromTheMadeProductsAndByTheirBarcode) {
    const int order = b.productionOrder(daysAgo(1), sklad, sklad);
    const int base = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}});
    // The price and the barcode belong to the item of the order, not to the goods it is based on;
    // the sale takes its name and price from here.
    const int item = b.orderItem(order, base, QStringLiteral("Стол кухонный"), 1,
                                 {{"cena", 3200.0}, {"shtrich", QStringLiteral("2900000000015")}});
    TfrmDocRealTMC* w = newSale();
    // "Продукция" of the add button: the made products around the sale's date.
    w->btnAddSTR()->runItem(2);
    chooseInList(QStringLiteral("ID"), item);
    ASSERT_EQ(active(), w);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), QStringLiteral("Стол кухонный"));
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "VT").toInt(), 1);
    // The thousands separator is a no-break space (U+00A0). An ordinary space in the expected text
    // would not match.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("3\u00A0200,00"));
    // By its barcode, quantity 1.
    w->fastSearch()->barcodeButton()->click();
    w->fastSearch()->searchEdit()->setText(QStringLiteral("2900000000015"));
    w->fastSearch()->btnSearchClick();
    w->fastSearch()->btnAddFastSearchClick();
    // The same item found again by its barcode becomes a second line and leaves the first as it
    // was.
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(1, "kolvo").toDouble(), 1);
    // Its name opens no goods picker: a produced item is what its order made.
    standOn(w, 1, "TovarName");
    ASSERT_EQ(currentField(w), QStringLiteral("TovarName"));
    // Windows are counted before and after the key, so a picker of whatever kind would be noticed.
    const int before = windows();
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_EQ(windows(), before);
}

TEST_F(SaleWindowTest, EveryEditMarksTheSaleChanged) {
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    // Saving takes the mark off the title, so the mark seen after the next edit can come from that
    // edit alone.
    ASSERT_TRUE(w->btnSaveClick());
    ASSERT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ"));

    // Another price type, the lines left as they were: still a change.
    const int wholesale = b.priceType(QStringLiteral("Оптовая"));
    DialogHook dialogs;
    dialogs.answer(choosePriceType(wholesale, QStringLiteral("Оптовая")));
    // Answering No keeps the line at its old 15,00 while the header takes the new price type. The
    // sale must be marked changed even though no line and no total has moved.
    hook.answer(MsgResult::No); // "Пересчитать таблицу?"
    w->prices()->btnCenaDoc()->click();
    EXPECT_EQ(w->prices()->labTypeCen()->text(), QStringLiteral("Оптовая"));
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("15,00"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ *"));
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(int(header(w->record().id(), "id_typeCena")), wholesale);

    // The extra parameters accepted with "Ok".
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParamREAL&>(d);
        dlg.OsnREAL()->setText(QStringLiteral("Договор № 7"));
        // The dialog's result code decides: on Accepted the window copies the fields into the
        // sale, on Rejected it drops them, although both answers here type something.
        return int(QDialog::Accepted);
    });
    w->findChild<QPushButton*>("btnDopParam")->click();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ *"));
    ASSERT_TRUE(w->btnSaveClick());

    // Closed otherwise, nothing changes.
    dialogs.answer([](QDialog& d) {
        static_cast<documents::TfrmParamREAL&>(d).OsnREAL()->setText(QStringLiteral("Другой"));
        return int(QDialog::Rejected);
    });
    w->findChild<QPushButton*>("btnDopParam")->click();
    // The save above cleared the mark, so a title without it shows that the rejected dialog left
    // the sale untouched.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реализация ТМЦ"));
    EXPECT_EQ(w->sale().value("OsnovREAL").toString(), QStringLiteral("Договор № 7"));
}

TEST_F(SaleWindowTest, ThePriceDialogOfASaleWithoutLinesAsksNothing) {
    TfrmDocRealTMC* w = newSale();
    const int wholesale = b.priceType(QStringLiteral("Оптовая"));
    DialogHook dialogs;
    dialogs.answer(choosePriceType(wholesale, QStringLiteral("Оптовая")));
    w->prices()->btnCenaDoc()->click();
    // With no lines there is nothing to recalculate, so the question answered with No in the test
    // above must not appear.
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(w->prices()->labTypeCen()->text(), QStringLiteral("Оптовая"));
    // The lines taken afterwards are priced at the new type.
    addByCode(w, 1);
    EXPECT_EQ(w->record().refId(QStringLiteral("id_typeCena")), wholesale);
}

TEST_F(SaleWindowTest, AQuantityOrPriceCellLeftEmptyKeepsTheLineAsItWas) {
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    for (const char* field : {"kolvo", "cena"}) {
        standOn(w, 0, field);
        key(w->TabDoc(), Qt::Key_Return);
        // Blanks alone count as an empty cell: the editor closes without a message and the old
        // value stays, 1 for the quantity and 15 for the price.
        typeIntoCell(w, QStringLiteral("  "));
        EXPECT_TRUE(hook.shown().empty()) << field << ": " << hook.texts().join('|').toStdString();
        EXPECT_FALSE(w->EditTXT()->isVisible());
    }
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "kolvo").toDouble(), 1);
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "cena").toDouble(), 15);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("15,00"));
    // Text that is no number is still refused in the program's words.
    standOn(w, 0, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("два"));
    EXPECT_EQ(hook.last(), QStringLiteral("Значение \"два\" не является числом!"));
    // The refused text must not reach the line: the quantity is still 1, not 0.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "kolvo").toDouble(), 1);
}

TEST_F(SaleWindowTest, LargeQuantitiesAndSumsAreShownWhole) {
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 3);
    standOn(w, 0, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    // The comma is the decimal separator. At 45 apiece the sum is 5 555 525,625 before rounding,
    // wide enough to outgrow a narrow column.
    typeIntoCell(w, QStringLiteral("123456,125"));
    const auto& columns = w->TabDoc()->rows()->columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        // A hidden column shows no text to the user, so its width does not matter.
        if (columns[c].hidden)
            continue;
        const QString shown = w->TabDoc()->rows()->data(w->TabDoc()->rows()->index(0, c)).toString();
        // The text is measured as the grid formats it and in the grid's own font, so separators
        // and decimals count towards the width.
        EXPECT_GE(w->TabDoc()->columnWidth(c), w->TabDoc()->fontMetrics().horizontalAdvance(shown))
            << columns[c].field.toStdString() << ": " << shown.toStdString();
    }
}

TEST_F(SaleWindowTest, TheExtraParametersOfTheWaybillAndTheTaxInvoice) {
    // Gives the current year a last tax invoice number. The proposal adds one to it and keeps the
    // prefix and the leading zeros: СФ-0041 becomes СФ-0042.
    b.sale(QDateTime(QDate(QDate::currentDate().year(), 1, 15), QTime(10, 0)), sklad, buyer, {{goods[0], 1, 15}},
           {{"NumDocSF", QStringLiteral("СФ-0041")}});
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    DialogHook dialogs;
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParamREAL&>(d);
        EXPECT_EQ(dlg.GetOsnReal(), QStringLiteral("Основной договор"));
        EXPECT_EQ(dlg.NumSF()->text(), QStringLiteral("0"));
        dlg.findChild<QToolButton*>("SpeedButton1")->click(); // "Создать номер СФ"
        EXPECT_EQ(dlg.NumSF()->text(), QStringLiteral("СФ-0042"));
        dlg.rgModeSF()->button(1)->click();
        dlg.PRDocument()->setText(QStringLiteral("п/п № 5 от 10.12"));
        // Emptied on purpose: the dialog will show the default basis again, yet the stored column
        // must stay empty.
        dlg.OsnREAL()->clear();
        dlg.findChild<QPushButton*>("btnSave")->click();
        return dlg.result();
    });
    // The answer prepared above runs inside this click, so the next one can be set up as soon as
    // the click returns.
    w->findChild<QPushButton*>("btnDopParam")->click();
    // Reopened, it shows what was accepted (an empty basis shows the default).
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParamREAL&>(d);
        EXPECT_EQ(dlg.GetOsnReal(), QStringLiteral("Основной договор"));
        EXPECT_EQ(dlg.NumSF()->text(), QStringLiteral("СФ-0042"));
        EXPECT_EQ(dlg.modeSF(), 1);
        return int(QDialog::Rejected);
    });
    w->findChild<QPushButton*>("btnDopParam")->click();
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    const auto text = [id](const char* c) {
        return db::scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2").arg(QLatin1String(c)).arg(id))
            .toString();
    };
    EXPECT_EQ(text("NumDocSF"), QStringLiteral("СФ-0042"));
    EXPECT_EQ(text("PrDOC"), QStringLiteral("п/п № 5 от 10.12"));
    EXPECT_EQ(text("ModeSF"), QStringLiteral("1"));
    // QString() compares equal to an empty string as well, so both NULL and an empty text in the
    // column pass.
    EXPECT_EQ(text("OsnovREAL"), QString());

    // In a year without invoice numbers the proposal is "1".
    documents::TfrmParamREAL dlg;
    dlg.setDateSF(QDateTime(QDate(2001, 5, 5), QTime(12, 0)));
    dlg.SpeedButton1Click();
    EXPECT_EQ(dlg.NumSF()->text(), QStringLiteral("1"));
}

TEST_F(SaleWindowTest, ReopenedFromTheJournalWithItsHeaderAndReadOnlyInASecondWindow) {
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 2);
    w->payment()->cbOplata()->click();
    // A part payment in place of the full amount the tick filled in. The reopened sale must show
    // this 10 and not work out the total again.
    w->payment()->sOpl()->setText(QStringLiteral("10"));
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    // Everything is saved by now, so the window closes without a question; it has to be gone
    // before the sale is opened again, or the next window would be the read-only one.
    w->btnCancelClick();
    settle();

    auto* again = openDoc<TfrmDocRealTMC>(form::DocRealTMC, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Реализация ТМЦ"));
    EXPECT_TRUE(again->payment()->cbOplata()->isChecked());
    EXPECT_EQ(again->payment()->sOpl()->text(), QStringLiteral("10,00"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 1);
    // The first window is still open and holds the sale, so this one is a separate window that can
    // look but not edit.
    auto* second = openDoc<TfrmDocRealTMC>(form::DocRealTMC, id);
    ASSERT_TRUE(second && second != again);
    EXPECT_TRUE(second->record().isReadOnly());
    EXPECT_FALSE(second->btnLoadDocOSN()->isEnabled());
    EXPECT_FALSE(second->payment()->cbOplata()->isEnabled());
}

// ---------------------------------------------------------------------------
// Printed forms

struct FormCase {
    // Also the number of the item in the print button's menu: printForms casts it to int, so the
    // enum and the menu must keep the same order.
    SaleForm form;
    // Name of the report the form must produce. It is compared exactly, which shows a menu item
    // that leads to the wrong form.
    const char* report;
    // Pieces of text to look for in the PDF, in UTF-8. Write them with single spaces, because the
    // page text is reduced to that before the search.
    std::vector<const char*> texts;
};

// Adds to the sale fixture what printing needs: the report project, the requisites of both firms,
// a unit and a VAT rate for the goods, and a hook that keeps the reports for inspection.
class SalePrintTest : public SaleWindowTest {
protected:
    // A posted sale counting VAT, inside the prices or on top: one of the
    // first goods at 15 and two of the third at 45.
    TfrmDocRealTMC* postedSaleWithVat(int inSum) {
        TfrmDocRealTMC* w = newSale();
        // The VAT is set before the lines are added, so the lines are reckoned with it from the
        // start.
        w->sale().setVatMode(1);
        w->sale().setValue("ndsInSumma", inSum);
        addByCode(w, 1);
        addByCode(w, 3);
        standOn(w, 1, "kolvo");
        key(w->TabDoc(), Qt::Key_Return);
        typeIntoCell(w, QStringLiteral("2"));
        // The result is not checked here; the tests that call this assert isPosted() before they
        // rely on the sale.
        w->btnProvesty()->click();
        return w;
    }
    // Prints every form of the cases and checks the texts it shows; each
    // text also passes `also`.
    void printForms(TfrmDocRealTMC* w, const std::vector<FormCase>& cases,
                    const std::function<void(const QString& text)>& also = {}) {
        for (const FormCase& c : cases) {
            SCOPED_TRACE(c.report);
            // Going through the button and not straight to the report covers the menu as well.
            w->printButton()->runItem(int(c.form));
            // A wrong report ends this helper at once, as its texts would fail one after another
            // and hide the cause.
            ASSERT_EQ(reports.last().reportName(), QString::fromLatin1(c.report));
            // Line breaks and runs of blanks in the PDF text become single spaces, so an expected
            // phrase is found even when the form wraps it.
            const QString text = pdfText(reports.last()).simplified();
            for (const char* t : c.texts)
                EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
            // An empty std::function counts as false, so callers with no further check can leave
            // the argument out.
            if (also)
                also(text);
        }
    }

    void SetUp() override {
        SaleWindowTest::SetUp();
        installReportProject(QStringLiteral("RepRealTov.html"));
        requisites = std::make_unique<SaleRequisites>(b);
        // Replaces the default buyer set by the base SetUp with one that has full requisites,
        // which the waybill and the tax invoice print.
        setUserDefault(gUser.ID, defopt::KontraRaschod, requisites->buyer);
        const int unit = b.insert(QStringLiteral("tOKEI"), {{"kod", 796}, {"name", QStringLiteral("шт")}});
        // No condition: all goods get the unit and the 20 % rate, so whichever line a test adds
        // can be printed with VAT.
        db::exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, ndsStavka=20").arg(unit));
    }
    // A pointer because it writes into the test database: it can be built only after the base
    // SetUp has run, not together with the fixture.
    std::unique_ptr<SaleRequisites> requisites;
    ReportHook reports;
};

TEST_F(SalePrintTest, AnUnpostedSaleIsPrintedOnlyWhereTheUserMay) {
    setUserDefault(gUser.ID, defopt::PrintUnposted, 0);
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    // A refusal must stop before the report is made, not just show a message beside it.
    EXPECT_EQ(reports.count(), 0);

    // Allowed: the lines as they stand now, unsaved ones too.
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    addByCode(w, 3);
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    const QString text = pdfText(reports.last());
    EXPECT_TRUE(text.contains(kNames[2])) << text.toStdString();
    // 15 + 45 = 60. The second line was added after the refusal and never saved, so the form is
    // built from the window's lines and not from the database.
    EXPECT_TRUE(text.contains(QStringLiteral("60,00"))) << text.toStdString();
    EXPECT_EQ(w->printButton()->index(), 0);
}

TEST_F(SalePrintTest, EveryFormPrintsItsLinesTotalsAndAmountInWords) {
    // VAT inside the prices: 15 + 2 x 45 = 105, of it VAT 17,50.
    TfrmDocRealTMC* w = postedSaleWithVat(1);
    ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();

    const std::vector<FormCase> cases = {
        {SaleForm::Receipt, "RepTovChek", {"ТОВАРНЫЙ ЧЕК № 1", "Стройдвор", "105,00", "Сто пять рублей 00 копеек"}},
        {SaleForm::Receipt3, "Rep3xCheks", {"линия отреза", "Продавец", "105,00"}},
        {SaleForm::Torg12Landscape,
         "TORG12_F1",
         {"ТОВАРНАЯ НАКЛАДНАЯ", "0330212", "ИНН 5012345678", "ИНН 7701234567", "Основной договор", "87,50", "17,50",
          "105,00", "Сто пять рублей 00 копеек", "Два", "Сидорова А.В."}},
        {SaleForm::Torg12Portrait, "TORG12_F2", {"ТОВАРНАЯ НАКЛАДНАЯ", "накладной", "105,00"}},
        {SaleForm::InvoiceLandscape,
         "SF_F1",
         {"СЧЕТ-ФАКТУРА № 1", "7701234567 / 770101001", "5012345678 / 501201001", "Российский рубль, 643",
          "_______ от ___________", "20%", "17,50", "105,00", "Всего к оплате"}},
        {SaleForm::InvoicePortrait, "SF_F2", {"СЧЕТ-ФАКТУРА", "Петров П.П.", "105,00"}},
        {SaleForm::CafeBill, "RepKafeSchet", {"СЧЕТ № 1", "ИТОГО К ОПЛАТЕ", "105,00"}},
        {SaleForm::WorkAct,
         "RepAKT_F7",
         {"АКТ № 1", "Исполнитель", "В том числе НДС: 17,50", "Сто пять рублей 00 копеек", "Петров П.П."}},
    };
    printForms(w, cases, [](const QString& text) {
        // The two goods that were sold have to be named on whatever form is printed, so this check
        // stands apart from the texts of the single cases.
        EXPECT_TRUE(text.contains(kNames[0]) && text.contains(kNames[2])) << text.toStdString();
    });
    // One report for each case: a form that printed twice or not at all would show here.
    EXPECT_EQ(reports.count(), int(cases.size()));
}

TEST_F(SalePrintTest, WithVatOnTopEveryFormShowsTheVatAndTheTotalTheBuyerPays) {
    // VAT on top of the prices: 15 + 2 x 45 = 105 and 21,00 VAT, 126,00 to pay.
    TfrmDocRealTMC* w = postedSaleWithVat(0);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("126,00"));
    ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();
    // The buyer owes what he is asked to pay.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT SUM(summa) FROM tRegDvigBabos WHERE kod_vid_doc=4 AND "
                                               "id_doc=%1")
                                    .arg(w->record().id()))
                         .toDouble(),
                     -126);

    const std::vector<FormCase> cases = {
        {SaleForm::Receipt,
         "RepTovChek",
         {"Итого: 105,00", "НДС: 21,00", "Всего к оплате: 126,00", "на сумму 126,00", "Сто двадцать шесть рублей"}},
        {SaleForm::Receipt3, "Rep3xCheks", {"Всего к оплате: 126,00", "линия отреза"}},
        {SaleForm::CafeBill, "RepKafeSchet", {"НДС, руб: 21,00", "ИТОГО К ОПЛАТЕ, руб: 126,00"}},
        {SaleForm::WorkAct, "RepAKT_F7", {"Итого: 105,00", "НДС: 21,00", "Всего к оплате: 126,00"}},
        {SaleForm::Torg12Landscape, "TORG12_F1", {"105,00", "21,00", "126,00", "Сто двадцать шесть рублей"}},
        {SaleForm::InvoiceLandscape, "SF_F1", {"Всего к оплате (9) 105,00 X 21,00 126,00"}},
    };
    // The extra VAT lines make the totals longer; this makes sure they do not push any of these
    // forms onto a second page.
    printForms(w, cases, [this](const QString&) { EXPECT_EQ(reports.last().pageCount(), 1); });
}

// A basis emptied in the extra parameters is printed on the waybill as
// "Основной договор" and kept so from then on: the posted sale, closed after
// printing, is saved (and posted again) with the basis its waybill named.
// Only the waybill sets it.
TEST_F(SalePrintTest, AnEmptyBasisIsKeptAsTheOneTheWaybillPrinted) {
    const struct {
        SaleForm form;
        const char* kept;
    } cases[] = {{SaleForm::InvoiceLandscape, ""},
                 {SaleForm::Torg12Landscape, "Основной договор"},
                 {SaleForm::Torg12Portrait, "Основной договор"}};
    // One standing answer for both questions, since the cases raise a different number of them:
    // where the sale was left unchanged there is nothing to save.
    hook.setDefaultAnswer(MsgResult::Yes); // "Сохранить документ?", "Документ изменен. Перепровести?"
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.form));
        TfrmDocRealTMC* w = newSale();
        addByCode(w, 1);
        DialogHook dialogs;
        dialogs.answer([](QDialog& d) {
            auto& dlg = dynamic_cast<documents::TfrmParamREAL&>(d);
            dlg.OsnREAL()->clear();
            dlg.findChild<QPushButton*>("btnSave")->click();
            return dlg.result();
        });
        w->findChild<QPushButton*>("btnDopParam")->click();
        w->btnProvesty()->click();
        ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();
        const int id = w->record().id();
        // Asks the database anew at each call, so the same lambda serves before and after
        // printing. It holds the id and not the window, which is closed by the time of the last
        // calls.
        const auto stored = [id](const char* column) {
            return db::scalar(
                QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2").arg(QLatin1String(column)).arg(id));
        };
        // The starting point: the sale is posted with an empty basis, so whatever is found later
        // was put there by the printing.
        ASSERT_EQ(stored("OsnovREAL").toString(), QString());

        w->printButton()->runItem(int(c.form));
        if (c.form != SaleForm::InvoiceLandscape) {
            EXPECT_TRUE(pdfText(reports.last()).contains(SaleRecord::kDefaultBasis));
        }
        EXPECT_EQ(w->sale().value("OsnovREAL").toString(), QString::fromUtf8(c.kept));
        // The first character of the expected text decides: an empty string starts with the
        // closing zero, so the tax invoice case expects no mark and the two waybills do.
        EXPECT_EQ(w->windowTitle().endsWith(doctext::kChangedMark), *c.kept != 0);
        w->btnCancelClick();
        settle();
        EXPECT_EQ(stored("OsnovREAL").toString(), QString::fromUtf8(c.kept));
        // Saving a changed sale must not leave it unposted; with Yes to both questions it ends up
        // posted, as it was before printing.
        EXPECT_EQ(stored("fl_proved").toInt(), 1);
    }
}

TEST_F(SalePrintTest, TheSellerOfTheTaxInvoiceIsNamedOnceWhenItsShortNameIsTheSame) {
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 1);
    // Builds the report anew at each call, so the second call sees the parameter changed in
    // between.
    const auto seller = [w] {
        return documents::saleReport(w->sale(), SaleForm::InvoiceLandscape).param(QStringLiteral("Prodavec"));
    };
    EXPECT_EQ(seller(),
              QStringLiteral("Общество с ограниченной ответственностью «Лорвейн-Трейд» (ООО «Лорвейн-Трейд»)"));
    // With the short name made equal to the full one, the part in brackets would only repeat it,
    // so it is left out.
    SetParApl(par::OrgShortName, GetParApl(par::OrgName).toString());
    EXPECT_EQ(seller(), QStringLiteral("Общество с ограниченной ответственностью «Лорвейн-Трейд»"));
}

TEST_F(SalePrintTest, ThreeReceiptsToAPageHoldTenLinesAtMost) {
    TfrmDocRealTMC* w = newSale();
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    // With the VAT on top, the receipts' longest: two more lines of totals.
    w->sale().setVatMode(1);
    w->sale().setValue("ndsInSumma", 0);
    for (int i = 0; i < 10; ++i)
        addByCode(w, 1 + i % 3);
    w->printButton()->runItem(int(SaleForm::Receipt3));
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("Rep3xCheks"));
    EXPECT_EQ(reports.last().pageCount(), 1);
    addByCode(w, 1);
    w->printButton()->runItem(int(SaleForm::Receipt3));
    // The eleventh line no longer fits, so the same menu item gives the ordinary receipt. The
    // choice falls at printing, by the number of lines at that moment.
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("RepTovChek"));
}

TEST_F(SalePrintTest, TheWaybillsRequisitesStartALineHigherWhenLong) {
    TfrmDocRealTMC* w = newSale();
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    addByCode(w, 1);
    ui::ReportProject rep = documents::saleReport(w->sale(), SaleForm::Torg12Landscape);
    // The firm's requisites with its bank are long; the buyer without a bank short.
    EXPECT_EQ(rep.param(QStringLiteral("MemoMyFRMLong")), QStringLiteral("1"));
    // All counterparties lose their bank and get a short address, the buyer among them, so the
    // report built next has a short text where the long one was possible.
    db::exec(QStringLiteral("UPDATE tKontra SET id_rs=0, adres=:a"), {{":a", QStringLiteral("г. Королёв")}});
    rep = documents::saleReport(w->sale(), SaleForm::Torg12Landscape);
    EXPECT_EQ(rep.param(QStringLiteral("MemoGPShort")), QStringLiteral("1"));
    // The two parameters exclude each other: the one not used stays empty, so the text is printed
    // in one of the two places and not in both.
    EXPECT_EQ(rep.param(QStringLiteral("MemoGPLong")), QString());
    // The limit itself already counts as long: 131 characters are long at a limit of 131, and 130
    // are not.
    EXPECT_TRUE(documents::isLongMemo(QString(131, QLatin1Char('x')), 131));
    EXPECT_FALSE(documents::isLongMemo(QString(130, QLatin1Char('x')), 131));
    // Without VAT both VAT columns say so.
    const QString text = rep.render()->plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("без НДС"))) << text.toStdString();
}

TEST_F(SalePrintTest, TheReceiptsColumnIsTheCodeOrTheArticleAsTheParameterSays) {
    setUserDefault(gUser.ID, defopt::PrintUnposted, 1);
    TfrmDocRealTMC* w = newSale();
    addByCode(w, 2);
    w->printButton()->runItem(0);
    QString text = reports.last().plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Код"))) << text.toStdString();
    // The article must be absent here; otherwise finding it after the switch would prove nothing.
    EXPECT_FALSE(text.contains(QStringLiteral("A-2"))) << text.toStdString();
    // Changed while the window stays open: the next printing of the same sale already follows it.
    SetParApl(par::PrintArticleOnCheck, 1);
    w->printButton()->runItem(0);
    text = reports.last().plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Арт."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A-2"))) << text.toStdString();
}

} // namespace
} // namespace lv::test
