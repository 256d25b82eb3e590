// Discount cards of the program's own database and of the shared discount
// database, edited from their books.
#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Locks.h"
#include "core/services/SharedDiscounts.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/SelectionEdit.h"
#include "refbooks/UnitEditDiskont.h"
#include "refbooks/UnitSpr.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Fixture for both suites. The books and card windows come back as plain windows and are cast, so
// a refused opening or a window of another type gives a null pointer; the tests assert on the card
// before using it.
class EditDiskontTest : public test::MainWindowTest {
protected:
    TfrmSpr* openBook(int kind) { return dynamic_cast<TfrmSpr*>(gOpenSpr(kind, mode::Browse, nullptr, 0)); }
    // The New button returns nothing, so the card is picked up as the window that is active right
    // after the click. Anything that takes the focus in between makes this return null.
    TfrmEditDiskont* newCard(TfrmSpr* book) {
        book->btnNewClick();
        return dynamic_cast<TfrmEditDiskont*>(active());
    }
};

TEST_F(EditDiskontTest, AMainCardStartsEmptyNeedsNumberAndHolderAndIsLogged) {
    const int holder = b.counterparty("Иванов И.И.");
    TfrmSpr* book = openBook(spr::Diskont);
    TfrmEditDiskont* e = newCard(book);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Редактирование дисконтной карты");
    EXPECT_EQ(e->leProcentSk->text(), "0");
    EXPECT_EQ(e->DT_Start->date(), QDate::currentDate());
    EXPECT_EQ(e->leSumItog->text(), "0");
    EXPECT_TRUE(e->cbNapomin->isChecked());

    // With the number filled in, the message must name the holder alone; with both fields empty it
    // lists both, number first, separated by \r. A refused save returns false and leaves the
    // window open, so the same card can be corrected and tried again.
    e->leNumCard->setText("0001");
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!\rКонтрагент") << "no holder";
    e->leNumCard->clear();
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!\rНомер карты\rКонтрагент");
    e->leNumCard->setText("0001");
    e->leKA->choose(holder, "Иванов И.И.");
    // Both required fields are now filled, so 150 percent gets past that check and is refused with
    // a different message.
    e->leProcentSk->setText("150");
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Ошибка заполнения полей!");
    // An empty percentage is not an error: the save puts "0" back into the field, stores 0 and
    // logs "0%".
    e->leProcentSk->clear();
    ASSERT_TRUE(e->btnSaveClick());
    const int id = e->elementId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(e->leProcentSk->text(), "0");
    EXPECT_EQ(db::scalar(QString("SELECT Procent FROM tDiskont WHERE ID=%1").arg(id)).toDouble(), 0);
    EXPECT_EQ(db::scalar(QString("SELECT idKA FROM tDiskont WHERE ID=%1").arg(id)).toInt(), holder);
    EXPECT_EQ(db::scalar(QString("SELECT napominanie FROM tDiskont WHERE ID=%1").arg(id)).toInt(), 1);
    EXPECT_EQ(test::rowCount("tListActionUsers",
                             "kod_action=614 AND kod_INT=0 AND kod_STR='0001' AND "
                             "ActionStr='СОЗДАНА дисконтная карта №0001 (Иванов И.И.), Скидка - 0%'"),
              1);
    // The book that was already open shows the new card, and a single row means the three refused
    // saves left nothing behind.
    EXPECT_EQ(book->grid()->rows()->rowCount(), 1);

    // The window stays on the card it created, so the next save updates that row, and the log text
    // changes from СОЗДАНА to СОХРАНЕНА.
    e->leProcentSk->setText("5");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(test::rowCount("tDiskont"), 1) << "the second save changes the card it made";
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=614 AND ActionStr LIKE 'СОХРАНЕНА%Скидка - 5%'"), 1);
}

TEST_F(EditDiskontTest, TheRunningTotalCountsTheHoldersSalesBeforeTheDayOfIssue) {
    const int holder = b.counterparty("Петров");
    const int other = b.counterparty("Сидоров");
    const int sklad = b.warehouse("Магазин");
    const int goods = b.goods("Товар");
    const QDate issue(2024, 3, 15);
    // The amounts are chosen so that each mistake gives its own total. The right answer is 100;
    // counting the midnight sale as well gives 120.50, counting the whole day of issue 1120.50,
    // and ignoring the holder adds 7.
    b.sale(QDateTime(issue.addDays(-1), QTime(12, 0)), sklad, holder, {{goods, 1, 100}});
    b.sale(QDateTime(issue, QTime(0, 0)), sklad, holder, {{goods, 1, 20.5}});
    b.sale(QDateTime(issue, QTime(10, 0)), sklad, holder, {{goods, 1, 1000}});
    b.sale(QDateTime(issue.addDays(-5), QTime(9, 0)), sklad, other, {{goods, 1, 7}});
    // A card stored without date, total and reminder.
    const int card = b.insert("tDiskont", {{"NumCard", "77"},
                                           {"idKA", holder},
                                           {"Procent", 3.0},
                                           {"dt_card", QVariant()},
                                           {"sum_start", QVariant()},
                                           {"napominanie", QVariant()}});
    auto* e = dynamic_cast<TfrmEditDiskont*>(gOpenDoc(form::EditDiskont, card, {}, 0, 0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->leKA->text(), "Петров");
    EXPECT_EQ(e->DT_Start->date(), QDate(2007, 1, 1)) << "a card stored without a date";
    EXPECT_EQ(e->leSumItog->text(), "0,00");
    EXPECT_TRUE(e->cbNapomin->isChecked());
    // The refresh works from the date in the field, not the stored one: the row still has no date,
    // and nothing is saved here.
    e->DT_Start->setDate(issue);
    e->btnRefreshSumKAClick();
    // The sale at the issue day's first moment is the till's to count, from
    // the card's date on: counted here too, it would count twice.
    EXPECT_EQ(e->leSumItog->text(), "100,00");
}

// The shared discount database as a file, or as a database on a server
// (parameter 72 in the form "postgresql|host|port|name|user").
class SharedDiskontTest : public EditDiskontTest, public ::testing::WithParamInterface<db::Engine> {
protected:
    void SetUp() override {
        // Checked before the base SetUp, so a run without a server builds no window or database
        // first.
        if (GetParam() == db::Engine::PostgreSQL && !test::onServer())
            GTEST_SKIP() << "the shared cards on the test server";
        EditDiskontTest::SetUp();
        if (GetParam() == db::Engine::PostgreSQL) {
            // Held in a member so that the server database lives through the whole test body; in
            // the file run the pointer stays null.
            server = std::make_unique<test::EmptyServerDatabase>();
            where = server->location();
        } else {
            where = db::Location::file(folder.path() + "Skidki.db");
        }
        createSharedDiscountDb(where);
        // Opening takes no location, so the parameter must be written first, and the tables must
        // already exist at that place.
        SetParApl(par::SharedDiscountDb, where.toText());
        ASSERT_TRUE(openSharedDiscountDb());
        // Guards against both runs quietly testing the same engine.
        ASSERT_EQ(discountConnection()->engine(), GetParam());
    }
    std::unique_ptr<test::EmptyServerDatabase> server;
    db::Location where;
};

INSTANTIATE_TEST_SUITE_P(Engines, SharedDiskontTest, ::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                         [](const auto& info) {
                             // Becomes the last part of the test name, for example ".../File",
                             // where googletest accepts only letters, digits and underscores.
                             return info.param == db::Engine::SQLite ? std::string("File") : std::string("Server");
                         });

TEST_P(SharedDiskontTest, ASharedCardStoresItsHoldersNameAndAnotherWorkstationSeesIt) {
    const int holder = b.counterparty("ООО Лето");
    TfrmSpr* book = openBook(spr::ShareDiskont);
    ASSERT_TRUE(book);
    TfrmEditDiskont* e = newCard(book);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->modeDK(), 1);
    // isHidden reports the widget's own flag, so the check holds whether or not the parent window
    // is on screen.
    EXPECT_TRUE(e->btnRefreshSumKA->isHidden());
    EXPECT_TRUE(e->cbNapomin->isHidden());
    e->leNumCard->setText("9001");
    // Typed and logged with a decimal comma, but stored as the number 7.5, which the second
    // connection reads back below.
    e->leProcentSk->setText("7,5");
    e->leKA->choose(holder, "ООО Лето");
    e->leKoment->setText("общая");
    ASSERT_TRUE(e->btnSaveClick());
    const int id = e->elementId();
    // Both databases have a tDiskont table; this count looks at the program's own one.
    EXPECT_EQ(test::rowCount("tDiskont"), 0) << "nothing in the program's own cards";
    EXPECT_EQ(test::rowCount("tListActionUsers",
                             "kod_action=614 AND ActionStr='СОЗДАНА дисконтная карта (Вн) №9001 (ООО Лето), Скидка - "
                             "7,5%'"),
              1)
        << "logged in the program's own database";
    EXPECT_EQ(book->grid()->rows()->rowCount(), 1);
    // The card is still open after saving and keeps its lock. The lock is keyed by book as well as
    // id, so an own card with the same id stays free.
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::ShareDiskont, id));
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::Diskont, id));

    // Another workstation on the same shared database reads it as the till does.
    auto other = db::openSeparate(where);
    db::Query q("SELECT * FROM tDiskont WHERE NumCard=:pNCard", *other);
    q.exec({{":pNCard", "9001"}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toString("KontraName"), "ООО Лето");
    EXPECT_DOUBLE_EQ(q.toDouble("Procent"), 7.5);
    // Ends the read before the card is saved again: on a SQLite file, an unfinished SELECT on
    // another connection can block the write.
    q.finish();

    // Renaming the counterparty does not reach the card; saving it again
    // without choosing the holder keeps the stored name.
    e->btnCancelClick();
    settle();
    db::exec(QString("UPDATE tKontra SET name='ООО Осень' WHERE ID=%1").arg(holder));
    // btnEditClick takes no id, so the grid has to stand on the card first.
    book->grid()->locateId(id);
    book->btnEditClick();
    auto* again = dynamic_cast<TfrmEditDiskont*>(active());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->leKA->text(), "ООО Лето");
    EXPECT_EQ(again->leProcentSk->text(), "7,5");
    again->leKoment->setText("изменена");
    ASSERT_TRUE(again->btnSaveClick());
    // Read through the second connection, so it proves what was really written to the shared
    // database. The count of 1 below shows that the reopened card was updated, not added again.
    EXPECT_EQ(db::scalar(QString("SELECT KontraName FROM tDiskont WHERE ID=%1").arg(id), {}, *other).toString(),
              "ООО Лето");
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tDiskont", {}, *other).toInt(), 1);
}

TEST_P(SharedDiskontTest, WithoutTheSharedDatabaseItsCardsCannotBeOpened) {
    closeSharedDiscountDb();
    // The last argument picks the database. With the shared one closed, the call returns null and
    // shows a message, while the same call for the main database still opens a card.
    EXPECT_EQ(gOpenDoc(form::EditDiskont, -1, {}, 0, form::diskontBase::Shared), nullptr);
    EXPECT_EQ(hook.last(), "Ошибка при доступе к базе данных скидок!");
    EXPECT_NE(gOpenDoc(form::EditDiskont, -1, {}, 0, form::diskontBase::Main), nullptr) << "own cards go on";
}

} // namespace
