// The parameters window, the currency editor and the production-order print
// parameters, as an administrator uses them.
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/EventLog.h"
#include "core/services/SharedDiscounts.h"
#include "core/util/IniFile.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/SelectionEdit.h"
#include "refbooks/ParAlpLogic.h"
#include "refbooks/UnitEditRS.h"
#include "refbooks/UnitEditVal.h"
#include "refbooks/UnitParAlp.h"
#include "refbooks/UnitParPrnDocSakaz.h"
#include "refbooks/UnitSelSpr.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Drives the parameters dialog and the dialogs for currencies, bank accounts and production-order
// print settings through their own widgets, then checks what a save leaves behind. A typical test
// fills controls, calls a button's click method directly, and reads the outcome through GetParApl,
// the global settings or a second window opened afterwards. Child dialogs and questions are
// answered from queues, DialogHook for dialogs and the inherited MessageHook for messages, files
// and questions. The answers have to be queued in the order of use, before the call that opens the
// dialog.
class ParAlpTest : public test::MainWindowTest {
protected:
    // Finds a row by its key text. The index in paralp::rows() is also used as the row of the
    // on-screen list, so both must keep the same order. An unknown key is reported and gives 0, so
    // the test goes on with the first row, and later failures in it may be mere consequences.
    static int rowOf(const char* key) {
        const auto& r = paralp::rows();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].key == QString::fromUtf8(key))
                return int(i);
        // ASSERT_* cannot be used here: it returns without a value, and this function has to
        // return an int.
        ADD_FAILURE() << "no row " << key;
        return 0;
    }
    // Puts the text straight into column 1, without opening an editor, so any text gets in, bad
    // numbers included. The cell must already exist, since item() gives null for one that was not
    // filled.
    static void setRow(TfrmParAlp& w, const char* key, const QString& value) {
        w.VLE_ParApl->item(rowOf(key), 1)->setText(value);
    }
    static QString row(TfrmParAlp& w, const char* key) { return w.VLE_ParApl->item(rowOf(key), 1)->text(); }
    // Captions in tab order, so comparing the list checks the order of the pages as well as their
    // presence.
    static QStringList pages(TfrmParAlp& w) {
        QStringList out;
        for (int i = 0; i < w.PageControlParApl->count(); ++i)
            out << w.PageControlParApl->tabText(i);
        return out;
    }
};

TEST_F(ParAlpTest, TheMenuOpensTheWindowForAdministratorsOnly) {
    QAction* item = main->action("N_Param");
    ASSERT_TRUE(item->isEnabled());
    test::DialogHook dialogs;
    // The cast to a reference throws if some other dialog comes up, so the wrong window cannot
    // pass unnoticed.
    dialogs.answer([](QDialog& d) {
        auto& w = dynamic_cast<TfrmParAlp&>(d);
        EXPECT_EQ(w.windowTitle(), "Параметры работы приложения");
        EXPECT_EQ(pages(w), (QStringList{" Общие", "Фирма", "Скидки", "Оборудование", "Модули", "Документ"}));
        return int(QDialog::Rejected);
    });
    item->trigger();
    EXPECT_EQ(dialogs.shown(), QStringList{"frmParAlp"});

    // The level is lowered after the main window was built, so the refusal has to come from a
    // check made when the item is triggered. The count of dialogs staying at 1 shows that the
    // window did not open along with the message.
    gUser.Level = 2;
    item->trigger();
    EXPECT_EQ(hook.last(), "Установлены ограничения!");
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// One save is read back in three ways: from the parameters and globals at once, from the settings
// file after the globals were reset, and from a second window.
TEST_F(ParAlpTest, EveryRowRoundTripsThroughTheDatabaseAndTheSettingsFile) {
    {
        TfrmParAlp w;
        EXPECT_EQ(row(w, "Наименование организации"), "0") << "a parameter not set shows 0";
        // This row mirrors a global, so the expected text is taken from gQueryClose itself and not
        // from a fixed default.
        EXPECT_EQ(row(w, "Запрос перед выходом*"), gQueryClose ? "1" : "0");
        setRow(w, "Наименование организации", "ООО \"Лавка\"");
        setRow(w, "Использовать НДС", "1");
        setRow(w, "Свойство 2 номенклатуры", "Цвет");
        setRow(w, "Разрешение на ввод скидки", "2");
        // Typed without a closing slash. The save adds one, so PathBase and the second window both
        // give "/data/shop/".
        setRow(w, "Путь к БД*", "/data/shop");
        setRow(w, "Запрос перед выходом*", "0");
        setRow(w, "COM порт кассы*", "3");
        setRow(w, "Скорость порта кассы*", "115200");
        setRow(w, "COM порт сканера диск.карты*", "7");
        setRow(w, "Вывод сообщений на форме*", "1");
        setRow(w, "Отступ справа от формы*", "40");
        w.cbModeSpis->setCurrentIndex(1);
        w.cbTypeSkShCoda->setCurrentIndex(1);
        // Choosing entry 1 brings up the port field. isHidden is asked because the dialog is not
        // shown here, and isVisible would be false for its children whatever their own state.
        EXPECT_FALSE(w.leDopInfoSkan->isHidden());
        w.leDopInfoSkan->setText("4");
        w.cbMesDC->setChecked(true);
        w.leBegDC->setText("6");
        w.leEndDC->setText("1");
        // A minus sign is valid for this rounding digit, while the port speed refuses one, as the
        // test of bad numbers shows.
        w.edtRndToSumDOC->setText("-1");
        w.cbSkidkaUstanovka->setChecked(true);
        w.cbNewNumSakaz->setCurrentIndex(1);
        w.btnSaveClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(GetParApl(par::OrgName).toString(), "ООО \"Лавка\"");
    EXPECT_EQ(GetParApl(par::UseNds).toInt(), 1);
    EXPECT_EQ(GetParApl(par::DiscountMaxLevel).toInt(), 2);
    // The position in the combo box is itself the stored value: entry 1 is saved as "1".
    // Reordering the entries would change the meaning of values already saved.
    EXPECT_EQ(GetParApl(par::WriteOffOrder).toString(), "1");
    EXPECT_EQ(GetParApl(par::RemindCardChange).toInt(), 1);
    EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 6);
    EXPECT_EQ(GetParApl(par::TotalRoundDigit).toInt(), -1);
    EXPECT_EQ(GetParApl(par::NoDiscountSetup).toInt(), 1);
    EXPECT_EQ(GetParApl(par::ProdOrderNumbering).toInt(), 1);
    EXPECT_EQ(GetParApl(par::OwnBankAccount).toInt(), 0) << "no own account: НЕТ";
    // The captions are counted from 0, so property 2 lands in element 1.
    EXPECT_EQ(gSvTovCaption[1], "Цвет");
    EXPECT_EQ(PathBase, "/data/shop/");
    EXPECT_EQ(gNumComPortShtrih, "4");

    // Through the settings file and back.
    {
        // The first IniFile goes out of scope before a new one is made for reading, so the values
        // below come from the saved file and not from an object still in memory.
        IniFile ini(aplConfPath());
        WriteAplConf(ini, {});
        ASSERT_TRUE(ini.save());
    }
    // Without the reset the globals would still hold the values from the save, and the checks
    // below would pass even if the file had lost them.
    resetAplConf();
    {
        IniFile ini(aplConfPath());
        ReadAplConf(ini);
    }
    TfrmParAlp again;
    EXPECT_EQ(row(again, "Наименование организации"), "ООО \"Лавка\"");
    EXPECT_EQ(row(again, "Путь к БД*"), "/data/shop/");
    EXPECT_EQ(row(again, "Запрос перед выходом*"), "0");
    EXPECT_EQ(row(again, "COM порт кассы*"), "3");
    EXPECT_EQ(row(again, "Скорость порта кассы*"), "115200");
    EXPECT_EQ(row(again, "COM порт сканера диск.карты*"), "7");
    EXPECT_EQ(row(again, "Вывод сообщений на форме*"), "1");
    EXPECT_EQ(row(again, "Отступ справа от формы*"), "40");
    EXPECT_EQ(again.cbTypeSkShCoda->currentIndex(), 1);
    EXPECT_EQ(again.leDopInfoSkan->text(), "4");
    EXPECT_EQ(again.cbModeSpis->currentIndex(), 1);
    EXPECT_TRUE(again.cbMesDC->isChecked());
    EXPECT_EQ(again.edtRndToSumDOC->text(), "-1");
    EXPECT_EQ(again.cbNewNumSakaz->currentIndex(), 1);
}

// Enter in a dialog would normally press its default button. The list has to take the key for
// itself, both when a cell is merely current and when its editor is open.
TEST_F(ParAlpTest, EnterInTheListMovesOnToTheNextValue) {
    TfrmParAlp w;
    QTableWidget* list = w.VLE_ParApl;
    list->setCurrentCell(0, 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(list->currentRow(), 1);
    // A dialog's result is 0 until it is accepted, so this shows that the key did not save and
    // close the window.
    EXPECT_EQ(w.result(), 0) << "the dialog stays";
    // From a value being typed: it is kept, and the next one comes.
    list->editItem(list->item(1, 1));
    // The editor may not have the focus, as the window is not shown. In that case the first line
    // edit found inside the list is taken.
    auto* editor = qobject_cast<QLineEdit*>(list->viewport()->focusWidget() ? list->viewport()->focusWidget()
                                                                            : list->findChild<QLineEdit*>());
    ASSERT_TRUE(editor);
    editor->setText("Москва, ул. Новая, 1");
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the editor and not to the list, the way it would reach a user who is still
    // typing.
    QApplication::sendEvent(editor, &typed);
    // Qt's item delegates finish an Enter through a queued call, so the typed text may not be in
    // the cell until the events have run.
    QApplication::processEvents();
    EXPECT_EQ(list->item(1, 1)->text(), "Москва, ул. Новая, 1");
    EXPECT_EQ(list->currentRow(), 2);
}

// A USB card reader or scanner is named by its device path, in the same
// keys that hold a port's number.
TEST_F(ParAlpTest, TheScannerAndCardReaderPortsTakeADevicePath) {
    {
        TfrmParAlp w;
        setRow(w, "COM порт сканера диск.карты*", "/dev/ttyACM0");
        w.cbTypeSkShCoda->setCurrentIndex(1);
        w.leDopInfoSkan->setText("/dev/ttyUSB0");
        w.btnSaveClick();
        // The messages shown are joined into the failure text, so a refused save tells which field
        // it stumbled on.
        ASSERT_EQ(w.result(), QDialog::Accepted) << hook.texts().join('|').toStdString();
    }
    // The port settings are strings for this reason: the same variable holds "7" for a numbered
    // port and a whole path for a device.
    EXPECT_EQ(gNumComPortDCard, "/dev/ttyACM0");
    EXPECT_EQ(gNumComPortShtrih, "/dev/ttyUSB0");
    TfrmParAlp again;
    EXPECT_EQ(row(again, "COM порт сканера диск.карты*"), "/dev/ttyACM0");
    EXPECT_EQ(again.leDopInfoSkan->text(), "/dev/ttyUSB0");
    again.leDopInfoSkan->setText("ttyUSB0");
    again.btnSaveClick();
    EXPECT_EQ(hook.last(), "Ошибка при заполнении числовых полей!\rНомер COM-порта") << "a path starts with /";
    EXPECT_NE(again.result(), QDialog::Accepted);
}

// Puts one bad value beside two good ones, a name meant for the database and an offset meant for a
// global. A save that wrote field by field could store a good value before meeting the bad one, so
// every check has to come before the first write.
TEST_F(ParAlpTest, ABadNumberAnywhereWritesNothing) {
    // The last case has no row key because its field, the number of card digits, lies outside the
    // list. The third member is the name that the message must give after the carriage return.
    const struct {
        const char* rowKey;
        const char* value;
        const char* named;
    } cases[] = {
        {"COM порт кассы*", "COM1", "COM порт кассы*"},
        {"COM порт сканера диск.карты*", "ttyUSB0", "COM порт сканера диск.карты*"},
        {"Использовать НДС", "да", "Использовать НДС"},
        {"Скорость порта кассы*", "-9600", "Скорость порта кассы*"},
        {nullptr, nullptr, "Кол-во знаков"},
    };
    // A new window for each case keeps an earlier bad value from being the one reported. The
    // expected "0" for the name also relies on no earlier case having written it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        TfrmParAlp w;
        setRow(w, "Наименование организации", "Новое имя");
        setRow(w, "Отступ справа от формы*", "99");
        if (c.rowKey)
            setRow(w, c.rowKey, c.value);
        else
            w.leBegDC->setText("шесть");
        w.btnSaveClick();
        EXPECT_EQ(hook.last(), "Ошибка при заполнении числовых полей!\r" + QString::fromUtf8(c.named));
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(GetParApl(par::OrgName).toString(), "0");
        // GetParApl gives "0" for a parameter that is not set, which looks the same as a stored 0.
        // Counting the rows in the table tells the two apart.
        EXPECT_EQ(test::rowCount("tParApl", "ParKod=12"), 0);
        EXPECT_NE(PositionMes, 99);
    }
}

TEST_F(ParAlpTest, TheBanDateMovesOnlyInExclusiveMode) {
    const QDateTime ban = GetDateZapret();
    TfrmParAlp w;
    EXPECT_FALSE(w.DateROL->isEnabled());
    // A disabled control still takes a date set from code, so the edit does hold the new date. The
    // save itself has to leave the stored one alone.
    w.DateROL->setDate(QDate(2030, 1, 1));
    w.btnSaveClick();
    EXPECT_EQ(GetDateZapret(), ban) << "a shared session does not close the period";
}

// The two queued answers serve two different buttons: the first fills in the new bank account, the
// second picks the cash desk. Swapping the clicks below would hand each dialog the wrong answer,
// and the casts would throw.
TEST_F(ParAlpTest, TheFirmsOwnAccountAndTheWorkstationsCashDesk) {
    SetParApl(par::OrgName, "ИП Сидоров");
    // The bank and the desk are inserted before the window is made, so that the choosers find them
    // by ID later.
    const int bank = b.insert("tBank", {{"name", "Сбербанк"}});
    const int desk = b.cashDesk("Касса у окна");
    TfrmParAlp w;
    // With no account of its own the firm has a single entry, "НЕТ", at position 0. That entry is
    // saved as 0, as the round-trip test shows.
    ASSERT_EQ(w.cbRS->count(), 1);
    EXPECT_EQ(w.cbRS->currentText(), "НЕТ");
    EXPECT_EQ(w.stKassa->text(),
              QString(" ") + db::scalar(QString("SELECT name FROM tKassa WHERE ID=%1").arg(gDefKassa)).toString());

    test::DialogHook dialogs;
    dialogs
        .answer([&](QDialog& d) {
            auto& rs = dynamic_cast<TfrmEditRS&>(d);
            EXPECT_EQ(rs.MemoRekv->toPlainText(), "ИП Сидоров") << "the organisation's name";
            rs.leScet->setText("40702810000000000002");
            rs.leBank->choose(bank, "Сбербанк");
            rs.saveButton()->click();
            // The dialog's own result is passed on instead of a fixed Accepted, so a refused save
            // inside it reaches the window as a refusal.
            return rs.result();
        })
        .answer([&](QDialog& d) {
            auto& sel = dynamic_cast<TfrmSelSpr&>(d);
            sel.grid()->locateId(desk);
            sel.btnSelectClick();
            return sel.result();
        });
    w.btnNewRSClick();
    ASSERT_EQ(w.cbRS->count(), 2);
    // The account is looked up by id_ka=0, the value under which the firm's own account is stored
    // here.
    const int account = db::scalar("SELECT ID FROM tBankRS WHERE id_ka=0").toInt();
    EXPECT_GT(account, 0);
    EXPECT_EQ(w.cbRS->currentIndex(), 1) << "the account just made is chosen";
    w.btnSelKassaClick();
    EXPECT_EQ(w.stKassa->text(), " Касса у окна");
    w.btnSaveClick();
    EXPECT_EQ(GetParApl(par::OwnBankAccount).toInt(), account);
    EXPECT_EQ(gDefKassa, desk);
}

TEST_F(ParAlpTest, CurrenciesAreAddedEditedAndTheBuiltInOnesKept) {
    test::DialogHook dialogs;
    TfrmParAlp w;
    ASSERT_EQ(w.cbVal->count(), 3);
    EXPECT_EQ(w.chosenValutaKod(), 0);
    EXPECT_FALSE(w.btnDelVal->isEnabled());

    // The first click on Save meets empty fields and must leave the dialog open. The same dialog
    // is then filled in and saved, so one answer covers both the refusal and the success.
    dialogs.answer([&](QDialog& d) {
        auto& v = dynamic_cast<TfrmEditVal&>(d);
        EXPECT_EQ(v.windowTitle(), "Денежная единица");
        EXPECT_EQ(v.cbRod->currentText(), "Мужской");
        v.saveButton()->click();
        EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
        v.leMO->setText("KZT");
        v.leSokr->setText("тнг");
        v.leSokrNameKop->setText("тиын");
        v.leNameCel->setText("тенге");
        v.saveButton()->click();
        return v.result();
    });
    w.btnAddValClick();
    // The three currencies present at the start have codes 0, 1 and 2, so the first one added gets
    // 3.
    EXPECT_EQ(w.chosenValutaKod(), 3) << "the new currency is chosen";
    EXPECT_EQ(w.cbVal->currentText(), "KZT");
    EXPECT_EQ(w.stNameVal->text(), " тенге");
    EXPECT_TRUE(w.btnDelVal->isEnabled());

    // The rouble: only its short names may change.
    w.cbVal->setCurrentIndex(w.cbVal->findData(0));
    dialogs.answer([&](QDialog& d) {
        auto& v = dynamic_cast<TfrmEditVal&>(d);
        EXPECT_FALSE(v.leMO->isEnabled());
        EXPECT_FALSE(v.cbRod->isEnabled());
        EXPECT_FALSE(v.leRPCel->isEnabled());
        EXPECT_TRUE(v.leSokr->isEnabled());
        EXPECT_TRUE(v.leSokrNameKop->isEnabled());
        v.leSokr->setText("р.");
        v.saveButton()->click();
        return v.result();
    });
    w.btnEditValClick();
    EXPECT_EQ(w.chosenValutaKod(), 0);
    EXPECT_EQ(db::scalar("SELECT wNameKurc FROM tValuta WHERE Kod=0").toString(), "р.");
    // Editing has to update the row in place. An insert would leave two rows with code 0, and a
    // lookup by code could return either.
    EXPECT_EQ(test::rowCount("tValuta", "Kod=0"), 1);

    // Code 2 is fully editable; it cannot be deleted.
    w.cbVal->setCurrentIndex(w.cbVal->findData(2));
    EXPECT_FALSE(w.btnDelVal->isEnabled());
    dialogs.answer([&](QDialog& d) {
        auto& v = dynamic_cast<TfrmEditVal&>(d);
        EXPECT_TRUE(v.leMO->isEnabled());
        EXPECT_TRUE(v.leMCSot->isEnabled());
        // Rejected, because this pass looks at which fields are open and should leave the currency
        // as it was.
        return int(QDialog::Rejected);
    });
    w.btnEditValClick();

    // The entry is found by the code kept as its item data, so the test does not depend on the
    // order of the list.
    w.cbVal->setCurrentIndex(w.cbVal->findData(3));
    hook.answer(MsgResult::Yes);
    w.btnDelValClick();
    // The question must have No as its default button, so that a careless Enter does not delete
    // the currency.
    EXPECT_TRUE(hook.defaultsToNo("Удалить валюту?"));
    EXPECT_EQ(test::rowCount("tValuta"), 3);
    // The chosen currency has just gone, so the choice falls back to code 0, which cannot be
    // deleted.
    EXPECT_EQ(w.chosenValutaKod(), 0);

    // The chosen currency is the accounting one after a save.
    w.cbVal->setCurrentIndex(w.cbVal->findData(1));
    w.btnSaveClick();
    EXPECT_EQ(GetParApl(par::Valuta).toInt(), 1);
    // The global changes together with the stored parameter, so the running program uses the new
    // currency without a restart.
    EXPECT_EQ(gValuta.Kod, 1);
}

TEST_F(ParAlpTest, DiscountThresholdsAndTheSharedDiscountDatabase) {
    TfrmParAlp w;
    w.cbMesDC->setChecked(true);
    EXPECT_FALSE(w.gbDC->isHidden());
    w.eSumma->setText("10000");
    w.eSkidka->setText("5");
    w.btnAddDCClick();
    w.eSumma->setText("5000");
    // A comma as decimal separator has to be read as 3.5. The larger threshold was added first, so
    // the check of row 0 below shows sorting by discount and not by order of entry.
    w.eSkidka->setText("3,5");
    w.btnAddDCClick();
    w.eSumma->setText("много");
    w.btnAddDCClick();
    EXPECT_EQ(hook.last(), "Ошибка при заполнении числовых полей!");
    ASSERT_EQ(test::rowCount("tDiskontParam"), 2);
    EXPECT_DOUBLE_EQ(w.DBGridDC->rows()->value(0, "skidka").toDouble(), 3.5) << "by discount";
    // Row 1 is the 5 % threshold, since 3.5 sorts before it. Selecting a row copies its values
    // into the edits, and Delete then removes the selected row, leaving one of the two.
    w.DBGridDC->selectRow(1);
    EXPECT_EQ(w.eSumma->text(), "10000");
    w.btnDelDCClick();
    EXPECT_EQ(test::rowCount("tDiskontParam"), 1);

    // A shared discount database chosen where there is none yet is made.
    const QString path = folder.path() + "Skidki.db";
    // Two answers are queued because one click asks twice: first for the file, then, as the file
    // does not exist, whether to create it.
    hook.answerFile(path);
    hook.answer(MsgResult::Yes);
    w.btnPathSKDClick();
    EXPECT_TRUE(hook.contains("Файл не найден.\rСоздать новую базу данных скидок?"));
    EXPECT_EQ(w.edtPathSKD->text(), path);
    w.btnSaveClick();
    EXPECT_EQ(GetParApl(par::SharedDiscountDb).toString(), path);
    EXPECT_TRUE(gShareDK) << "opened at once";
    // Stops the test when there is no connection, as the next line dereferences it.
    ASSERT_TRUE(discountConnection());
    EXPECT_TRUE(isSharedDiscountDb(*discountConnection()));
}

TEST_F(ParAlpTest, TheCashDeskHasNoPlugInPage) {
    // Has to be set before the window is made, because the constructor decides about the page. The
    // page pointer is then null, and code that uses it must allow for that.
    gIsKassa = true;
    TfrmParAlp w;
    EXPECT_EQ(pages(w), (QStringList{" Общие", "Фирма", "Скидки", "Оборудование", "Документ"}));
    EXPECT_EQ(w.TabSheetPlugIn, nullptr);
}

TEST_F(ParAlpTest, RemovingAPlugInIsLeftToTheSettingsFile) {
    // Unlike the other tests, this one passes the plug-in host and the menu bar, so the page works
    // with the main window's own host. No plug-in is loaded, which is why the list is empty and
    // the button that describes one is disabled.
    TfrmParAlp w(main.get(), &main->pluginHost(), main->menuBar());
    EXPECT_EQ(w.ListPlugIn->count(), 0);
    EXPECT_FALSE(w.btnAboutPlugIn->isEnabled());
    w.btnDelPlugInClick();
    EXPECT_TRUE(hook.last().startsWith("Пока не реализовано!"));
}

TEST_F(ParAlpTest, TheLanguageFileAndFontAreTheWorkstations) {
    // An empty file is enough, as nothing here reads a translation from it. The full path is
    // chosen, the setting keeps the bare file name, and the label drops the extension too.
    QFile lang(PathApl + "LngENG.ini");
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.close();
    TfrmParAlp w;
    hook.answerFile(PathApl + "LngENG.ini");
    w.btnSelectLangClick();
    EXPECT_EQ(LanguageFILE, "LngENG.ini");
    EXPECT_EQ(w.stLanguage->text(), "LngENG");
    test::DialogHook dialogs;
    dialogs.answer([](QDialog& d) {
        auto& f = dynamic_cast<QFontDialog&>(d);
        f.setCurrentFont(QFont("DejaVu Serif", 11));
        return int(QDialog::Accepted);
    });
    w.btnFontClick();
    // There is no save before these checks: the font, like the language above, takes effect as
    // soon as it is chosen.
    EXPECT_EQ(DefFontName, "DejaVu Serif");
    EXPECT_EQ(DefFontSize, 11);
    EXPECT_EQ(w.stFontInfo->text(), QString(" DejaVu Serif / 11 / %1").arg(DefFontChSet));
}

// ---------------------------------------------------------------------------
// Production-order print parameters

TEST_F(ParAlpTest, PrintParametersShowZerosWriteAllThirteenAndRefuseABadRounding) {
    const int group = b.insert("tPRMGroupB", {{"name", "Отделка"}});
    const int variable = b.insert("tPRMNameBB", {{"id_group", group}, {"name", "Цвет"}});
    TfrmParPrnDocSakaz w;
    // Parameters not yet stored read as "0", and the window shows that even in fields meant for
    // text or an expression.
    EXPECT_EQ(w.edtAF[0]->text(), "0");
    EXPECT_EQ(w.edtT[2]->text(), "0");
    EXPECT_EQ(w.edtSF_TXT->text(), "0");
    EXPECT_EQ(w.stPeremBB->text(), "Переменная не выбрана");

    for (int i = 0; i < 3; ++i) {
        w.edtAF[i]->setText(QString("Колонка %1").arg(i + 1));
        w.edtAF_TXT[i]->setText(QString("a*%1").arg(i + 1));
        w.edtT[i]->setText(QString::number(i));
    }
    // Index 1 is the second column, so the message has to say "Колонка 2". The other fields are
    // valid by now, yet the save must write none of the codes 55 to 67.
    w.edtT[1]->setText("два");
    w.btnSaveClick();
    EXPECT_EQ(hook.last(), "Ошибка при заполнении числовых полей!\rКолонка 2: Точн.");
    EXPECT_EQ(test::rowCount("tParApl", "ParKod BETWEEN 55 AND 67"), 0);

    w.edtT[1]->setText("-2");
    w.edtBF->setText("Цвет");
    w.edtSF->setText("Доп.");
    w.edtSF_TXT->setText("12,15");
    test::DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        auto& sel = dynamic_cast<TfrmSelSpr&>(d);
        sel.grid()->locateId(variable);
        sel.btnSelectClick();
        return sel.result();
    });
    w.btnSelPeremClick();
    EXPECT_EQ(w.stPeremBB->text(), "Цвет");
    w.btnSaveClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Three columns of three fields make 9, the single fields add 3 and the variable 1, which
    // gives 13 values. Codes 55 to 67 are 13 as well, so a full save leaves no gap.
    EXPECT_EQ(test::rowCount("tParApl", "ParKod BETWEEN 55 AND 67"), 13);
    EXPECT_EQ(GetParApl(par::F2Col2Round).toInt(), -2);
    EXPECT_EQ(GetParApl(par::F2Col3Expr).toString(), "a*3");
    // The variable's ID is stored and not its name, so deleting the variable does not touch the
    // parameter.
    EXPECT_EQ(GetParApl(par::F2ChoiceParam).toInt(), variable);
    EXPECT_EQ(GetParApl(par::MaterialCostCodes).toString(), "12,15");

    // A variable deleted since shows the design text; the old ID stays until saved.
    db::exec(QString("DELETE FROM tPRMNameBB WHERE ID=%1").arg(variable));
    TfrmParPrnDocSakaz again;
    EXPECT_EQ(again.stPeremBB->text(), "Переменная не выбрана");
    EXPECT_EQ(again.chosenVariable(), variable);
}

} // namespace
