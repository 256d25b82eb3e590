// The counterparty editor and the bank-account editor, from the
// counterparty book.
#include "core/db/Query.h"
#include "core/services/Locks.h"
#include "platform/DataGrid.h"
#include "platform/SelectionEdit.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitEditKA.h"
#include "refbooks/UnitEditRS.h"
#include "refbooks/UnitSelSpr.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Drives the counterparty editor through its own widgets and handlers, then reads the stored rows
// back with column() instead of trusting what the form shows. A card is opened either from the
// book, which gives a new one its group, or straight by ID with open(). Messages are checked
// through hook, which also holds the answers to questions, so an answer has to be set before the
// step that asks.
class EditKATest : public test::MainWindowTest {
protected:
    // QString::arg(name, table) fills %1 and %2 in one pass and the second arg() puts the ID in
    // %3. The value comes back as text whatever its column type, so numbers are compared as "0" or
    // "1".
    static QString column(const char* table, int id, const char* name) {
        return db::scalar(QString("SELECT %1 FROM %2 WHERE ID=%3").arg(name, table).arg(id)).toString();
    }
    TfrmEditKA* open(int id) { return dynamic_cast<TfrmEditKA*>(gOpenDoc(form::EditKA, id, {}, 0, 0)); }
};

TEST_F(EditKATest, ANewCounterpartyGoesIntoTheBooksGroupWithTheProposedCodeAndTheWindowCloses) {
    const int group = b.counterpartyGroup("Поставщики");
    b.counterparty("Старый", group); // code 1
    auto* book = dynamic_cast<TfrmDblSpr*>(gOpenSpr(spr::Kontra, mode::Browse, nullptr, 0));
    ASSERT_TRUE(book);
    book->pane()->OpenGroup(group);
    book->pane()->btnNewClick();
    auto* e = dynamic_cast<TfrmEditKA*>(active());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Контрагент");
    EXPECT_EQ(e->leKod->text(), "2");
    // The single entry stands for no main account; saving with it chosen writes 0 to id_rs, as
    // checked below.
    EXPECT_EQ(e->cbRS->count(), 1);
    EXPECT_EQ(e->cbRS->currentText(), "НЕТ");
    // Accounts come after the first save, and the button says so.
    e->btnNewRS->click();
    EXPECT_TRUE(hook.contains("Расчетные счета добавляются сохраненному контрагенту"));
    EXPECT_EQ(e->cbRS->count(), 1);

    e->leName->setText("ООО \"Ромашка\"");
    EXPECT_EQ(e->windowTitle(), "Контрагент *");
    e->leFulName->setText("Общество с ограниченной ответственностью \"Ромашка\"");
    e->leINN->setText("7701234567");
    e->leKPP->setText("770101001");
    e->lePhone->setText("+7 495 000-00-00");
    e->leAdres->setText("Москва, ул. Ленина, 1");
    e->leRealADR->setText("Москва, ул. Мира, 2");
    e->leKoment->setText("молоко");
    ASSERT_TRUE(e->btnSaveClick());
    settle();
    EXPECT_EQ(windows(), 1) << "the editor closes after a save";
    // The editor has closed with the save, so the new ID is found by the proposed code, 2, and not
    // asked of e.
    const int id = db::scalar("SELECT ID FROM tKontra WHERE kod=2").toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column("tKontra", id, "ParentID"), QString::number(group));
    EXPECT_EQ(column("tKontra", id, "typefields"), "1");
    EXPECT_EQ(column("tKontra", id, "INN"), "7701234567");
    EXPECT_EQ(column("tKontra", id, "RealADR"), "Москва, ул. Мира, 2");
    EXPECT_EQ(column("tKontra", id, "id_rs"), "0");
    // The book was open all along, so the row has to reach its grid without reopening.
    EXPECT_GE(book->pane()->grid()->rows()->findRow("name", "ООО \"Ромашка\""), 0);
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::Kontra, id));
}

TEST_F(EditKATest, AnAccountIsCreatedFromTheEditorAndThenChosenAsTheMainOne) {
    const int id = b.counterparty("ИП Петров");
    const int bank = b.insert("tBank", {{"name", "Сбербанк"}, {"bik", "044525225"}});
    const int korBank = b.insert("tBank", {{"name", "ВТБ"}, {"bik", "044525187"}});
    TfrmEditKA* e = open(id);
    ASSERT_TRUE(e->btnNewRS->isEnabled());
    // Left unsaved, so the name found in the account dialog can only have come from the form, not
    // from tKontra.
    e->leName->setText("ИП Петров П.П.");

    test::DialogHook dialogs;
    // Queued before btnNewRSClick(), because the dialog is filled and closed while that call is
    // still running.
    dialogs.answer([&](QDialog& d) {
        auto& rs = dynamic_cast<TfrmEditRS&>(d);
        EXPECT_EQ(rs.windowTitle(), "Расчетный счет");
        EXPECT_EQ(rs.leName->text(), "Основной р/с");
        EXPECT_EQ(rs.MemoRekv->toPlainText(), "ИП Петров П.П.") << "the owner's name as it stands";
        rs.leScet->setText("40802810000000000001");
        rs.saveButton()->click();
        EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!") << "no bank yet";
        // Rules out a dialog that was accepted and closed without a bank.
        EXPECT_TRUE(rs.isVisible() || rs.result() == QDialog::Rejected);
        rs.leBank->choose(bank, "Сбербанк");
        rs.leBankKor->choose(korBank, "ВТБ");
        rs.leScet->setText("408028100000000000011");
        EXPECT_TRUE(rs.saveButton()->isHidden()) << "21 digits";
        rs.leScet->setText("40802810000000000001");
        EXPECT_FALSE(rs.saveButton()->isHidden());
        rs.saveButton()->click();
        return rs.result();
    });
    e->btnNewRSClick();
    // The account row is already stored by the dialog, but the counterparty points to it only
    // after its own save; until then the card counts as modified.
    const int rs = db::scalar(QString("SELECT ID FROM tBankRS WHERE id_ka=%1").arg(id)).toInt();
    ASSERT_GT(rs, 0);
    EXPECT_EQ(column("tBankRS", rs, "id_bank"), QString::number(bank));
    EXPECT_EQ(column("tBankRS", rs, "id_bank_kor"), QString::number(korBank));
    EXPECT_EQ(column("tBankRS", rs, "rekv_plat"), "ИП Петров П.П.");
    ASSERT_EQ(e->cbRS->count(), 2);
    EXPECT_EQ(e->cbRS->currentText(), "Основной р/с") << "the account just made is chosen";
    EXPECT_TRUE(e->isModified());
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(column("tKontra", id, "id_rs"), QString::number(rs));

    // Opened again, the chosen account is shown and edited in place; a
    // correspondent bank that is gone is no longer offered.
    db::exec(QString("DELETE FROM tBank WHERE ID=%1").arg(korBank));
    TfrmEditKA* again = open(id);
    EXPECT_EQ(again->cbRS->currentText(), "Основной р/с");
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmEditRS&>(d);
        EXPECT_EQ(w.leScet->text(), "40802810000000000001");
        EXPECT_EQ(w.leBank->text(), "Сбербанк");
        // The account still holds the ID of the deleted bank; the field resolves it to 0, and the
        // save below stores that 0.
        EXPECT_EQ(w.leBankKor->elementId(), 0);
        EXPECT_TRUE(IsBlocked(lock::Reference, spr::BankRS, rs));
        w.leName->setText("Расчетный");
        w.saveButton()->click();
        return w.result();
    });
    // With an account chosen, the button that created it now edits it, so the row count stays at
    // 1. The lock on the account ends with its dialog.
    again->btnNewRSClick();
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::BankRS, rs));
    EXPECT_EQ(test::rowCount("tBankRS"), 1);
    EXPECT_EQ(again->cbRS->currentText(), "Расчетный");
    EXPECT_EQ(column("tBankRS", rs, "id_bank_kor"), "0");
}

TEST_F(EditKATest, EveryEditIsKeptFromASilentClose) {
    const int id = b.counterparty("Покупатель");
    TfrmEditKA* e = open(id);
    e->leINN->setText("500100732259");
    // No drops the change: the window closes and INN stays empty.
    hook.answer(MsgResult::No);
    e->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.contains("Сохранить элемент?"));
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(column("tKontra", id, "INN"), "");

    e = open(id);
    e->leKod->setText("код");
    hook.answer(MsgResult::Yes);
    // Closes through the main window, not the Cancel button. Yes leads to a save that the code
    // "код" makes fail, so the window and its lock must remain; the reason is told first and the
    // general failure last.
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 1) << "a refused save keeps the window";
    EXPECT_TRUE(hook.contains("Код должен быть целым числом!"));
    EXPECT_EQ(hook.last(), "Ошибка при сохранении элемента!");
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::Kontra, id));
}

} // namespace
