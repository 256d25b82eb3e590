// The goods receipt window, driven through its controls as a storekeeper
// would: lines by picker, quick search and scanner, the in-grid editor,
// saving, posting, closing, the price dialogs and the printed forms.
#include "core/app/AplConf.h"
#include "core/serial/ScanPort.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocPstTMC.h"
#include "documents/UnitSetCenaR.h"
#include "platform/DateEdit.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "refbooks/UnitSelSpr.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

namespace lv::test {
namespace {

using documents::TfrmDocPostTMC;

// Opens receipts directly by form kind, with -1 for a new one, and reads their stored lines from
// tTabPrichod. Unlike order lines, receipt lines stay in the window until the receipt is saved, so
// the tests compare the grid with the table before and after a save. Posting then writes the
// movements to tRegDvigTMC, which is where its effect is checked.
class ReceiptWindowTest : public DocumentWindowTest {
protected:
    TfrmDocPostTMC* newReceipt() { return openDoc<TfrmDocPostTMC>(form::DocPostTMC, -1); }
    static int storedLines(int id) { return rowCount("tTabPrichod", QStringLiteral("id_doc=%1").arg(id)); }
};

// Follows one receipt through its whole path: lines entered in the grid, one save that stores
// them, and a posting that writes one movement per line.
TEST_F(ReceiptWindowTest, EnteredByKeyboardSavedAndPosted) {
    TfrmDocPostTMC* w = newReceipt();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поступление ТМЦ (новый)"));
    // The defaults fill the header; the lines have the focus.
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Поставщик"));
    EXPECT_EQ(w->refEdit("id_sklad")->tag(), sklad);
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Закупочная"));

    // Insert in the grid opens the goods picker for this window; its choice
    // becomes a line, whose quantity cell is then current.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[1]);
    ASSERT_EQ(active(), w);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поступление ТМЦ *"));

    // Enter edits the cell; Enter commits and moves on to the price.
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("5"));
    EXPECT_EQ(currentField(w), QStringLiteral("cena"));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("21,5"));
    // The sum follows from the two typed cells: 5 x 21.5 = 107.5.
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 107.5);

    // Two more by their codes.
    addByCode(w, 1);
    addByCode(w, 3);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 3);
    // 107.50 for the first line, plus 10 and 30 for one piece each of the goods with codes 1 and
    // 3, at their purchase prices.
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("147,50"));

    // Until here the lines exist in the grid alone; this one click stores the header and all three
    // lines, and gives the record its ID.
    w->btnSave()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поступление ТМЦ"));
    EXPECT_EQ(storedLines(id), 3);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 3); // the grid follows the stored document

    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    // The kind of document is part of the condition because the register is shared, and an ID
    // alone does not say which table the document is in.
    EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("kod_vid_doc=1 AND id_doc=%1").arg(id)), 3);
    EXPECT_TRUE(w->record().isPosted());
}

TEST_F(ReceiptWindowTest, TypingANumberOnACellStartsItsEditingWithThatNumber) {
    TfrmDocPostTMC* w = newReceipt();
    ASSERT_TRUE(w);
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    ASSERT_EQ(currentField(w), QStringLiteral("kolvo"));
    // Sends one key press per character, as a keyboard does, with no release events. Anything that
    // is not a digit goes out as the comma key, which is enough for numbers such as "12,5".
    const auto type = [](QWidget* to, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Comma, Qt::NoModifier,
                        QString(c));
            QApplication::sendEvent(to, &e);
        }
    };
    // The first digit goes to the grid and the rest to the editor it opens. The result must be
    // "12,5": a lost first digit would give "2,5", and so would an editor that opened with its
    // text selected, since the next key would replace it.
    type(w->TabDoc(), QStringLiteral("1"));
    ASSERT_TRUE(w->EditTXT()->isVisible()) << "the first digit opens the editor";
    type(w->EditTXT(), QStringLiteral("2,5"));
    EXPECT_EQ(w->EditTXT()->text(), QStringLiteral("12,5"));
    key(w->EditTXT(), Qt::Key_Return);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "kolvo").toDouble(), 12.5);

    // A letter on a number cell, and any key on a cell that is not typed
    // into, open nothing.
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent() takes a pointer to a non-const event, hence the cast.
    QApplication::sendEvent(w->TabDoc(), const_cast<QKeyEvent*>(&letter));
    EXPECT_FALSE(w->EditTXT()->isVisible());
    // Column 0 is the cell that is not typed into.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->model()->index(0, 0));
    type(w->TabDoc(), QStringLiteral("7"));
    EXPECT_FALSE(w->EditTXT()->isVisible());
}

TEST_F(ReceiptWindowTest, ANewReceiptIsSavedBeforeItIsPosted) {
    TfrmDocPostTMC* w = newReceipt();
    addByCode(w, 2);
    // Posting needs a stored document, so the window saves the new receipt first, without a
    // separate question.
    w->btnProvesty()->click();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(storedLines(id), 1);
    EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("id_doc=%1").arg(id)), 1);

    // Without a supplier the save is refused, and so is the posting.
    TfrmDocPostTMC* other = newReceipt();
    addByCode(other, 1);
    // The default supplier was filled in on opening, so it has to be cleared for the save to fail.
    other->refEdit("id_kontra")->clear();
    other->btnProvesty()->click();
    // Two messages in this order: the save names the missing field, then the posting reports that
    // the save failed. The list is compared whole, so it also proves that the first receipt was
    // saved and posted without a message.
    EXPECT_EQ(hook.texts(), (QStringList{doctext::kRequired, doctext::kSaveFailed}));
    EXPECT_TRUE(other->record().isNew());
}

TEST_F(ReceiptWindowTest, ClosingAsksToSaveOnlyWhenSomethingChanged) {
    TfrmDocPostTMC* w = newReceipt();
    w->btnCancelClick(); // nothing entered: no question
    settle();
    EXPECT_EQ(windows(), 0);
    EXPECT_TRUE(hook.shown().empty());

    w = newReceipt();
    w->leKoment()->setText(QStringLiteral("счет 15"));
    // Setting the text from code does not emit textEdited, so the signal is sent by hand for the
    // window to count this as the user's change.
    emit w->leKoment()->textEdited(w->leKoment()->text());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поступление ТМЦ *"));
    hook.answer(MsgResult::No);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.last(), doctext::kAskSave);
    // Answering No discards the whole receipt; not even its header is stored.
    EXPECT_EQ(rowCount("tDocPrichod"), 0);

    w = newReceipt();
    addByCode(w, 1);
    // With Yes, closing saves the header together with the line that was only in the grid.
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(rowCount("tDocPrichod"), 1);
    EXPECT_EQ(rowCount("tTabPrichod"), 1);
}

TEST_F(ReceiptWindowTest, ReopenedFromTheJournalAndEditedAlone) {
    TfrmDocPostTMC* w = newReceipt();
    addByCode(w, 1);
    addByCode(w, 2);
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    w->btnCancelClick();
    settle();

    // The journal opens stored documents by form kind and ID.
    TfrmDocPostTMC* again = openDoc<TfrmDocPostTMC>(form::DocPostTMC, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Поступление ТМЦ"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 2);
    EXPECT_TRUE(again->btnSave()->isEnabled());

    // A second window of the same receipt shows it read-only.
    TfrmDocPostTMC* second = openDoc<TfrmDocPostTMC>(form::DocPostTMC, id);
    // The first window must still be open here: it holds the receipt for editing, and the second
    // gets it read-only for that reason.
    ASSERT_NE(second, again);
    EXPECT_TRUE(second->record().isReadOnly());
    EXPECT_FALSE(second->btnSave()->isEnabled());
    EXPECT_FALSE(second->btnProvesty()->isEnabled());
    key(second->TabDoc(), Qt::Key_Delete);
    key(second->TabDoc(), Qt::Key_Return);
    EXPECT_FALSE(second->EditTXT()->isVisible());
    EXPECT_EQ(second->TabDoc()->rows()->rowCount(), 2);

    // Deleting a line in the first window reaches the stored lines at its save.
    again->TabDoc()->setCurrentIndex(again->TabDoc()->rows()->index(0, 4));
    // The line leaves the grid at once but is only noted in deletedLines(); the table keeps both
    // lines until the save removes the noted one. Closing without saving therefore loses nothing
    // stored.
    key(again->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(again->record().deletedLines().size(), 1);
    EXPECT_EQ(storedLines(id), 2);
    ASSERT_TRUE(again->btnSaveClick());
    EXPECT_EQ(storedLines(id), 1);
}

TEST_F(ReceiptWindowTest, SavingAPostedReceiptOffersToPostItAgain) {
    TfrmDocPostTMC* w = newReceipt();
    addByCode(w, 1);
    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted());
    // Column 5 is the quantity, as the sum of 7 checked below shows.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, 5));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("7"));
    // Queued before the save, because the question about posting again is raised inside
    // btnSaveClick().
    hook.answer(MsgResult::Yes);
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), doctext::kAskRepost);
    EXPECT_TRUE(w->record().isPosted());
    // The new posting replaces the old one. If the first movement, with a quantity of 1, had
    // stayed, the sum would be 8.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE id_doc=%1").arg(w->record().id()))
            .toDouble(),
        7);

    // Answered No, the receipt stays unposted.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, 5));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("8"));
    hook.answer(MsgResult::No);
    // The save itself succeeds whichever way the question is answered. It has already taken the
    // old posting back, so No leaves the register without rows for this receipt.
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_FALSE(w->record().isPosted());
    EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("id_doc=%1").arg(w->record().id())), 0);
}

TEST_F(ReceiptWindowTest, BarcodesAddGoodsButNeverAProducedItem) {
    const int order = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad);
    // Gives the second barcode to an item of a production order, made from goods[0] but named
    // "Стол".
    b.orderItem(order, goods[0], QStringLiteral("Стол"), 1, {{"shtrich", QStringLiteral("2990000000017")}});
    TfrmDocPostTMC* w = newReceipt();
    // Switches the quick search from its usual mode to barcodes; the text entered below is then
    // looked up as a code.
    w->fastSearch()->barcodeButton()->click();
    ASSERT_EQ(w->fastSearch()->mode(), documents::FastSearch::Barcode);
    // A keyboard scanner types the code and Enter.
    for (const QString& code : {QStringLiteral("4600000000003"), QStringLiteral("2990000000017")}) {
        w->fastSearch()->searchEdit()->setText(code);
        key(w->fastSearch()->searchEdit(), Qt::Key_Return);
    }
    // Two codes were read but one line was added. The produced item is found, as its name in the
    // search panel shows, yet it does not become a line.
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), kNames[2]);
    EXPECT_EQ(w->fastSearch()->findChild<QLabel*>("stTovar")->text(), QStringLiteral("Стол"));
    // Codes a serial scanner delivers arrive through the timer.
    gScanText.push(QStringLiteral("4600000000001"));
    // The timer's handler is called directly, so the test does not wait for it to fire. It takes
    // the code from gScanText and adds the line just as typing does.
    w->fastSearch()->TimerShtrihTimer();
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    // The queue is global and would otherwise carry any code left in it into later tests.
    gScanText.clear();
}

TEST_F(ReceiptWindowTest, AProductIsRefusedAsALine) {
    const int stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
    TfrmDocPostTMC* w = newReceipt();
    // A delivery counts only as the answer to a picker this window has opened; the same item
    // chosen through a picker below does reach the check for products.
    refbooks::deliverSelection(w->StrNomEdit(), stool, QStringLiteral("Табурет"));
    // (no picker asked: nothing happens without one)
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Табурет"));
    EXPECT_EQ(hook.last(), ReceiptRecord::kProductRefused);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);
}

TEST_F(ReceiptWindowTest, AMissingCashDeskIsToldOnceAndStaysTheReceipts) {
    // Set before the window opens, because a new receipt takes its cash desk from this default. No
    // desk with this ID exists in the test data.
    gDefKassa = 77;
    TfrmDocPostTMC* w = newReceipt();
    EXPECT_EQ(hook.texts(), QStringList{QStringLiteral("Не определена касса!")});
    addByCode(w, 1);
    ASSERT_TRUE(w->btnSaveClick());
    // Still the one message from opening: the save does not repeat it, and stores the unknown ID
    // unchanged.
    EXPECT_EQ(hook.texts().size(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_kassa FROM tDocPrichod WHERE ID=%1").arg(w->record().id())).toInt(),
              77);
}

TEST_F(ReceiptWindowTest, NumberTypedAsTextIsReplacedByTheNextOne) {
    // Takes number 1, so that the next free number is 2.
    b.receipt(QDateTime::currentDateTime(), sklad, supplier, {{goods[0], 1, 1}});
    TfrmDocPostTMC* w = newReceipt();
    w->edtNumDoc()->setText(QStringLiteral("12а"));
    // Like textEdited, editingFinished is not emitted when the text is set from code, and the
    // window checks the number in answer to it.
    emit w->edtNumDoc()->editingFinished();
    EXPECT_EQ(w->edtNumDoc()->text(), QStringLiteral("2"));
    // A real number is kept even though it is not the next one in turn.
    w->edtNumDoc()->setText(QStringLiteral("40"));
    emit w->edtNumDoc()->editingFinished();
    EXPECT_EQ(w->record().number(), 40);
}

TEST_F(ReceiptWindowTest, PriceSettingsRepriceTheLinesOnRequest) {
    // VAT of 20 %, with a purchase price of 50 and a retail price of 80. Both prices start three
    // days back so that they are in force for a receipt dated today.
    const int taxed = b.goods(QStringLiteral("Лак"), {{"ndsStavka", 20.0}});
    b.price(taxed, purchase, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), 50.0);
    b.price(taxed, retail, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), 80.0);
    TfrmDocPostTMC* w = newReceipt();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Лак"));
    // Saved first to clear the asterisk from the title, so that its return further down can come
    // only from the price change.
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("без НДС"));

    DialogHook dialogs;
    // The handler has to be in place before the button is clicked: it receives the dialog, works
    // its controls as the user would and returns its result to the window.
    dialogs.answer([&](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmParCenaDoc&>(d);
        dlg.findChild<QCheckBox*>("cbNDSinDOC")->click();
        // "Включен в сумму" follows "Учитывать".
        EXPECT_TRUE(dlg.findChild<QCheckBox*>("cbNDSinSumma")->isEnabled());
        dlg.btnSaveClick();
        return dlg.result();
    });
    hook.answer(MsgResult::Yes); // "Пересчитать таблицу?"
    w->findChild<QPushButton*>("btnCenaDoc")->click();
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
    // On top of the price the tax is 50 x 20 / 100 = 10, and the total 60. Had it been treated as
    // included, it would be 50 x 20 / 120, about 8.33, with the total left at 50.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "ndsSumma").toDouble(), 10.0);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("60,00"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поступление ТМЦ *")); // a price change is a change

    // Planned prices: 20 % over the purchase price, to tenths.
    dialogs.answer([&](QDialog& d) {
        auto& dlg = dynamic_cast<documents::TfrmSCR&>(d);
        EXPECT_EQ(dlg.GetTypeCena().ID, retail); // the user's sale price type
        dlg.leNacenka()->setText(QStringLiteral("20"));
        dlg.CountDigitsRound()->setText(QStringLiteral("-1"));
        // Accepted is returned directly here, while in the first dialog btnSaveClick() set the
        // result.
        return int(QDialog::Accepted);
    });
    hook.answer(MsgResult::Yes);
    w->findChild<QToolButton*>("btnCenaReal")->click();
    // 50 x 1.2 = 60: the markup is taken on the purchase price without the tax, since 60 with tax
    // would have given 72.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "cenaR").toDouble(), 60.0);
    EXPECT_EQ(dialogs.shown().size(), 2);
}

// Tests the dialog by itself, without a receipt or the window fixture: values go in through the
// setters and come out through the getters after closing.
TEST(PriceSettingsDialog, TheVatBoxesAndTheirResults) {
    documents::TfrmParCenaDoc dlg;
    dlg.SetNDSinSumma(1);
    dlg.SetNDSinDOC(1);
    dlg.SetTypeCena({4, QStringLiteral("Оптовая")});
    auto* inDoc = dlg.findChild<QCheckBox*>("cbNDSinDOC");
    auto* inSum = dlg.findChild<QCheckBox*>("cbNDSinSumma");
    inDoc->click(); // unticking disables the second box without unticking it
    EXPECT_FALSE(inSum->isEnabled());
    EXPECT_TRUE(inSum->isChecked());
    dlg.btnSaveClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ndsInDoc(), 0);
    // The second box was disabled but never unticked, so its value comes back as 1. A caller has
    // to look at ndsInDoc() first to know whether it matters.
    EXPECT_EQ(dlg.ndsInSumma(), 1);
    EXPECT_EQ(dlg.GetTypeCena().ID, 4);
    EXPECT_EQ(dlg.GetTypeCena().Name, QStringLiteral("Оптовая"));

    // "Закрыть" gives nothing back.
    documents::TfrmParCenaDoc closed;
    closed.SetNDSinDOC(1);
    closed.findChild<QCheckBox*>("cbNDSinDOC")->click();
    closed.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    // The box was unticked, yet the value is still the 1 that was set: the getters change on
    // saving and not with each click.
    EXPECT_EQ(closed.ndsInDoc(), 1);
}

TEST_F(ReceiptWindowTest, PrintsOnlyWhatMayBePrintedAndWhatWasStored) {
    installReportProject(QStringLiteral("PostTov.html"));
    // Takes away the user's right to print unposted documents, so the first attempt below must be
    // refused although the receipt is saved.
    setUserDefault(gUser.ID, defopt::PrintUnposted, 0);
    ReportHook reports;
    DialogHook dialogs;
    TfrmDocPostTMC* w = newReceipt();
    addByCode(w, 1);
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, 5));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("3"));
    addByCode(w, 3);
    ASSERT_TRUE(w->btnSaveClick());

    // Unposted, and the user may not print unposted documents.
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    EXPECT_EQ(reports.count(), 0);

    w->btnProvesty()->click();
    // The price type question is cancelled: purchase prices.
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    const QString text = pdfText(reports.last());
    // Goods 1 give 3 x 10 = 30.00 and goods 3 give 1 x 30 = 30.00, which makes the total of 60.00.
    for (const QString& part : {QStringLiteral("Поступление ТМЦ № 1"), QStringLiteral("Поставщик: ООО Поставщик"),
                                QStringLiteral("Склад: Основной склад"), kNames[0], kNames[2], QStringLiteral("30,00"),
                                QStringLiteral("60,00"), QStringLiteral("Закупочная")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // The button remembers the item run last; after the markup sheet below it stands at 1.
    EXPECT_EQ(w->printButton()->index(), 0);

    // At the retail prices chosen in the list, and the markup sheet.
    const auto chooseRetail = chooseRow(retail);
    dialogs.answer(chooseRetail);
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 2);
    const QString atRetail = reports.last().plainText();
    EXPECT_TRUE(atRetail.contains(QStringLiteral("Розничная"))) << atRetail.toStdString();
    EXPECT_TRUE(atRetail.contains(QStringLiteral("90,00"))) << atRetail.toStdString(); // 3 x 15 + 45

    dialogs.answer(chooseRetail);
    w->printButton()->runItem(1);
    ASSERT_EQ(reports.count(), 3);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("PostProcent"));
    const QString markup = reports.last().plainText();
    // (15 - 10) / 10 = 50 %; the other line, 45 over 30, has the same markup.
    EXPECT_TRUE(markup.contains(QStringLiteral("50,00"))) << markup.toStdString(); // 15 over 10
    EXPECT_EQ(w->printButton()->index(), 1);
}

} // namespace
} // namespace lv::test

namespace lv::test {
TEST_F(ReceiptWindowTest, AfterAHeaderPickerTheKeyboardIsBackInTheField) {
    // The user tabs to the supplier, opens its picker with Insert, and either
    // chooses by Enter or leaves it with nothing chosen: either way he goes
    // on from the supplier field, not from the button after it.
    for (const bool choose : {true, false}) {
        // Names the pass in a failure message, as both run through the same checks.
        SCOPED_TRACE(choose ? "chosen" : "closed");
        TfrmDocPostTMC* w = newReceipt();
        ASSERT_TRUE(w);
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // main window is activated and the events are processed before any focus is checked.
        main->activateWindow();
        QApplication::processEvents();
        QLineEdit* supplier = w->refEdit("id_kontra")->edit();
        w->TabDoc()->setFocus();
        QApplication::processEvents();
        // Tabs from the grid until the supplier field is reached, so the test does not depend on
        // how many fields lie between. The limit of 60 ends the loop if the field is not in the
        // tab order, and the check after it then fails instead of the test hanging.
        for (int i = 0; i < 60 && QApplication::focusWidget() != supplier; ++i)
            key(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), supplier);
        key(supplier, Qt::Key_Insert);
        settle();
        auto* book = dynamic_cast<refbooks::TfrmDblSpr*>(active());
        ASSERT_TRUE(book);
        if (choose) {
            // The focus widget is asked for again on each press, because the first Enter moves the
            // focus from the search box to the list.
            key(QApplication::focusWidget(), Qt::Key_Return); // from the search box to the list
            key(QApplication::focusWidget(), Qt::Key_Return); // the row
        } else {
            // The picker is the active window here, as the cast above confirmed, so this closes
            // the picker and not the receipt.
            main->mdiArea()->activeSubWindow()->close();
        }
        settle();
        // The picker must be gone before the focus is judged; a failure here means that it stayed
        // open or another window came forward.
        ASSERT_EQ(active(), w);
        EXPECT_EQ(QApplication::focusWidget(), supplier);
        // Closes the receipt so that the second pass starts with its own new one.
        main->mdiArea()->activeSubWindow()->close();
        settle();
    }
}
} // namespace lv::test
