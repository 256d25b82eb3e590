// The simple reference window, its generic record editor, and the list picker.
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Locks.h"
#include "core/util/Password.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "platform/WindowFit.h"
#include "refbooks/SprKinds.h"
#include "refbooks/UnitEditSpr.h"
#include "refbooks/UnitSelSpr.h"
#include "refbooks/UnitSpr.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Tests open a list through gOpenSpr or a control's request, act by buttons, keys or handlers, and
// check the database, the grid, the asking control or the last hook message. The record editor is
// modal, so its answer must be prepared before the New or Edit that opens it: a dialog runner
// fills and saves it in place of a user. Message answers are likewise given before the click that
// needs them. The picker tests build TfrmSelSpr directly, set its date, counterparty or other
// limits first, call SetKindSpr() to load the rows, and then read the choice.
class SprTest : public test::MainWindowTest {
protected:
    // The parameter has the same name as the namespace, but a name before :: is looked up only
    // among namespaces, types and templates, so mode::Browse still resolves.
    TfrmSpr* openList(int kind, int mode = mode::Browse, QWidget* control = nullptr, int owner = 0) {
        return dynamic_cast<TfrmSpr*>(gOpenSpr(kind, mode, control, owner));
    }
    // Runs the generic editor: fills its fields and presses "Сохранить".
    void answerEditor(const QStringList& fields, int level = -1) {
        // The runner is called after this method has returned, so it holds copies of the fields
        // and level. It stays installed for every later dialog until another replaces it. Entry 0
        // goes to leF1, entry 1 to leF2 and so on; a null QString leaves the field as the editor
        // loaded it, while an empty string clears it. A negative level leaves the combo box alone.
        ui::setDialogRunner([this, fields, level](QDialog& d) {
            for (int i = 0; i < fields.size(); ++i)
                if (!fields[i].isNull())
                    d.findChild<QLineEdit*>(QString("leF%1").arg(i + 1))->setText(fields[i]);
            if (level >= 0)
                d.findChild<QComboBox*>("cbUroven")->setCurrentIndex(level);
            captions << d.windowTitle();
            d.findChild<QPushButton*>("btnSave")->click();
            return d.result();
        });
    }
    void TearDown() override {
        // The runner set by answerEditor() captures this fixture, so it must be gone before the
        // fixture is destroyed.
        ui::setDialogRunner({});
        MainWindowTest::TearDown();
    }
    QStringList captions;
};

TEST_F(SprTest, EveryKindOfTheMenuOpensWithItsCaption) {
    struct Case {
        int kind;
        const char* caption;
    } cases[] = {{spr::Sklad, "Справочник: Места хранения"},
                 {spr::OKEI, "Справочник: Единицы измерения"},
                 {spr::Proect, "Справочник: Проекты"},
                 {spr::User, "Справочник: Пользователи"},
                 {spr::Diskont, "Справочник: Дисконтные карты"},
                 {spr::Bank, "Справочник: Банки"},
                 {spr::Kassa, "Справочник: Кассы"},
                 {spr::Sezon, "Справочник: Сезон продажи"},
                 {spr::MyMessage, "Справочник: Сообщения"},
                 {spr::Product, "Справочник: Продукция"}};
    for (const Case& c : cases) {
        TfrmSpr* w = openList(c.kind);
        ASSERT_TRUE(w) << c.kind;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
    }
    // Asked again in the same mode, a list comes forward instead of a second one.
    const int count = windows();
    // Sklad is the first case, so its list is the first child window. The same pointer and an
    // unchanged window count show that it was reused.
    EXPECT_EQ(openList(spr::Sklad), dynamic_cast<TfrmSpr*>(main->childForms().first()));
    EXPECT_EQ(windows(), count);
    // Every command of the reference menu has its window now.
    for (const char* item : {"N_Sklad", "N_Nom", "N_KA", "N_Proect", "N_User", "N_OKEI", "N_Diskont", "N_Bank",
                             "N_Kassa", "N5", "N_MyMessage"})
        EXPECT_TRUE(main->action(item)->isEnabled()) << item;
}

TEST_F(SprTest, EditorsThatDoNotExistYetLeaveNewAndEditDisabled) {
    b.insert("tBank", {{"name", "Северный"}});
    // An empty factory takes the editor away. The bank row inserted before gives the list
    // something to edit, so a disabled Edit button is due to the missing editor and not to an
    // empty list.
    registerFormKind(form::EditBank, {}); // as before the bank editor existed
    TfrmSpr* w = openList(spr::Bank);
    EXPECT_FALSE(w->findChild<QToolButton*>("btnNew")->isEnabled());
    EXPECT_FALSE(w->findChild<QToolButton*>("btnEdit")->isEnabled());
    EXPECT_TRUE(w->findChild<QToolButton*>("btnDel")->isEnabled());
    // The bank editor registers: the list offers it, with itself as caller.
    int callerTag = -1;
    // The list is already open here, and its buttons must become enabled without reopening it.
    // callerTag starts at -1, so a match with the list's tag also proves that the factory was
    // called.
    registerFormKind(form::EditBank, [&](const FormRequest& r) -> QWidget* {
        callerTag = r.callerTag;
        return new QWidget;
    });
    EXPECT_TRUE(w->findChild<QToolButton*>("btnNew")->isEnabled());
    w->btnNewClick();
    EXPECT_EQ(callerTag, tagOf(w));
}

TEST_F(SprTest, ChoosingWritesIntoTheAskingControlAndReusedListsServeTheLastAsker) {
    const int a = b.warehouse("Основной");
    const int c = b.warehouse("Магазин");
    test::OwnerForm* first = openOwner();
    test::OwnerForm* second = openOwner();
    askForSelection(first->first, spr::Sklad, mode::SelectOne);
    TfrmSpr* list = dynamic_cast<TfrmSpr*>(active());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "Справочник: Места хранения (ВЫБОР)");

    // The second window asks while the first's picker is open: that picker
    // comes forward and now answers the second window.
    askForSelection(second->label, spr::Sklad, mode::SelectOne);
    EXPECT_EQ(active(), list);
    list->grid()->locateId(c);
    list->findChild<QPushButton*>("btnSelect")->click();
    // Closing the picker and returning to the asking window have to finish before the active
    // window is checked.
    settle();
    EXPECT_EQ(tagOf(second->label), c);
    EXPECT_EQ(second->label->text(), "Магазин");
    // The first request was replaced, not queued: its control keeps tag 0.
    EXPECT_EQ(tagOf(first->first), 0);
    EXPECT_EQ(active(), second);

    // The first window asks for its other edit: the choice goes there.
    askForSelection(first->first, spr::Sklad, mode::SelectOne);
    list = dynamic_cast<TfrmSpr*>(active());
    // Both edits belong to one window this time, so the picker has to remember the control that
    // asked and not just its form.
    askForSelection(first->second, spr::Sklad, mode::SelectOne);
    EXPECT_EQ(dynamic_cast<TfrmSpr*>(active()), list);
    list->grid()->locateId(a);
    // sendEvent() delivers the key at once and does not take ownership, so an event on the stack
    // is enough. Enter in the grid has to choose just as the button does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->grid(), &enter);
    EXPECT_EQ(tagOf(first->second), a);
    EXPECT_EQ(tagOf(first->first), 0);
}

TEST_F(SprTest, GenericEditorCreatesAndChangesProjectsAndUnits) {
    TfrmSpr* w = openList(spr::Proect);
    answerEditor({"Стройка", "Объект на Ленина"});
    w->findChild<QToolButton*>("btnNew")->click();
    EXPECT_EQ(captions.last(), "Ввод нового проекта");
    EXPECT_EQ(test::rowCount("tProect", "name='Стройка' AND koment='Объект на Ленина'"), 1);
    EXPECT_EQ(w->grid()->currentValue("name").toString(), "Стройка");

    // The new project is already the current row, so Edit needs no locateId() before it. The null
    // second entry leaves the comment untouched.
    answerEditor({"Стройка-2", QString()});
    w->btnEditClick();
    EXPECT_EQ(captions.last(), "Редактирование проекта");
    EXPECT_EQ(test::rowCount("tProect"), 1);
    EXPECT_EQ(w->grid()->currentValue("name").toString(), "Стройка-2");

    // A missing name keeps the dialog open and writes nothing.
    answerEditor({"", "x"});
    w->btnNewClick();
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
    EXPECT_EQ(test::rowCount("tProect"), 1);

    // Units: an empty code or one that is no number gets the next free one.
    b.insert("tOKEI", {{"kod", 796}, {"name", "шт"}});
    TfrmSpr* units = openList(spr::OKEI);
    // The fields are code, short name and full name. With 796 stored, the blank code becomes 797,
    // and "abc" is treated as blank and becomes 798.
    answerEditor({"", "кг", "килограмм"});
    units->btnNewClick();
    answerEditor({"abc", "л", "литр"});
    units->btnNewClick();
    EXPECT_EQ(test::rowCount("tOKEI", "name='кг' AND kod=797"), 1);
    EXPECT_EQ(test::rowCount("tOKEI", "name='л' AND kod=798"), 1);
    // Changing a unit needs a whole-number code, bound as a number.
    units->grid()->locateId(db::scalar("SELECT ID FROM tOKEI WHERE name='л'"));
    // Editing is stricter than creating: a bad code is refused instead of replaced. The leading 12
    // is not picked out of the text either, and the unit keeps 798.
    answerEditor({"12 OR 1=1", QString(), QString()});
    units->btnEditClick();
    EXPECT_EQ(hook.last(), "Код должен быть целым числом!");
    EXPECT_EQ(test::rowCount("tOKEI", "kod=798"), 1);
}

TEST_F(SprTest, UsersGetAHashedPasswordAndAUniqueLogin) {
    TfrmSpr* w = openList(spr::User);
    answerEditor({"ivanov", "", "Иванов И.И."});
    w->btnNewClick();
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!") << "a new user needs a password";
    // The fields are login, password and full name; the level is the combo box index, which is
    // stored as it is, here 2.
    answerEditor({"ivanov", "секрет", "Иванов И.И."}, 2);
    w->btnNewClick();
    const int id = db::scalar("SELECT ID FROM tUser WHERE name='ivanov'").toInt();
    ASSERT_GT(id, 0);
    // The stored value must differ from the typed password and still be accepted by
    // verifyPassword().
    const QString hash = db::scalar(QString("SELECT passw FROM tUser WHERE ID=%1").arg(id)).toString();
    EXPECT_NE(hash, "секрет");
    EXPECT_TRUE(verifyPassword(hash, "секрет"));
    EXPECT_EQ(db::scalar(QString("SELECT uroven FROM tUser WHERE ID=%1").arg(id)).toInt(), 2);

    // Editing: the level list shows the stored level; an empty password keeps it.
    w->grid()->locateId(id);
    // This dialog has to be inspected before it is saved, which answerEditor() cannot do, so the
    // test installs its own runner. The password field opens empty and is saved empty, and the
    // hash compared below must not have changed.
    ui::setDialogRunner([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("cbUroven")->currentIndex(), 2);
        EXPECT_TRUE(d.findChild<QLineEdit*>("leF2")->text().isEmpty());
        d.findChild<QLineEdit*>("leF3")->setText("Иванов Иван");
        d.findChild<QPushButton*>("btnSave")->click();
        return d.result();
    });
    w->btnEditClick();
    EXPECT_EQ(db::scalar(QString("SELECT passw FROM tUser WHERE ID=%1").arg(id)).toString(), hash);
    EXPECT_EQ(db::scalar(QString("SELECT koment FROM tUser WHERE ID=%1").arg(id)).toString(), "Иванов Иван");

    // The login differs from the stored "ivanov" only in case and still counts as taken.
    answerEditor({"IVANOV", "x", ""});
    w->btnNewClick();
    EXPECT_EQ(hook.last(), "Пользователь с таким именем уже существует!");
    EXPECT_EQ(test::rowCount("tUser", "name='IVANOV'"), 0);

    // The logged-in user cannot be deleted.
    w->grid()->locateId(gUser.ID);
    // Yes is given in advance, so it is the program and not the answer that stops the deletion.
    hook.answer(MsgResult::Yes);
    w->btnDelClick();
    EXPECT_EQ(hook.last(), "Имеются ссылки на элемент!\rУдаление запрещено!");
}

TEST_F(SprTest, ANewUsersLevelIsChosenByKeyboardInTheOrderOfTheFields) {
    // Name, Tab, password, Tab, full name, Tab, then the level by its arrow
    // keys and Enter: the level stored is the one chosen.
    TfrmSpr* w = openList(spr::User);
    ui::setDialogRunner([this](QDialog& d) {
        // The runner stands in for the modal loop, so it must show and activate the dialog itself.
        // Without an active window QApplication::focusWidget() would be null, and the keys below
        // would have no target.
        d.show();
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        auto* name = d.findChild<QLineEdit*>("leF1");
        name->setFocus();
        QApplication::processEvents();
        // Each character is sent as a key press with code 0 and its text, which is what a line
        // edit inserts, so Cyrillic needs no key codes. The target is looked up for every
        // character, so the text lands where the focus really is.
        const auto type = [](const QString& text) {
            for (const QChar ch : text) {
                QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(QApplication::focusWidget(), &e);
            }
        };
        const auto tab = [] {
            key(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
        };
        type("petrov");
        tab();
        type("пароль");
        tab();
        type("Петров П.П.");
        tab();
        EXPECT_EQ(QApplication::focusWidget(), d.findChild<QComboBox*>("cbUroven"))
            << "Tab from the full name goes to the level, not past it";
        // Three steps down end on index 3, the level that the query below searches for. Return
        // then saves the dialog without the Save button being pressed.
        for (int i = 0; i < 3; ++i)
            key(QApplication::focusWidget(), Qt::Key_Down);
        key(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        return d.result();
    });
    w->btnNewClick();
    // The row is searched by level and not by name, so the check fails if the user was stored with
    // another level.
    EXPECT_EQ(db::scalar("SELECT name FROM tUser WHERE uroven=3").toString(), "petrov");
    EXPECT_EQ(db::scalar("SELECT koment FROM tUser WHERE name='petrov'").toString(), "Петров П.П.");
}

TEST_F(SprTest, InsertAndDeleteInTheListAsInTheTwoPaneBooks) {
    TfrmSpr* w = openList(spr::Proect);
    answerEditor({"Склад у дома", ""});
    key(w->grid(), Qt::Key_Insert);
    // value(0) gives an empty string when no dialog was opened, where indexing an empty list would
    // abort the run.
    EXPECT_EQ(captions.value(0), "Ввод нового проекта");
    ASSERT_EQ(test::rowCount("tProect", "name='Склад у дома'"), 1);
    hook.answer(MsgResult::Yes);
    // The project just added is the current row, so Delete applies to it.
    key(w->grid(), Qt::Key_Delete);
    EXPECT_EQ(hook.texts().value(0), "Хотите действительно удалить элемент?");
    EXPECT_TRUE(hook.defaultsToNo("Хотите действительно удалить элемент?")) << "one Enter never deletes";
    EXPECT_EQ(test::rowCount("tProect"), 0);
}

TEST_F(SprTest, DeletingAskesChecksReferencesAndLocksAndRefreshes) {
    const int used = b.warehouse("Занятый");
    const int free = b.warehouse("Свободный");
    // The transfer names both warehouses, so each has one reference, and "free" cannot be deleted
    // either, as the menu check below relies on.
    b.transfer(QDateTime::currentDateTime(), free, used, {});
    const int locked = b.warehouse("Открытый");
    // This warehouse has no references, so only the lock can prevent its deletion.
    SetBlocking(lock::Reference, spr::Sklad, locked, true);
    TfrmSpr* w = openList(spr::Sklad);

    w->grid()->locateId(used);
    hook.answer(MsgResult::Yes);
    w->btnDelClick();
    EXPECT_EQ(hook.last(), "Имеются ссылки на элемент!\rУдаление запрещено!\rСсылок на элемент: 1");
    w->grid()->locateId(locked);
    hook.answer(MsgResult::Yes);
    w->btnDelClick();
    EXPECT_EQ(hook.last(), "Элемент справочника используется!\rУдаление запрещено!");
    w->grid()->locateId(free);
    // First the answer No leaves all three rows. Then the grid's menu command is confirmed with
    // Yes and is still stopped, this time by the transfer.
    hook.answer(MsgResult::No);
    w->btnDelClick();
    EXPECT_EQ(test::rowCount("tSklad"), 3);
    hook.answer(MsgResult::Yes);
    w->grid()->findChild<QAction*>("N_Del")->trigger();
    EXPECT_EQ(test::rowCount("tSklad"), 3) << "the warehouse is the receiving one of a transfer";

    const int spare = b.warehouse("Лишний");
    // The warehouse was written straight to the database, so the open list has to be reloaded
    // before locateId() can find it.
    w->RefreshSpr();
    w->grid()->locateId(spare);
    hook.answer(MsgResult::Yes);
    w->btnDelClick();
    EXPECT_EQ(test::rowCount("tSklad", QString("ID=%1").arg(spare)), 0);
    EXPECT_EQ(w->grid()->rows()->rowCount(), 3);
    // The journal entry holds the name of the deleted element, which can no longer be read from
    // its own table.
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=501 AND ActionStr='Удален элемент справочника: Лишний'"),
              1);
}

TEST_F(SprTest, DiscountCardsAreDeletedWithTheReasonWhenItIsAsked) {
    const int owner = b.counterparty("Петров");
    const int card = b.insert("tDiskont", {{"NumCard", "0001"}, {"idKA", owner}, {"Procent", 5.0}});
    b.insert("tDiskont", {{"NumCard", "0002"}, {"idKA", 0}});
    SetParApl(par::AskDeleteReason, 1);
    TfrmSpr* w = openList(spr::Diskont);
    EXPECT_EQ(w->grid()->rows()->rowCount(), 2) << "a card without owner is listed too";
    w->grid()->locateId(card);
    // Deletion asks twice, first for consent and then for the reason. An empty reason cancels it
    // even after Yes, so both cards remain.
    hook.answer(MsgResult::Yes).answerInput(QString(""));
    w->btnDelClick();
    EXPECT_EQ(test::rowCount("tDiskont"), 2);
    // The card is still the current row after the cancelled attempt. The reason goes into the
    // journal row's kod_STR, next to the card number and the owner's name.
    hook.answer(MsgResult::Yes).answerInput(QString("Утеряна"));
    w->btnDelClick();
    EXPECT_EQ(test::rowCount("tDiskont"), 1);
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=514 AND ActionStr='Удалена дисконтная карта №0001 "
                                                 "(Петров)' AND kod_STR='Утеряна'"),
              1);
    // The search box filters by number, owner or comment.
    auto* find = w->findChild<QLineEdit*>("FindStr");
    // The filter works as the text changes, without a button. No card matches 0003, and clearing
    // the box brings back the one card left.
    find->setText("0003");
    EXPECT_TRUE(w->grid()->isEmpty());
    find->clear();
    EXPECT_EQ(w->grid()->rows()->rowCount(), 1);
}

TEST_F(SprTest, MadeProductsAreListedFromTheWeekBeforeTheAskingDocument) {
    const int sklad = b.warehouse("Цех");
    const int base = b.goods("Стол", {{"vid_nom", 2}});
    auto order = [&](const QDateTime& d, const QString& name) {
        b.orderItem(b.productionOrder(d, sklad, sklad), base, name, 1);
    };
    // The four orders lie on both sides of each limit. For a document of 15 March the list runs
    // from 8 to 15 March: 7 March at 18:00 and 16 March at 8:00 fall outside.
    order(QDateTime(QDate(2024, 3, 7), QTime(18, 0)), "Рано");
    order(QDateTime(QDate(2024, 3, 8), QTime(9, 0)), "Первый день");
    order(QDateTime(QDate(2024, 3, 15), QTime(17, 0)), "Последний день");
    order(QDateTime(QDate(2024, 3, 16), QTime(8, 0)), "Поздно");

    test::OwnerForm* owner = openOwner();
    // The list takes the document's date from the asking control's tooltip. The time there is just
    // after midnight, yet the order of 17:00 that day is listed, so the last day counts whole.
    owner->first->setToolTip("15.03.2024 0:00:05");
    askForSelection(owner->first, spr::Product, mode::SelectOne);
    TfrmSpr* w = dynamic_cast<TfrmSpr*>(active());
    ASSERT_TRUE(w);
    QStringList names;
    for (int r = 0; r < w->grid()->rows()->rowCount(); ++r)
        names << w->grid()->rows()->value(r, "name_prod").toString();
    EXPECT_EQ(names, (QStringList{"Первый день", "Последний день"}));
    EXPECT_EQ(w->findChild<QDateTimeEdit*>("dtpBegin")->date(), QDate(2024, 3, 8));
    EXPECT_FALSE(w->findChild<QToolButton*>("btnNew")->isVisible());
    // An earlier start adds the order of 7 March, and the end stays put, so the one of 16 March is
    // still left out: 3 rows. The oldest comes first, which is why row 0 is "Рано".
    w->findChild<QDateTimeEdit*>("dtpBegin")->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(w->grid()->rows()->rowCount(), 3);
    w->grid()->selectRow(0);
    w->btnSelectClick();
    EXPECT_EQ(owner->first->text(), "Рано");
}

// ---- the list picker ----

class SelSprTest : public SprTest {};

TEST_F(SelSprTest, RecentReceiptsNewestFirstWithTheirText) {
    const int sklad = b.warehouse("Склад");
    const int kontra = b.counterparty("Поставщик");
    const QDateTime ref(QDate(2024, 3, 15), QTime(10, 0));
    // Eight days before the reference date is too old. The next receipt is exactly seven days old,
    // to the hour, and is still listed, so two rows remain.
    b.receipt(ref.addDays(-8), sklad, kontra, {}, {{"numdoc", 1}});
    b.receipt(QDateTime(QDate(2024, 3, 8), QTime(10, 0)), sklad, kontra, {}, {{"numdoc", 2}});
    b.receipt(ref.addDays(-1), sklad, kontra, {}, {{"numdoc", 3}});
    TfrmSelSpr dlg;
    dlg.setDate(ref);
    dlg.SetKindSpr(selspr::Receipts);
    EXPECT_EQ(dlg.windowTitle(), "Выбор документа поступления ТМЦ");
    ASSERT_EQ(dlg.grid()->rows()->rowCount(), 2);
    EXPECT_EQ(dlg.grid()->rows()->value(0, "numdoc").toInt(), 3);
    // Row 0 is receipt 3 of 14 March, so row 1 is receipt 2 of 8 March.
    dlg.grid()->selectRow(1);
    dlg.btnSelectClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenText(), "Док. пост. № 2 от 08.03.2024 г.");
}

TEST_F(SelSprTest, PostedReservesAndSalesBeforeTheDateOfOneCounterparty) {
    const int sklad = b.warehouse("Склад");
    const int a = b.counterparty("А"), c = b.counterparty("Б");
    const QDateTime ref(QDate(2024, 3, 15), QTime(0, 0));
    // Only number 10 passes every condition: 11 belongs to the other counterparty, 12 is not
    // posted, and 13 carries the reference date itself, which no longer counts as before it.
    b.reserve(ref.addDays(-2), sklad, a, {}, {{"numdoc", 10}, {"fl_proved", 1}});
    b.reserve(ref.addDays(-1), sklad, c, {}, {{"numdoc", 11}, {"fl_proved", 1}});
    b.reserve(ref.addDays(-1), sklad, a, {}, {{"numdoc", 12}, {"fl_proved", 0}});
    b.reserve(ref, sklad, a, {}, {{"numdoc", 13}, {"fl_proved", 1}});
    TfrmSelSpr dlg;
    dlg.setDate(ref);
    dlg.setKontra(a);
    dlg.SetKindSpr(selspr::Reserves);
    ASSERT_EQ(dlg.grid()->rows()->rowCount(), 1);
    // No row is selected first, so the picker must already stand on its only row after loading.
    dlg.btnSelectClick();
    EXPECT_EQ(dlg.ChosenText(), " РЕЗЕРВ № 10 от 13.03.2024 г.");

    b.sale(ref.addDays(-3), sklad, a, {}, {{"numdoc", 44}});
    TfrmSelSpr sales;
    sales.setDate(ref);
    sales.SetKindSpr(selspr::Sales);
    sales.btnSelectClick();
    EXPECT_EQ(sales.ChosenText(), " Реализация № 44");
}

TEST_F(SelSprTest, TheSalePickerShowsCounterpartiesAndWarehousesWhole) {
    const QString shop = "Склад на Промышленной улице";
    const QString buyer = "ООО «Северное сияние и партнёры»";
    const int sklad = b.warehouse(shop);
    const QDateTime ref(QDate(2024, 3, 15), QTime(0, 0));
    b.sale(ref.addDays(-3), sklad, b.counterparty(buyer), {}, {{"numdoc", 44}});
    TfrmSelSpr sales;
    sales.setDate(ref);
    sales.SetKindSpr(selspr::Sales);
    sales.show();
    // Column widths and the viewport are compared below, so the dialog has to be shown and laid
    // out first.
    QApplication::processEvents();
    ui::DataGrid* grid = sales.grid();
    for (const char* field : {"NameKA", "NameSclad"}) {
        SCOPED_TRACE(field);
        const auto& columns = grid->rows()->columns();
        // columnWidth() needs an index, so the column is found by its field name. The assertion
        // after it ends the test before a missing column could be turned into an index.
        const auto at =
            std::find_if(columns.begin(), columns.end(), [&](const auto& col) { return col.field == field; });
        ASSERT_NE(at, columns.end());
        const int c = int(at - columns.begin());
        const QString text = grid->rows()->value(0, field).toString();
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text)) << "the name is not cut short";
    }
    // The two demands pull against each other: columns must be wide enough for the long names, yet
    // together fit the viewport without sideways scrolling.
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width()) << "every column is in sight";
}

TEST_F(SelSprTest, InvoicesAlreadySoldAreLeftOut) {
    const int sklad = b.warehouse("Склад");
    const int a = b.counterparty("А");
    const QDateTime ref(QDate(2024, 3, 15), QTime(0, 0));
    const int sold = b.document(kind::Schet, ref.addDays(-2), {{"numdoc", 1}, {"id_kontra", a}, {"id_sklad", sklad}});
    b.document(kind::Schet, ref.addDays(-1), {{"numdoc", 2}, {"id_kontra", a}, {"id_sklad", sklad}});
    // The sale names the first invoice as its base document, by kind 11 and id, and that link is
    // what takes it off the list. The second invoice has the same date and counterparty as the
    // sale but no link, so it stays.
    b.sale(ref.addDays(-1), sklad, a, {}, {{"typeDocOsn", 11}, {"id_DocOsn", sold}});
    TfrmSelSpr dlg;
    dlg.setDate(ref);
    dlg.SetKindSpr(selspr::Invoices);
    ASSERT_EQ(dlg.grid()->rows()->rowCount(), 1);
    EXPECT_EQ(dlg.grid()->rows()->value(0, "numdoc").toInt(), 2);
}

TEST_F(SelSprTest, DocumentKindsForASaleOrInvoiceByName) {
    TfrmSelSpr dlg;
    dlg.setTargetKind(12);
    dlg.SetKindSpr(selspr::DocKinds);
    ASSERT_EQ(dlg.grid()->rows()->rowCount(), 2);
    dlg.grid()->selectRow(0);
    dlg.btnSelectClick();
    const int kod = dlg.ChosenID();
    // Two kinds are offered, 4 and 11, and the test does not depend on which comes first; it only
    // requires the text to be the name stored for the chosen kind.
    EXPECT_TRUE(kod == 4 || kod == 11);
    EXPECT_EQ(dlg.ChosenText(), db::scalar(QString("SELECT name FROM tVidDoc WHERE kod=%1").arg(kod)).toString());
}

TEST_F(SelSprTest, AListIsNeverNarrowerThanItsCaptionAndButtons) {
    for (int kind : {selspr::TypeCena, selspr::Banks, selspr::Kassa}) {
        SCOPED_TRACE(kind);
        TfrmSelSpr dlg;
        dlg.SetKindSpr(kind);
        // The dialog is not shown here, so its size must already be right when SetKindSpr()
        // returns.
        EXPECT_GE(dlg.width(), ui::captionWidth(&dlg));
        EXPECT_GE(dlg.width(), dlg.minimumSizeHint().width());
        EXPECT_GE(dlg.height(), 300) << "room for rows";
    }
}

TEST_F(SelSprTest, EnterChoosesTheCurrentRowAlsoOneAddedToAListThatWasEmpty) {
    TfrmSelSpr dlg;
    dlg.setNumSV(1);
    dlg.SetKindSpr(selspr::PropertyValues);
    ASSERT_FALSE(dlg.findChild<QPushButton*>("btnSelect")->isEnabled());
    // The name of the new value is asked through an input box, so its answer has to be ready
    // before New is pressed.
    hook.answerInput(QString("Зелёный"));
    dlg.btnNewClick();
    ASSERT_FALSE(dlg.grid()->isEmpty());
    // The added value must have become the current row, since Enter is sent without selecting
    // anything.
    key(dlg.grid(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenText(), "Зелёный");
    EXPECT_EQ(dlg.ChosenID(), db::scalar("SELECT ID FROM tSVTovar WHERE name='Зелёный'").toInt());
}

TEST_F(SelSprTest, PropertyValuesAreAddedRenamedAndDeletedUnlessUsed) {
    TfrmSelSpr dlg;
    dlg.setNumSV(2);
    dlg.SetKindSpr(selspr::PropertyValues);
    EXPECT_FALSE(dlg.findChild<QPushButton*>("btnSelect")->isEnabled()) << "empty at the start";
    hook.answerInput(QString("Красный"));
    dlg.findChild<QPushButton*>("btnNew")->click();
    EXPECT_EQ(test::rowCount("tSVTovar", "num_sv=2 AND name='Красный'"), 1);
    hook.answerInput(QString("Алый"));
    // Renaming acts on the value just added, which is the current row, so the table holds one
    // value under its new name.
    dlg.btnEditElemClick();
    EXPECT_EQ(test::rowCount("tSVTovar", "name='Алый'"), 1);
    const int id = dlg.grid()->currentId();
    // The goods item refers to the value through id_sv2, the field for property number 2, and this
    // one reference blocks the deletion.
    b.goods("Ткань", {{"id_sv2", id}});
    hook.answer(MsgResult::Yes);
    dlg.btnDelElemClick();
    EXPECT_EQ(hook.last(), "Имеются ссылки на элемент!\rУдаление запрещено!\rСсылок на элемент: 1");
    // Removing the goods releases the value, so the same deletion, confirmed again, now goes
    // through.
    db::exec("DELETE FROM tTovar");
    hook.answer(MsgResult::Yes);
    dlg.btnDelElemClick();
    EXPECT_EQ(test::rowCount("tSVTovar"), 0);
    EXPECT_TRUE(hook.defaultsToNo("Хотите действительно удалить элемент?"));
}

} // namespace
