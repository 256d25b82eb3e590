// The payment order window, driven through its controls as an accountant
// would: the payee and its account, the amount and the VAT line of the
// purpose, the tax fields, saving, printing the bank form, the journal's
// opening and copying.
#include "core/app/Globals.h"
#include "core/params/ParApl.h"
#include "documents/UnitDocPP.h"
#include "documents/UnitEdNalog.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace lv::test {
namespace {

using documents::TfrmDocPP;
using documents::TfrmNalog;

// Fixture with one payee for each case of the main account: a supplier with two accounts, one of
// them main, a payee with none, and a payee whose main account does not exist. The firm's own
// account and tax numbers are set as parameters, which the window and the printed form draw on.
class PaymentOrderWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The order of creation matters: the accounts need the bank's id, and the supplier's
        // requisites need the id of its main account.
        bank = b.bank(QStringLiteral("ПАО Банк"), QStringLiteral("г. Москва"), QStringLiteral("044525225"),
                      QStringLiteral("30101810400000000225"));
        // Counterparty 0 marks an account of the firm itself; the supplier's accounts carry the
        // supplier's id.
        own = account(QStringLiteral("Основной"), QStringLiteral("40702810900000000001"),
                      QStringLiteral("ИНН 7701234567 ООО Ромашка"), 0);
        main1 = account(QStringLiteral("Расчетный"), QStringLiteral("40702810900000000002"),
                        QStringLiteral("ИНН 7709876543 ООО Поставщик"), supplier);
        second = account(QStringLiteral("Валютный"), QStringLiteral("40702840900000000003"),
                         QStringLiteral("ООО Поставщик"), supplier);
        b.requisites(supplier, QStringLiteral("7709876543"), QStringLiteral("770901001"), main1);
        noAccount = b.counterparty(QStringLiteral("ИП Без счета"));
        lost = b.counterparty(QStringLiteral("ООО Потерянный счет"));
        // 999 is an id that none of the accounts created here is meant to have, so this payee
        // points to a main account that cannot be found.
        b.requisites(lost, {}, {}, 999);
        SetParApl(par::OwnBankAccount, own);
        SetParApl(par::OrgINN, QStringLiteral("7701234567"));
        SetParApl(par::OrgKPP, QStringLiteral("770101001"));
    }
    int account(const QString& name, const QString& scet, const QString& rekv, int kontra) {
        return b.bankAccount(name, scet, bank, kontra, rekv);
    }
    TfrmDocPP* newOrder() { return fromMenu<TfrmDocPP>("N_DocPP"); }
    // The payee chosen in the counterparty book, as Insert in its field asks.
    void choosePayee(TfrmDocPP* w, const QString& name) {
        // Insert opens the counterparty book and the row is then chosen there, so the window
        // receives the payee the way it does from a user, with the account filled in after it.
        key(w->refEdit("id_kontra")->edit(), Qt::Key_Insert);
        chooseInPicker(name);
    }
    // setText does not emit textEdited, so the signal is sent by hand; Return then completes the
    // entry as at the keyboard.
    static void typeAmount(TfrmDocPP* w, const QString& text) {
        w->leSumma()->setText(text);
        emit w->leSumma()->textEdited(text);
        key(w->leSumma(), Qt::Key_Return);
    }
    int bank = 0, own = 0, main1 = 0, second = 0, noAccount = 0, lost = 0;
};

TEST_F(PaymentOrderWindowTest, FilledSavedAndPrintedAsTheBankTakesIt) {
    installReportProject(QStringLiteral("PlatPor.html"));
    ReportHook reports;
    TfrmDocPP* w = newOrder();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Платежное поручение (новый)"));
    // The firm's account comes from the OwnBankAccount parameter, with nothing chosen in the
    // window.
    EXPECT_EQ(w->stSchetFirma()->text(), QStringLiteral(" Счет: Основной"));
    EXPECT_EQ(w->refEdit("id_proect")->text(), QStringLiteral("Торговля"));
    // A payment order offers no posting, so the button shared with other documents is hidden.
    EXPECT_FALSE(w->btnProvesty()->isVisible());

    choosePayee(w, QStringLiteral("ООО Поставщик"));
    ASSERT_EQ(active(), w);
    // This is the main account from the supplier's requisites, not simply one of its two accounts.
    EXPECT_EQ(w->leRS_KA()->text(), QStringLiteral("Расчетный"));
    EXPECT_EQ(w->stRekvKA()->text(), QStringLiteral("ИНН 7709876543  КПП 770901001"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Платежное поручение *"));

    typeAmount(w, QStringLiteral("1180"));
    w->MemoNasnPlat()->setPlainText(QStringLiteral("Оплата по счету № 15 от 01.12.2026"));
    // The rate is chosen last, because the VAT line needs the amount and is added under the
    // purpose already typed. VAT is contained in the sum: 1180 × 18 / 118 = 180, written as
    // 180-00.
    w->cbNDS()->setCurrentText(QStringLiteral("18"));
    EXPECT_EQ(w->MemoNasnPlat()->toPlainText(),
              QStringLiteral("Оплата по счету № 15 от 01.12.2026\nв т.ч. НДС (18%): 180-00"));
    // The text is set without a user signal, so textEdited is sent for the window to take the
    // value into the order.
    w->codeField(20)->setText(QStringLiteral("1"));
    emit w->codeField(20)->textEdited(QStringLiteral("1"));

    // Changed: the form waits for the save.
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kSaveBeforePrinting);
    EXPECT_EQ(reports.count(), 0);

    w->btnSave()->click();
    // The one message is the earlier refusal to print; the save itself must add none.
    EXPECT_EQ(hook.shown().size(), 1u) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Платежное поручение"));
    // All the values are tested in one condition, so they must be found together in the same row.
    // The payee's account is stored as its id, not as the name shown in the field.
    EXPECT_EQ(rowCount("tDocPP", QStringLiteral("ID=%1 AND summadoc=1180 AND kod_20='1' AND nds_procent='18' AND "
                                                "id_rs_ka=%2 AND kod_vid_doc=9")
                                     .arg(id)
                                     .arg(main1)),
              1);

    w->cbNoPodpis()->click(); // marks it changed: saved again before it prints
    w->btnSave()->click();
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    const QString text = pdfText(reports.last());
    // Looks for each value in the text of the PDF. The bank's name and town, kept apart in the
    // fixture, are printed together, and 1180 appears both as 1180-00 and in words.
    for (const QString& part :
         {QStringLiteral("0401060"), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 1"), formatDate(QDate::currentDate()),
          QStringLiteral("Электронно"), QStringLiteral("Одна тысяча сто восемьдесят рублей 00 копеек"),
          QStringLiteral("1180-00"), QStringLiteral("ИНН 7701234567"), QStringLiteral("КПП 770101001"),
          QStringLiteral("ИНН 7701234567 ООО Ромашка"), QStringLiteral("40702810900000000001"),
          QStringLiteral("ПАО Банк г. Москва"), QStringLiteral("044525225"), QStringLiteral("30101810400000000225"),
          QStringLiteral("ИНН 7709876543"), QStringLiteral("КПП 770901001"), QStringLiteral("40702810900000000002"),
          QStringLiteral("в т.ч. НДС (18%): 180-00"), QStringLiteral("Оплата по счету № 15 от 01.12.2026"),
          QStringLiteral("Вторая подпись отсутствует")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
}

TEST_F(PaymentOrderWindowTest, APayeeChangeRefillsTheAccount) {
    TfrmDocPP* w = newOrder();
    choosePayee(w, QStringLiteral("ООО Поставщик"));
    // Another account of the same payee, from its accounts.
    DialogHook dialogs;
    // The choice is prepared before the button is clicked, because the dialog is answered while
    // the click is still being handled.
    dialogs.answer(chooseRow(second));
    w->btnAddRS()->click();
    EXPECT_EQ(w->leRS_KA()->text(), QStringLiteral("Валютный"));
    EXPECT_EQ(w->order().payeeAccountId(), second);

    // A payee without a main account empties it and says nothing; one whose
    // main account is gone is told.
    choosePayee(w, QStringLiteral("ИП Без счета"));
    // The account of the previous payee must not stay behind, or the order would join one payee
    // with the account of another.
    EXPECT_EQ(w->leRS_KA()->text(), QString());
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    choosePayee(w, QStringLiteral("ООО Потерянный счет"));
    EXPECT_EQ(hook.last(), PaymentOrderRecord::kNoPayeeAccount);
    // The missing account leaves 0 in the order and not the 999 from the requisites, so the broken
    // reference is not carried further.
    EXPECT_EQ(w->order().payeeAccountId(), 0);

    // Without a payee there is no account to choose.
    w->refEdit("id_kontra")->clear();
    w->btnAddRS()->click();
    // The count stays at 1, the dialog from the first choice, so the button opened nothing without
    // a payee.
    EXPECT_TRUE(dialogs.shown().size() == 1u);
}

TEST_F(PaymentOrderWindowTest, TheTaxFieldsAreSavedOnlyWithinTheirLimits) {
    TfrmDocPP* w = newOrder();
    choosePayee(w, QStringLiteral("ООО Поставщик"));
    // Saved before the tax fields are touched, so the star that appears later can come only from
    // them.
    ASSERT_TRUE(w->btnSaveClick());
    ASSERT_EQ(w->windowTitle(), QStringLiteral("Платежное поручение"));

    DialogHook dialogs;
    // The function runs while the dialog is open, works its controls as a user would, and returns
    // the dialog's result to the window that opened it.
    dialogs.answer([](QDialog& d) {
        auto& tax = dynamic_cast<TfrmNalog&>(d);
        EXPECT_EQ(tax.windowTitle(), QStringLiteral("Дополнительные параметры платежного поручения"));
        // Field 104 is one character too long at 21; the value entered below has 20 and is
        // accepted, so both sides of the limit are tried.
        tax.field(104)->setText(QString(21, QLatin1Char('1')));
        EXPECT_FALSE(tax.btnSave()->isEnabled());
        // Another field typed afterwards does not make the long one acceptable.
        tax.field(101)->setText(QStringLiteral("01"));
        // The button depends on all the fields together. If it followed only the last one edited,
        // the valid 01 would enable it while 104 was still too long.
        EXPECT_FALSE(tax.btnSave()->isEnabled());
        EXPECT_EQ(tax.field(104)->palette().color(QPalette::Text), QColor(Qt::red));
        tax.field(104)->setText(QStringLiteral("18210102010011000110"));
        EXPECT_TRUE(tax.btnSave()->isEnabled());
        tax.field(106)->setText(QStringLiteral("ТП"));
        tax.btnSave()->click();
        return tax.result();
    });
    w->SpeedButton2()->click();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Платежное поручение *"));
    // Saving in the dialog changes the order in memory only; the row in the database waits for the
    // order itself to be saved.
    EXPECT_EQ(w->order().formField(104), QStringLiteral("18210102010011000110"));

    // "Отменить" keeps what the order had.
    dialogs.answer([](QDialog& d) {
        auto& tax = dynamic_cast<TfrmNalog&>(d);
        // The dialog starts from the order's current fields, so the value accepted a moment ago is
        // shown before it is overwritten and cancelled.
        EXPECT_EQ(tax.fieldText(106), QStringLiteral("ТП"));
        tax.field(106)->setText(QStringLiteral("ЗД"));
        tax.btnCancel()->click();
        return tax.result();
    });
    w->SpeedButton2()->click();
    EXPECT_EQ(w->order().formField(106), QStringLiteral("ТП"));

    // Closing asks; Yes stores the fields.
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.last(), doctext::kAskSave);
    // The three fields are looked for in one row. ТП in field 106 also shows that the cancelled ЗД
    // never reached the database.
    EXPECT_EQ(rowCount("tDocPP", QStringLiteral("kod_104='18210102010011000110' AND kod_101='01' AND kod_106='ТП'")),
              1);
}

TEST_F(PaymentOrderWindowTest, TheJournalOpensAndCopiesAnOrder) {
    TfrmDocPP* w = newOrder();
    choosePayee(w, QStringLiteral("ООО Поставщик"));
    typeAmount(w, QStringLiteral("250,5"));
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    // The order is closed before the journal copies it, so the copy opened later is not affected
    // by a window left over from the original.
    w->btnCancelClick();
    settle();

    auto journal = journalOn(kind::PP, id);
    hook.answer(MsgResult::Yes); // "Копировать документ?"
    journal->btnCopyDOCClick();
    ASSERT_EQ(rowCount("tDocPP"), 2);
    // The copy was inserted last, so it has the highest ID.
    const int copy = db::scalar(QStringLiteral("SELECT MAX(ID) FROM tDocPP")).toInt();

    journal = journalOn(kind::PP, copy);
    journal->btnEditRecClick();
    auto* opened = dynamic_cast<TfrmDocPP*>(active());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Платежное поручение"));
    // The copy takes the next number, 2, instead of repeating the number of the original, while
    // the payee, account and sum are carried over.
    EXPECT_EQ(opened->edtNumDoc()->text(), QStringLiteral("2"));
    EXPECT_EQ(opened->leSumma()->text(), QStringLiteral("250,50"));
    EXPECT_EQ(opened->leRS_KA()->text(), QStringLiteral("Расчетный"));
    EXPECT_EQ(opened->refEdit("id_kontra")->text(), QStringLiteral("ООО Поставщик"));

    // Open elsewhere it is read-only; its tax fields can be looked at, not saved.
    auto* second = openDoc<TfrmDocPP>(kind::PP, copy);
    ASSERT_TRUE(second->record().isReadOnly());
    EXPECT_FALSE(second->btnSave()->isEnabled());
    // The button for the tax fields stays enabled in a read-only window; the refusal to save is
    // made inside the dialog, as checked below.
    EXPECT_TRUE(second->SpeedButton2()->isEnabled());
    DialogHook dialogs;
    dialogs.answer([](QDialog& d) {
        auto& tax = dynamic_cast<TfrmNalog&>(d);
        EXPECT_FALSE(tax.btnSave()->isEnabled());
        // Ends the dialog as a cancel would, so nothing is handed back to the read-only order.
        return int(QDialog::Rejected);
    });
    second->SpeedButton2()->click();
    // It prints, being stored, with one signature when ticked so.
    installReportProject(QStringLiteral("PlatPor.html"));
    ReportHook reports;
    second->cbNoPodpis()->click();
    // In an editable window a tick like this has to be saved before printing. A read-only window
    // cannot save, so it prints at once and the tick affects only the printed form.
    second->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_TRUE(reports.last().plainText().contains(QStringLiteral("Вторая подпись отсутствует")));
}

} // namespace
} // namespace lv::test
