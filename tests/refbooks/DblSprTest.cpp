// The two-pane book of goods and counterparties, driven through its controls.
#include "core/app/AplConf.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/services/Locks.h"
#include "core/services/Rights.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "refbooks/DblSprLogic.h"
#include "refbooks/GroupTree.h"
#include "refbooks/UnitDSprMR.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitGROUP.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Books are opened through the dispatcher, as the program does it, and then driven through the
// widgets and commands of their pane. The tests also read and set the globals in which the book
// keeps its group, search mode and filter between openings.
class DblSprTest : public test::MainWindowTest {
protected:
    TfrmDblSpr* openBook(int kind, int mode = mode::Browse, QWidget* control = nullptr, int owner = 0) {
        // The cast gives null both when the dispatcher refused and when it opened another kind of
        // window, so callers that go on to use the book check it first.
        return dynamic_cast<TfrmDblSpr*>(gOpenSpr(kind, mode, control, owner));
    }
    // The names come in the order of the rows, so comparing the lists checks the sorting as well
    // as the content.
    static QStringList names(ui::DataGrid* g) {
        QStringList out;
        for (int r = 0; r < g->rows()->rowCount(); ++r)
            out << g->rows()->value(r, "name").toString();
        return out;
    }
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        // The event goes straight to the widget and is handled before the call returns, so neither
        // focus nor an event loop is needed.
        QApplication::sendEvent(w, &e);
    }
    // Only rows now in the list are searched, so the right group has to be open. If the name is
    // not there, the cursor stays where it was and the result is false.
    static bool locate(DblSprPane* p, const QString& name) {
        const int r = p->grid()->rows()->findRow("name", name);
        if (r >= 0)
            p->grid()->selectRow(r);
        return r >= 0;
    }
};

TEST_F(DblSprTest, ListShowsSubgroupsFirstThenOwnElementsAndFollowsTheTree) {
    const int milk = createGroup("tGroupTovar", 0, 1, "Молочные", {});
    const int cheese = createGroup("tGroupTovar", milk, 2, "Сыры", {});
    createGroup("tGroupTovar", 0, 3, "Бакалея", {});
    b.goods("Яблоки");
    b.goods("Кефир", {{"ParentID", milk}});
    b.goods("Молоко", {{"ParentID", milk}});
    b.goods("Гауда", {{"ParentID", cheese}});

    TfrmDblSpr* book = openBook(spr::Tovar);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->windowTitle(), "Справочник: Номенклатура");
    DblSprPane* p = book->pane();
    // Both root groups come first, by name and not by order of creation, then the root's own
    // goods. Кефир and Молоко are missing because they belong to a group.
    EXPECT_EQ(names(p->grid()), (QStringList{"Бакалея", "Молочные", "Яблоки"}));

    // Double-click (Enter) on a group opens it; elements belong to it alone.
    locate(p, "Молочные");
    key(p->grid(), Qt::Key_Return);
    EXPECT_EQ(p->IdGroup(), milk);
    EXPECT_EQ(names(p->grid()), (QStringList{"Сыры", "Кефир", "Молоко"}));

    // Groups off: every element by name; choosing a node changes no list.
    p->SetGroupsOn(false);
    EXPECT_EQ(names(p->grid()), (QStringList{"Гауда", "Кефир", "Молоко", "Яблоки"}));
    p->OpenGroup(cheese);
    EXPECT_EQ(p->IdGroup(), cheese);
    EXPECT_EQ(names(p->grid()), (QStringList{"Гауда", "Кефир", "Молоко", "Яблоки"}));
    EXPECT_EQ(p->findChild<QToolButton*>("btnGroups")->toolTip(), "Включить группы");

    // The current group is kept for the next opening; a deleted one falls back to the root.
    book->close();
    main->mdiArea()->closeAllSubWindows();
    settle();
    // Closing the book wrote the group chosen last into the global, although the groups were
    // switched off at the time.
    EXPECT_EQ(gSelGroupID_Tov, cheese);
    // No group has this ID, which is the state left when the remembered group has been deleted in
    // the meantime.
    gSelGroupID_Tov = 12345;
    TfrmDblSpr* again = openBook(spr::Tovar);
    EXPECT_EQ(again->pane()->IdGroup(), 0);
}

TEST_F(DblSprTest, InsertInTheSearchBoxAddsInBothBooks) {
    for (int kind : {int(spr::Tovar), int(spr::Kontra)}) {
        TfrmDblSpr* book = openBook(kind);
        auto* find = book->pane()->findChild<QLineEdit*>("FindStr");
        ASSERT_TRUE(find);
        key(find, Qt::Key_Insert);
        settle();
        QWidget* editor = active();
        ASSERT_NE(editor, book) << kind;
        EXPECT_TRUE(editor->objectName().startsWith("frmEdit")) << editor->objectName().toStdString();
        editor->close();
        settle();
    }
}

TEST_F(DblSprTest, FifthLevelGroupListsItsElementsAndNoSubgroups) {
    int g = 0;
    // Each new group becomes the parent of the next, so after five passes g is the innermost one,
    // at level 5.
    for (int i = 0; i < 5; ++i)
        g = createGroup("tGroupTovar", g, i + 1, QString("Уровень %1").arg(i + 1), {});
    b.goods("Гвоздь", {{"ParentID", g}});
    TfrmDblSpr* book = openBook(spr::Tovar);
    book->pane()->OpenGroup(g);
    EXPECT_EQ(book->pane()->LevelGroup(), 5);
    EXPECT_EQ(names(book->pane()->grid()), QStringList{"Гвоздь"});
}

TEST_F(DblSprTest, SearchPositionsOrFiltersByTheChosenFieldIgnoringCase) {
    b.goods("Молоко пастеризованное", {{"artikul", "A-17"}});
    b.goods("Кефир");
    const int code = b.goods("МОЛОКО топлёное");
    // The variable code holds the row's ID, while kodOf holds the goods' code that FindKod looks
    // for. The two must not be mixed up in the checks below.
    const int kodOf = db::scalar(QString("SELECT kod FROM tTovar WHERE ID=%1").arg(code)).toInt();
    TfrmDblSpr* book = openBook(spr::Tovar);
    DblSprPane* p = book->pane();
    auto* field = p->findChild<QComboBox*>("cbFindField");
    auto* find = p->findChild<QLineEdit*>("FindStr");
    auto* filter = p->findChild<QCheckBox*>("cbFilter");
    ASSERT_TRUE(field && find && filter);
    EXPECT_EQ(field->count(), 4);

    field->setCurrentIndex(1); // by name
    EXPECT_EQ(gSelSearchMode, 1);
    find->setText("молоко т");
    // The letter after the space decides: "молоко т" passes over the pasteurised milk and reaches
    // the name in capitals, so Cyrillic is compared without regard to case.
    EXPECT_EQ(p->currentName(), "МОЛОКО топлёное");
    find->setText("кеф");
    EXPECT_EQ(p->currentName(), "Кефир");

    filter->setChecked(true);
    EXPECT_TRUE(gSelSearchFilter);
    EXPECT_TRUE(find->text().isEmpty()) << "a change of style clears the search";
    find->setText("молоко");
    EXPECT_EQ(names(p->grid()), (QStringList{"Молоко пастеризованное", "МОЛОКО топлёное"}));
    find->clear();
    EXPECT_EQ(p->grid()->rows()->rowCount(), 3);

    field->setCurrentIndex(3); // by article
    // The start of "A-17" in small letters is enough, and the two goods without an article drop
    // out of the filtered list.
    find->setText("a-1");
    EXPECT_EQ(names(p->grid()), QStringList{"Молоко пастеризованное"});

    // Finding a code leaves the user's settings alone.
    p->FindKod(kodOf);
    EXPECT_EQ(p->currentId(), code);
    EXPECT_EQ(gSelSearchMode, 3);
    EXPECT_TRUE(gSelSearchFilter);

    // The counterparty book searches by name first, and a change of its field
    // is where the goods book starts next time.
    TfrmDblSpr* ka = openBook(spr::Kontra);
    auto* kaField = ka->pane()->findChild<QComboBox*>("cbFindField");
    EXPECT_EQ(kaField->count(), 3);
    // The box stands on the name while the shared setting still says 3, so opening this book does
    // not overwrite it. Only the change of the field below does.
    EXPECT_EQ(kaField->currentIndex(), 1);
    EXPECT_EQ(gSelSearchMode, 3);
    kaField->setCurrentIndex(0);
    EXPECT_EQ(gSelSearchMode, 0);
}

TEST_F(DblSprTest, InformationPanelWaitsUntilTheListStandsStill) {
    const int sklad = b.warehouse("Склад");
    const int supplier = b.counterparty("Поставщик");
    const int goods = b.goods("Гвозди");
    const int service = b.service("Доставка");
    const int type = b.priceType("Розничная");
    b.price(goods, type, QDateTime::currentDateTime().addDays(-1), 12.5);
    b.price(service, type, QDateTime::currentDateTime().addDays(-1), 300);
    test::setUserDefault(gUser.ID, 6, type);
    b.receipt(QDateTime::currentDateTime().addDays(-1), sklad, supplier, {{goods, 7, 10}});
    // The balance register holds what posting would have written.
    db::exec(QString("INSERT INTO tRegDvigToROL (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, "
                     "cena, summa) VALUES (:d, 1, %1, %2, 1, 1, 7, 10, 70)")
                 .arg(sklad)
                 .arg(goods),
             {{":d", QDateTime::currentDateTime().addDays(-1)}});

    DblSprPane* p = openBook(spr::Tovar)->pane();
    locate(p, "Гвозди");
    EXPECT_EQ(p->infoText(0), "???     ");
    EXPECT_EQ(p->infoText(1), "???   ");
    // A move between the two timers starts the wait again.
    p->TimerCalcTimeTimer();
    locate(p, "Доставка");
    locate(p, "Гвозди");
    p->TimerWorkTimer();
    EXPECT_EQ(p->infoText(0), "???     ");
    p->TimerCalcTimeTimer();
    p->TimerWorkTimer();
    EXPECT_EQ(p->infoText(0), "7,00");
    EXPECT_EQ(p->infoText(1), "0,00");
    EXPECT_EQ(p->infoText(2), "12,50");

    locate(p, "Доставка");
    p->TimerCalcTimeTimer();
    p->TimerWorkTimer();
    // A service has no stock, so the two quantity fields show a dash while its price is still
    // given.
    EXPECT_EQ(p->infoText(0), "-");
    EXPECT_EQ(p->infoText(1), "-");
    EXPECT_EQ(p->infoText(2), "300,00");
}

TEST_F(DblSprTest, RecountHidesGoodsOutOfStockButNeverServices) {
    const int sklad = b.warehouse("Склад");
    const int inStock = b.goods("Есть");
    b.goods("Нет");
    b.goods("Не считался", {{"FlagSklad", QVariant()}});
    b.service("Услуга");
    // The movement of 3 pieces is written into both registers, so this is the only one of the
    // goods with stock.
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
        db::exec(QString("INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, "
                         "cena, summa) VALUES (:d, 1, %2, %3, 1, 1, 3, 1, 3)")
                     .arg(QLatin1String(reg))
                     .arg(sklad)
                     .arg(inStock),
                 {{":d", QDateTime::currentDateTime().addDays(-1)}});
    DblSprPane* p = openBook(spr::Tovar)->pane();
    p->findChild<QToolButton*>("btnRecount")->click();
    // The recount by itself hides nothing: the four rows stay until cbHide is clicked.
    EXPECT_EQ(names(p->grid()).size(), 4);
    EXPECT_EQ(test::rowCount("tOstTMP", "1=1"), 0); // the recount leaves no rows of its own behind
    p->findChild<QCheckBox*>("cbHide")->click();
    EXPECT_FALSE(gVisibleTovarNUL);
    // Goods never recounted are recounted now; services keep their flag.
    EXPECT_EQ(test::rowCount("tTovar", "FlagSklad=0"), 2);
    EXPECT_EQ(names(p->grid()), (QStringList{"Есть", "Услуга"}));
    db::exec("UPDATE tTovar SET FlagSklad=NULL WHERE name='Не считался'");
    // A plain requery does not recount, and an empty flag does not hide a row. Only a flag of 0
    // does, so the goods come back.
    p->RequeryKeepPos();
    EXPECT_EQ(names(p->grid()), (QStringList{"Есть", "Не считался", "Услуга"}));
}

TEST_F(DblSprTest, DeletingGoodsNeedsTheEditingPermissionWhicheverWayItIsAsked) {
    const int goods = b.goods("Гвозди");
    DblSprPane* p = openBook(spr::Tovar)->pane();
    locate(p, "Гвозди");
    // The permission is withdrawn after the book is open, so it has to be looked at when the
    // command runs.
    gEnSaveTovar = false;
    p->grid()->setFocus();
    key(p->grid(), Qt::Key_Delete);
    EXPECT_EQ(hook.last(), "Установлены ограничения!");
    // The next refusal has the same text, so the first one is cleared to keep it from standing in
    // for the second.
    hook.clear();
    // Ctrl+D is the list's, not the main menu's production order.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_D, Qt::ControlModifier);
    override.ignore();
    QApplication::sendEvent(p->grid(), &override);
    EXPECT_TRUE(override.isAccepted());
    key(p->grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(hook.last(), "Установлены ограничения!");
    EXPECT_EQ(test::rowCount("tTovar"), 1);

    gEnSaveTovar = true;
    hook.answer(MsgResult::No);
    key(p->grid(), Qt::Key_Delete);
    EXPECT_EQ(test::rowCount("tTovar"), 1);
    // Opened elsewhere: refused, the other lock stays.
    SetBlocking(lock::Reference, spr::Tovar, goods, true);
    hook.answer(MsgResult::Yes);
    key(p->grid(), Qt::Key_Delete);
    EXPECT_EQ(hook.last(), "Элемент справочника используется!\rУдаление запрещено!");
    SetBlocking(lock::Reference, spr::Tovar, goods, false);
    hook.answer(MsgResult::Yes);
    key(p->grid(), Qt::Key_Delete);
    EXPECT_EQ(test::rowCount("tTovar"), 0);
    EXPECT_TRUE(p->grid()->isEmpty());
    EXPECT_TRUE(hook.defaultsToNo("Хотите действительно удалить элемент?")) << "one Enter never deletes";
}

TEST_F(DblSprTest, DeletingAGroupFromTheTreeRefusesANonEmptyOne) {
    const int g = createGroup("tGroupTovar", 0, 1, "Группа", {});
    const int sub = createGroup("tGroupTovar", g, 2, "Подгруппа", {});
    const int goods = b.goods("Гвозди", {{"ParentID", sub}});
    DblSprPane* p = openBook(spr::Tovar)->pane();
    p->OpenGroup(g);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // The delete button acts on the side of the pane that had the focus last, so the tree is told
    // by hand that it has it. Without this the list could be the one to lose a row.
    QApplication::sendEvent(p->tree(), &in);
    hook.answer(MsgResult::Yes);
    p->findChild<QToolButton*>("btnDel")->click();
    // The goods lie in the subgroup and not in the group itself, so the count of 1 covers the
    // whole subtree.
    EXPECT_EQ(hook.last(), "Группа не пустая!\rУдаление запрещено!\rЭлементов в группе: 1");
    db::exec(QString("DELETE FROM tTovar WHERE ID=%1").arg(goods));
    hook.answer(MsgResult::Yes);
    p->btnDelClick();
    // Once the goods are gone, the empty subgroup is no obstacle and is removed with its parent:
    // two groups become none, and the pane falls back to the root.
    EXPECT_EQ(test::rowCount("tGroupTovar"), 0);
    EXPECT_TRUE(hook.defaultsToNo("Хотите действительно удалить элемент?"));
    EXPECT_EQ(p->IdGroup(), 0);
    EXPECT_EQ(p->groupNodes().size(), 0u);
}

TEST_F(DblSprTest, MarkedRowsMoveIntoTheChosenGroupGroupsWithTheirSubtree) {
    const int target = createGroup("tGroupTovar", 0, 1, "Цель", {});
    const int g = createGroup("tGroupTovar", 0, 2, "Переносимая", {});
    const int sub = createGroup("tGroupTovar", g, 3, "Вложенная", {});
    const int a = b.goods("А");
    const int c = b.goods("Б");
    DblSprPane* p = openBook(spr::Tovar)->pane();
    auto* sel = p->grid()->selectionModel();
    locate(p, "А"); // the command needs an element under the cursor
    for (const char* n : {"Б", "Переносимая"}) {
        const int r = p->grid()->rows()->findRow("name", QString::fromUtf8(n));
        // Select adds the row to those already marked and does not move the cursor. Together with
        // А, marked by locate, two goods and one group are to be moved.
        sel->select(p->grid()->rows()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The runner takes the place of the modal loop: when the command opens its dialog, this
    // function picks the group and returns at once. It must be set before the command is
    // triggered.
    const ui::DialogRunner old = ui::setDialogRunner([&](QDialog& d) {
        auto& list = dynamic_cast<TfrmGROUP&>(d);
        list.SelectGroup(target);
        return int(QDialog::Accepted);
    });
    p->grid()->findChild<QAction*>("N_Move")->trigger();
    // The runner is global to the program, so the old one is put back before the test goes on.
    ui::setDialogRunner(old);
    EXPECT_EQ(test::rowCount("tTovar", QString("ParentID=%1").arg(target)), 2);
    // The moved group goes down from level 1 to 2, and its subgroup, still under the same parent,
    // from 2 to 3.
    EXPECT_EQ(groupLevel("tGroupTovar", g), 2);
    EXPECT_EQ(groupLevel("tGroupTovar", sub), 3);
    EXPECT_EQ(names(p->grid()), QStringList{"Цель"});
    (void)a;
    (void)c;
}

TEST_F(DblSprTest, CopyingGoodsCopiesTodaysPricesOnRequestAndAProductsComposition) {
    const int t1 = b.priceType("Опт"), t2 = b.priceType("Розница");
    const int goods = b.goods("Гвозди", {{"artikul", "Г-1"}});
    b.price(goods, t1, QDateTime::currentDateTime().addDays(-3), 10);
    b.price(goods, t2, QDateTime::currentDateTime().addDays(-3), 12);
    const int product = b.goods("Стол", {{"vid_nom", 2}});
    b.insert("tPRMProdTab", {{"id_product_bas", product}, {"numPP", 1}, {"id_tovar", goods}, {"kolvoSTR", "4"}});

    DblSprPane* p = openBook(spr::Tovar)->pane();
    locate(p, "Гвозди");
    // The answers are used in this order: the new name first, then Yes to copying the prices.
    hook.answerInput(QString("Гвозди 100 мм")).answer(MsgResult::Yes);
    p->findChild<QToolButton*>("btnCopy")->click();
    const int copy = db::scalar("SELECT ID FROM tTovar WHERE name='Гвозди 100 мм'").toInt();
    ASSERT_GT(copy, 0);
    EXPECT_EQ(db::scalar(QString("SELECT artikul FROM tTovar WHERE ID=%1").arg(copy)).toString(), "Г-1");
    // One price was set for each of the two types, so the copy has two of its own.
    EXPECT_EQ(test::rowCount("tCena", QString("Id_Tovar=%1").arg(copy)), 2);
    EXPECT_TRUE(hook.contains("Cкопировать цены?"));

    hook.clear();
    locate(p, "Стол");
    // Only the name is queued: the product has no prices here, and the question about them must
    // not come up.
    hook.answerInput(QString("Стол 2"));
    p->btnCopyClick();
    const int copyProduct = db::scalar("SELECT ID FROM tTovar WHERE name='Стол 2'").toInt();
    // The copy has a composition row under its own ID that points to the same component.
    EXPECT_EQ(test::rowCount("tPRMProdTab", QString("id_product_bas=%1 AND id_tovar=%2").arg(copyProduct).arg(goods)),
              1);
    EXPECT_FALSE(hook.contains("Cкопировать цены?"));
}

TEST_F(DblSprTest, NewGroupGoesUnderTheCurrentGroupAndTheTreeFollows) {
    const int top = createGroup("tGroupKontra", 0, 1, "Покупатели", {});
    DblSprPane* p = openBook(spr::Kontra)->pane();
    // The open group becomes the parent of the new one, which the checks on the tree's second node
    // confirm.
    p->OpenGroup(top);
    // This stands in for the user of the modal dialog: it types the name, presses the save button
    // and hands back the result that the dialog set itself.
    const ui::DialogRunner old = ui::setDialogRunner([](QDialog& d) {
        d.findChild<QLineEdit*>("leName")->setText("Оптовые");
        d.findChild<QPushButton*>("btnSave")->click();
        return d.result();
    });
    p->findChild<QToolButton*>("btnNewGroup")->click();
    ui::setDialogRunner(old);
    ASSERT_EQ(p->groupNodes().size(), 2u);
    EXPECT_EQ(p->groupNodes()[1].name, "Оптовые");
    EXPECT_EQ(p->groupNodes()[1].parent, top);
    EXPECT_EQ(names(p->grid()), QStringList{"Оптовые"});
}

TEST_F(DblSprTest, ColumnChoiceComesFromTheSettingsAndGoesBack) {
    b.goods("Гвозди");
    // Clearing the bit of value 2 leaves 253. It hides index 3 of the indexes 0 to 4, so the bits
    // are counted from the last column backwards.
    gColumnShowT = 255 & ~2; // the comment column (fourth of five) hidden
    TfrmDblSpr* book = openBook(spr::Tovar);
    ui::DataGrid* g = book->pane()->grid();
    EXPECT_TRUE(g->isColumnHidden(3));
    EXPECT_FALSE(g->isColumnHidden(2));
    book->pane()->RequeryKeepPos();
    EXPECT_TRUE(g->isColumnHidden(3)) << "every requery applies the choice again";
    // The setting is wiped first, so the flags read below can only come from what saveSettings
    // found on the grid.
    gColumnShowT = 0;
    book->pane()->saveSettings();
    TBoolArray flags(5);
    BitsToBoolArray(gColumnShowT, flags);
    EXPECT_EQ(flags, (TBoolArray{true, true, true, false, true}));
}

// ---- choosing through the dispatcher ----

TEST_F(DblSprTest, SingleChoiceGoesIntoTheAskingControlAndGroupsOnlyWhenAllowed) {
    const int g = createGroup("tGroupKontra", 0, 1, "Покупатели", {});
    const int buyer = b.counterparty("ООО Ромашка", g);
    test::OwnerForm* owner = openOwner();
    int calls = 0;
    onSelection(owner->first, [&](int, const QString&) { ++calls; });
    ASSERT_TRUE(askForSelection(owner->first, spr::Kontra, mode::SelectOne));
    auto* book = dynamic_cast<TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->windowTitle(), "Справочник: Контрагенты (ВЫБОР)");
    DblSprPane* p = book->pane();
    // "Выбрать" on a group opens it when the owner takes no groups.
    locate(p, "Покупатели");
    p->findChild<QPushButton*>("btnSelect")->click();
    EXPECT_EQ(p->IdGroup(), g);
    EXPECT_EQ(calls, 0);
    locate(p, "ООО Ромашка");
    p->findChild<QPushButton*>("btnSelect")->click();
    settle();
    EXPECT_EQ(calls, 1);
    // The tag of the control carries the ID that was chosen, and its text carries the name for the
    // user to read.
    EXPECT_EQ(tagOf(owner->first), buyer);
    EXPECT_EQ(owner->first->text(), "ООО Ромашка");
    EXPECT_EQ(windows(), 1) << "the picker closed";
    EXPECT_EQ(active(), owner);

    // An owner that takes groups gets minus the group's ID.
    setAllowGroups(owner, true);
    askForSelection(owner->second, spr::Kontra, mode::SelectOne);
    p = dynamic_cast<TfrmDblSpr*>(active())->pane();
    // The book may open in the group chosen last, where its own row is not listed. Going to the
    // root makes the group available to locate.
    p->OpenGroup(0);
    locate(p, "Покупатели");
    p->btnSelectClick();
    // The sign is what tells the owner the two apart: a positive tag is an element's ID and a
    // negative one a group's.
    EXPECT_EQ(tagOf(owner->second), -g);
    EXPECT_EQ(owner->second->text(), "Покупатели");
}

TEST_F(DblSprTest, AChoiceForAClosedWindowIsDropped) {
    b.goods("Гвозди");
    test::OwnerForm* owner = openOwner();
    askForSelection(owner->first, spr::Tovar, mode::SelectOne);
    auto* book = dynamic_cast<TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    // The sub-windows are listed in order of creation by default, and the owner was opened before
    // the picker.
    main->mdiArea()->subWindowList().first()->close(); // the owner
    settle();
    locate(book->pane(), "Гвозди");
    book->pane()->btnSelectClick();
    settle();
    // The picker closes after the choice in the usual way, although there was no control left to
    // receive it.
    EXPECT_EQ(windows(), 0);
}

TEST_F(DblSprTest, MultipleChoiceAddsTheCurrentRowWhenNothingWasAddedAndHandsOverTheCode) {
    const int a = b.goods("Гвозди");
    const int c = b.goods("Шурупы");
    test::OwnerForm* owner = openOwner();
    std::vector<SelectedRow> taken;
    int code = 0;
    onSelection(owner->first, [&](int tag, const QString& text) {
        // In a multiple choice the tag is the code of a set of stored rows and not an element's
        // ID. The fixed text marks this case.
        EXPECT_EQ(text, kMultySelect);
        code = tag;
        taken = readSelection(tag);
        // This removes the stored rows of the code and empties the control, as the two checks
        // after the click show. The rows must therefore be read before it.
        finishSelection(owner->first, tag);
    });
    gSelContext.ModeDop = seldop::Transfer;
    askForSelection(owner->first, spr::Tovar, mode::SelectMany);
    auto* book = dynamic_cast<TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->windowTitle(), "Справочник: Номенклатура (МУЛЬТИВЫБОР)");
    DblSprPane* p = book->pane();
    EXPECT_EQ(p->findChild<QPushButton*>("btnSelect")->text(), "Готово");
    locate(p, "Шурупы");
    p->findChild<QPushButton*>("btnSelect")->click();
    // Nothing had been added before the button was pressed, so the single row is the one under the
    // cursor.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].id_element, c);
    EXPECT_EQ(test::rowCount("tTmpSELECT", QString("kod=%1").arg(code)), 0);
    EXPECT_TRUE(owner->first->text().isEmpty());

    // Marked rows are added in one go; a row can be taken out again.
    onSelection(owner->first, [&](int tag, const QString&) { taken = readSelection(tag); });
    askForSelection(owner->first, spr::Tovar, mode::SelectMany);
    p = dynamic_cast<TfrmDblSpr*>(active())->pane();
    p->grid()->selectAll();
    p->btnAddSelClick();
    auto* chosen = p->findChild<ui::DataGrid*>("DBGridSel");
    EXPECT_EQ(chosen->rows()->rowCount(), 2);
    // The rows were added in the order of the list, so the first is Гвозди, and taking it out
    // leaves Шурупы to be handed over.
    chosen->selectRow(0);
    key(chosen, Qt::Key_Delete);
    EXPECT_EQ(chosen->rows()->rowCount(), 1);
    p->btnSelectClick();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].id_element, c);
    (void)a;
}

TEST_F(DblSprTest, APickerAskedForByAnotherWindowWorksForThatWindow) {
    const int a = b.goods("Гвозди");
    test::OwnerForm* first = openOwner();
    test::OwnerForm* second = openOwner();
    std::vector<SelectedRow> firstRows, secondRows;
    onSelection(first->first, [&](int tag, const QString&) { firstRows = readSelection(tag); });
    onSelection(second->first, [&](int tag, const QString&) { secondRows = readSelection(tag); });

    askForSelection(first->first, spr::Tovar, mode::SelectMany);
    DblSprPane* p = dynamic_cast<TfrmDblSpr*>(active())->pane();
    locate(p, "Гвозди");
    p->btnAddSelClick(); // collected for the first window
    // The code is noted now because the picker is about to be turned to another window, and the
    // rows kept under the old code have to be checked afterwards.
    const int firstCode = p->selection()->code();

    // The second window asks: the same picker comes forward, for it now.
    askForSelection(second->first, spr::Tovar, mode::SelectMany);
    // Two owners and one picker make three, so no second picker was opened.
    EXPECT_EQ(windows(), 3);
    EXPECT_EQ(dynamic_cast<TfrmDblSpr*>(active())->pane(), p);
    // What was collected for the first window is thrown away on the change, so it cannot reach the
    // second one.
    EXPECT_EQ(test::rowCount("tTmpSELECT", QString("kod=%1").arg(firstCode)), 0);
    locate(p, "Гвозди");
    p->btnAddSelClick();
    p->btnSelectClick();
    EXPECT_TRUE(firstRows.empty());
    ASSERT_EQ(secondRows.size(), 1u);
    EXPECT_EQ(secondRows[0].id_element, a);
    EXPECT_EQ(second->first->text(), kMultySelect);
    EXPECT_TRUE(first->first->text().isEmpty());
}

// A code typed into the search box of a picker, then Enter: the goods of
// that code wherever they are, never the row that happens to be highlighted
// (the open group shows other goods, one of them with a code that starts
// with the typed one).
class CodeInPickerTest : public DblSprTest {
protected:
    void SetUp() override {
        DblSprTest::SetUp();
        const int tools = createGroup("tGroupTovar", 0, 1, "Инструмент", {});
        const int fasteners = createGroup("tGroupTovar", 0, 2, "Метизы", {});
        // The code 123 is also the start of the hammer's 1234. A search by beginnings within the
        // open group would therefore stop at the wrong goods.
        nails = b.goods("Гвозди", {{"ParentID", fasteners}, {"kod", 123}});
        hammer = b.goods("Молоток", {{"ParentID", tools}, {"kod", 1234}});
        b.goods("Пила", {{"ParentID", tools}, {"kod", 500}});
        gSelGroupID_Tov = tools; // the picker opens where the user was last
        gSelSearchMode = 0;      // by code
    }
    // Types the code into the search box and presses Enter there.
    static void typeCode(DblSprPane* p, const QString& code) {
        auto* find = p->findChild<QLineEdit*>("FindStr");
        find->setFocus();
        find->setText(code);
        key(find, Qt::Key_Return);
    }
    // The rows are read back from storage by the picker's code. The test compares them as a list,
    // so the order in which they were added counts too.
    static std::vector<int> chosen(DblSprPane* p) {
        std::vector<int> out;
        for (const SelectedRow& r : readSelection(p->selection()->code()))
            out.push_back(r.id_element);
        return out;
    }
    int nails = 0, hammer = 0;
};

TEST_F(CodeInPickerTest, TheCodesGoodsAreAddedOrNothingIsAndTheUserIsTold) {
    test::OwnerForm* owner = openOwner();
    askForSelection(owner->first, spr::Tovar, mode::SelectMany);
    auto* book = dynamic_cast<TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    // The dialog is set up but never run. Its pane is driven directly, so the loop can put the
    // window and the modal picker through the same steps.
    TfrmDSprMR modal;
    modal.SetKindSpr(spr::Tovar);
    modal.SetModeSelect(mode::SelectMany);
    for (DblSprPane* p : {book->pane(), modal.pane()}) {
        SCOPED_TRACE(p->isModal() ? "modal picker" : "book");
        ASSERT_EQ(p->currentName(), "Молоток") << "the open group's first row is highlighted";
        typeCode(p, "123");
        EXPECT_EQ(chosen(p), std::vector<int>{nails});
        EXPECT_EQ(p->currentId(), nails) << "the list shows what was added";
        // The message hook serves both passes, and clearing it makes sure that the text read next
        // belongs to this pass.
        hook.clear();
        typeCode(p, "777");
        EXPECT_EQ(hook.last(), "Товар не найден...");
        EXPECT_EQ(chosen(p), std::vector<int>{nails}) << "a code no goods has adds nothing";
        typeCode(p, "1234");
        EXPECT_EQ(chosen(p), (std::vector<int>{nails, hammer}));
    }
}

TEST_F(CodeInPickerTest, ASingleChoiceTakesTheCodesGoods) {
    test::OwnerForm* owner = openOwner();
    askForSelection(owner->first, spr::Tovar, mode::SelectOne);
    auto* book = dynamic_cast<TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    typeCode(book->pane(), "777");
    EXPECT_EQ(hook.last(), "Товар не найден...");
    // The tag is still 0, so nothing was handed over, and the picker stays open for another code.
    EXPECT_EQ(tagOf(owner->first), 0);
    typeCode(book->pane(), "123");
    settle();
    EXPECT_EQ(tagOf(owner->first), nails);
    EXPECT_EQ(owner->first->text(), "Гвозди");
}

TEST_F(CodeInPickerTest, BrowsingGoesToTheCodesGoodsInTheirGroup) {
    TfrmDblSpr* book = openBook(spr::Tovar);
    // QApplication::focusWidget gives a widget only while a window of the program is active, and
    // the last check depends on it.
    main->activateWindow();
    QApplication::processEvents();
    DblSprPane* p = book->pane();
    typeCode(p, "123");
    EXPECT_EQ(p->currentId(), nails);
    EXPECT_EQ(QApplication::focusWidget(), p->grid());
}

// ---- the modal picker ----

class DSprMRTest : public DblSprTest {};

TEST_F(DSprMRTest, ModalPickerChoosesOnlyAndHandsOverWithoutAddingFirst) {
    const int g = createGroup("tGroupTovar", 0, 1, "Метизы", {});
    const int nails = b.goods("Гвозди", {{"ParentID", g}});
    b.goods("Стол", {{"vid_nom", 2}});
    QLineEdit target;
    TfrmDSprMR dlg;
    dlg.SetKindSpr(spr::Tovar);
    dlg.SetModeSelect(mode::SelectOne);
    dlg.setTargetControl(&target);
    DblSprPane* p = dlg.pane();
    for (const char* b : {"btnNew", "btnEdit", "btnDel", "btnNewGroup", "btnCopy"})
        EXPECT_FALSE(p->findChild<QToolButton*>(b)->isEnabled()) << b;
    EXPECT_TRUE(p->grid()->actions().isEmpty()) << "no context menus";
    // Moving is off while the groups are shown. The second dialog below switches them off, and the
    // button becomes available.
    EXPECT_FALSE(p->findChild<QToolButton*>("btnMove")->isEnabled());

    // "Выбрать" on a group opens it; the dialog stays.
    locate(p, "Метизы");
    p->btnSelectClick();
    EXPECT_EQ(p->IdGroup(), g);
    // The result of a dialog is 0 until it is finished, so opening the group did not accept it.
    EXPECT_EQ(dlg.result(), 0);
    locate(p, "Гвозди");
    p->btnSelectClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(tagOf(&target), nails);
    EXPECT_EQ(target.text(), "Гвозди");

    // Groups off: the current element can be moved into the tree's group.
    TfrmDSprMR mover;
    mover.SetKindSpr(spr::Tovar);
    mover.SetModeSelect(mode::SelectOne);
    mover.pane()->SetGroupsOn(false);
    locate(mover.pane(), "Стол");
    EXPECT_TRUE(mover.pane()->findChild<QToolButton*>("btnMove")->isEnabled());
    // With the groups off, choosing a node leaves the list and its cursor alone. Стол stays
    // current and the node only says where it is to go.
    mover.pane()->OpenGroup(g);
    mover.pane()->btnMoveClick();
    // Гвозди was in the group from the start, and Стол makes it two.
    EXPECT_EQ(test::rowCount("tTovar", QString("ParentID=%1").arg(g)), 2);
}

TEST_F(DSprMRTest, ModalMultipleChoiceForTheTill) {
    const int type = b.priceType("Розница");
    const int goods = b.goods("Хлеб", {{"no_skidka", 1}});
    b.price(goods, type, QDateTime::currentDateTime().addDays(-1), 40);
    gSelContext = {0, type, 5, 0, 0, QDateTime::currentDateTime(), seldop::Sale};
    // With this setting on, adding a row asks for the quantity first. The 2 queued below answers
    // that question and ends up in kolvo.
    gQueryKolvoSel = true;
    QLineEdit target;
    int calls = 0;
    onSelection(&target, [&](int, const QString&) { ++calls; });
    TfrmDSprMR dlg;
    dlg.SetKindSpr(spr::Tovar);
    dlg.SetModeSelect(mode::SelectMany);
    dlg.setTargetControl(&target);
    DblSprPane* p = dlg.pane();
    EXPECT_TRUE(p->findChild<QToolButton*>("btnQueryKolvo")->isChecked());
    locate(p, "Хлеб");
    hook.answerInput(QString("2"));
    key(p->grid(), Qt::Key_Return); // Enter adds the row
    // The code is taken before the dialog finishes, to be compared with the one that arrives in
    // the control's tag.
    const int code = p->selection()->code();
    p->btnSelectClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tagOf(&target), code);
    EXPECT_EQ(target.text(), kMultySelect);
    const auto rows = readSelection(code);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].kolvo, 2);
    EXPECT_DOUBLE_EQ(rows[0].cena.toDouble(), 40) << "goods without discount keep their price";

    // "Готово" with nothing added still hands over a code, with no rows.
    TfrmDSprMR empty;
    empty.SetKindSpr(spr::Tovar);
    empty.SetModeSelect(mode::SelectMany);
    empty.setTargetControl(&target);
    // The list has a row, yet it is not taken: the modal picker hands over only what was added,
    // while the window's picker falls back on the current row.
    empty.pane()->btnSelectClick();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_GT(tagOf(&target), 0);
    EXPECT_TRUE(readSelection(tagOf(&target)).empty());
}

TEST_F(DblSprTest, EditingAnElementIsOfferedOnlyOnceItsEditorExists) {
    const int g = createGroup("tGroupTovar", 0, 1, "Молочные", {});
    b.goods("Молоко", {{"ParentID", g}});
    // An empty function in place of the factory leaves the kind without an editor, and that is
    // what the pane looks at when it enables its commands.
    registerFormKind(form::EditTov, {}); // as before the goods card existed
    DblSprPane* p = openBook(spr::Tovar)->pane();
    auto* edit = p->findChild<QToolButton*>("btnEdit");
    auto* editAction = p->grid()->findChild<QAction*>("N_Edit");
    const auto focus = [](QWidget* w) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(w, &in);
    };
    focus(p->grid());
    // At the root the groups come first, so the current row is a group, and its editing does not
    // depend on the goods card.
    EXPECT_TRUE(edit->isEnabled()) << "the group on the list's first row can be edited";
    p->OpenGroup(g);
    focus(p->grid());
    EXPECT_FALSE(edit->isEnabled()) << "no goods card yet";
    EXPECT_FALSE(editAction->isEnabled());
    focus(p->tree());
    EXPECT_TRUE(edit->isEnabled()) << "in the tree it edits the group";
    focus(p->grid());
    EXPECT_FALSE(edit->isEnabled());
    // Enter on the element does nothing while there is no card.
    const int before = windows();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(p->grid(), &enter);
    // The key was sent and handled, so an unchanged number of windows means that Enter opened
    // neither an empty window nor an editor.
    EXPECT_EQ(windows(), before);

    registerFormKind(form::EditTov, [](const FormRequest&) -> QWidget* { return new QWidget; });
    // The state of the button is worked out again when the focus comes in, so the event is
    // repeated after the editor has been registered.
    focus(p->grid());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(editAction->isEnabled());
}

// Each row's kind is drawn with one of two icons made with the list: an icon
// made for every paint of every row was decoded from its picture each time.
TEST_F(DblSprTest, RowsOfAKindShareOneIconAcrossPaints) {
    createGroup("tGroupKontra", 0, 1, "Оптовики", {});
    b.counterparty("Альфа");
    b.counterparty("Бета");
    DblSprPane* p = openBook(spr::Kontra)->pane();
    const ui::QueryRowsModel* rows = p->grid()->rows();
    ASSERT_EQ(rows->rowCount(), 3);
    // QIcon copies share one cache key, while icons built separately have different ones. Equal
    // keys therefore show that the model returns the same icon again.
    const auto iconOf = [&](int r) { return rows->data(rows->index(r, 0), Qt::DecorationRole).value<QIcon>(); };
    ASSERT_FALSE(iconOf(0).isNull());
    EXPECT_EQ(iconOf(0).cacheKey(), iconOf(0).cacheKey()) << "the group's, painted twice";
    EXPECT_EQ(iconOf(1).cacheKey(), iconOf(2).cacheKey()) << "two elements";
    EXPECT_NE(iconOf(0).cacheKey(), iconOf(1).cacheKey()) << "a group is not drawn as an element";
}

// A code typed into the counterparty search, key after key, takes the list to
// that code's element wherever it stands, groups and nameless elements
// included; on a server each key waits for two answers (the code looked up in
// every part of the list at once, then the rows around it), not one per part.
TEST_F(DblSprTest, ACodeTypedKeyAfterKeyReachesItsElementInTwoRoundTripsAKey) {
    constexpr int kElements = 700; // more than the rows a list holds at once
    {
        db::Transaction tr;
        // The name's number is the code times 389, modulo 700: code 1 gives 0389 and code 2 gives
        // 0078. As 389 and 700 have no common factor, no number repeats. Code 7 gets no name at
        // all, for the search to find a nameless element.
        db::Query ins(QStringLiteral("INSERT INTO tKontra (typefields, ParentID, kod, name) VALUES (1, 0, ?, ?)"));
        // Names in another order than the codes.
        for (int kod = 1; kod <= kElements; ++kod)
            ins.execValues(
                {kod,
                 kod == 7
                     ? QVariant(QMetaType(QMetaType::QString))
                     : QVariant(QStringLiteral("клиент %1").arg((kod * 389) % kElements, 4, 10, QLatin1Char('0')))});
        tr.commit();
    }
    createGroup("tGroupKontra", 0, 1, "Оптовики", {});
    const int groupKod = db::scalar(QStringLiteral("SELECT kod FROM tGroupKontra")).toInt();
    DblSprPane* p = openBook(spr::Kontra)->pane();
    p->findChild<QComboBox*>("cbFindField")->setCurrentIndex(0); // by code
    auto* find = p->findChild<QLineEdit*>("FindStr");
    // The pointer is null when the current database is not on a server. The row is still checked
    // then, but the round trips are not counted.
    db::PgConnection* server = db::serverOf(db::current());
    for (const QString& code : {QStringLiteral("613"), QStringLiteral("7"), QString::number(groupKod)}) {
        find->clear();
        // The beginnings 6 and 61 are codes of their own, so each key must land exactly on the
        // text typed so far and not just near it.
        for (int k = 1; k <= code.size(); ++k) {
            const QString typed = code.left(k);
            SCOPED_TRACE(typed.toStdString());
            // The counter is read just before the text is set, so the difference covers the search
            // for this one key.
            const quint64 trips = server ? server->roundTrips() : 0;
            find->setText(typed);
            EXPECT_EQ(p->grid()->currentValue(QStringLiteral("kod")).toString(), typed);
            EXPECT_TRUE(find->styleSheet().isEmpty()) << "found: not shown red";
            if (server) {
                EXPECT_LE(server->roundTrips() - trips, 2u);
            }
        }
    }
    // The elements were given the codes 1 to 700, so nothing matches this one, and the style of
    // the box tells the user.
    find->setText(QStringLiteral("9999"));
    EXPECT_FALSE(find->styleSheet().isEmpty()) << "no such code: shown red";
}

} // namespace
