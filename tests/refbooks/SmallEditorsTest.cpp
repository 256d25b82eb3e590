// The cash-desk, bank and season editors, opened from their books.
#include "core/db/Query.h"
#include "platform/DataGrid.h"
#include "refbooks/UnitEditBank.h"
#include "refbooks/UnitEditKassa.h"
#include "refbooks/UnitEditSezon.h"
#include "refbooks/UnitSpr.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Each test opens a reference list, presses its New handler and works on the editor that becomes
// the active window, filling fields and calling button handlers or sending keys. Results are read
// from the stored rows, from the list that opened the editor and from the last message caught by
// the hook. elementId() ties these together: it is positive once the record is saved, and the
// later queries use it. Steps inside a test must keep their order, since each works on the record
// and field values left by the one before.
class SmallEditorsTest : public test::MainWindowTest {
protected:
    TfrmSpr* openBook(int kind) { return dynamic_cast<TfrmSpr*>(gOpenSpr(kind, mode::Browse, nullptr, 0)); }
    // The editor is taken from whatever window is active after New, so the result is null when no
    // editor opened or one of another type did. Callers assert it before use.
    template <typename Editor> Editor* newFrom(TfrmSpr* list) {
        list->btnNewClick();
        return dynamic_cast<Editor*>(active());
    }
    // The two-argument arg() fills %1 and %2 in one pass, and the id then goes to %3. Values come
    // back as text, so a numeric column is compared with a string such as "2".
    static QString column(const char* table, int id, const char* name) {
        return db::scalar(QString("SELECT %1 FROM %2 WHERE ID=%3").arg(name, table).arg(id)).toString();
    }
};

TEST_F(SmallEditorsTest, ACashDeskIsSavedByEnterOnceAndUpdatedAfterwardsAndEscCloses) {
    // The delivered database has cash desk 1.
    TfrmSpr* list = openBook(spr::Kassa);
    const int before = list->grid()->rows()->rowCount();
    auto* e = newFrom<TfrmEditKassa>(list);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Касса");
    EXPECT_EQ(e->callerTag(), tagOf(list));
    e->leNum->setText("2");
    e->leName->setText("Касса у входа");
    e->leName->setFocus();
    key(e->leName, Qt::Key_Return);
    const int id = e->elementId();
    ASSERT_GT(id, 0) << "Enter saves";
    EXPECT_EQ(list->grid()->rows()->rowCount(), before + 1);
    EXPECT_EQ(column("tKassa", id, "numkassa"), "2");

    e->leKoment->setText("вторая");
    // The unchanged id and a count still only one above the start show that a second save updates
    // the row instead of inserting another.
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(e->elementId(), id);
    EXPECT_EQ(test::rowCount("tKassa"), before + 1);
    EXPECT_EQ(column("tKassa", id, "koment"), "вторая");

    e->leName->clear();
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
    EXPECT_EQ(column("tKassa", id, "name"), "Касса у входа");

    e->leName->setText("Касса 2");
    key(e->leName, Qt::Key_Escape);
    settle();
    EXPECT_EQ(windows(), 1) << "Esc closes the editor";
    EXPECT_EQ(column("tKassa", id, "name"), "Касса у входа") << "a closed editor writes nothing";
}

TEST_F(SmallEditorsTest, ABankWithATooLongBikOrAccountCannotBeSaved) {
    auto* e = newFrom<TfrmEditBank>(openBook(spr::Bank));
    ASSERT_TRUE(e);
    e->leName->setText("Сбербанк");
    // Only excess length hides the button: 10 characters in the BIK or 21 in the account do, while
    // a short BIK with an empty account does not.
    const struct {
        const char* bik;
        const char* kor;
        bool saveShown;
    } cases[] = {
        {"044525225", "30101810400000000225", true},
        {"0445252250", "30101810400000000225", false},
        {"044525225", "301018104000000002251", false},
        {"044525", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bik) + " " + c.kor);
        e->leBIK->setText(c.bik);
        e->leKorSchet->setText(c.kor);
        // isHidden() reads the button's own state, whereas isVisible() would also depend on its
        // parent windows.
        EXPECT_EQ(!e->saveButton()->isHidden(), c.saveShown);
        // The red text follows the BIK alone: in the third case the account hides the button, yet
        // the BIK keeps its normal colour.
        EXPECT_EQ(e->leBIK->palette().color(QPalette::Text) == Qt::red, strlen(c.bik) > 9);
    }
    e->leBIK->setText("0445252250");
    key(e->leBIK, Qt::Key_Return);
    EXPECT_EQ(test::rowCount("tBank"), 0) << "Enter does not save past the hidden button";

    // The name is still filled, so the message is caused by the empty BIK. The account is empty
    // too since the last case, and the save below succeeds without it.
    e->leBIK->clear();
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
    e->leBIK->setText("044525225");
    e->leAdres->setText("Москва");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(column("tBank", e->elementId(), "bik"), "044525225");
    EXPECT_EQ(column("tBank", e->elementId(), "adres"), "Москва");
}

TEST_F(SmallEditorsTest, MonthsAttachToTheSavedSeasonOnceEach) {
    TfrmSpr* list = openBook(spr::Sezon);
    auto* e = newFrom<TfrmEditSezon>(list);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->leName->text(), "Новый сезон");
    EXPECT_TRUE(e->grid->isEmpty());

    // A season without a name is not saved, and gets no month.
    e->leName->clear();
    e->btnAddProduktClick();
    EXPECT_TRUE(e->panelAdd->isVisible());
    // List rows count from 0, so row 5 is June.
    e->lbMonths->setCurrentRow(5);
    e->btnWORKClick();
    EXPECT_EQ(hook.last(), "Не заполнены обязательные поля!");
    EXPECT_EQ(test::rowCount("tSezonList"), 0);
    EXPECT_TRUE(e->panelAdd->isVisible());

    e->leName->setText("Лето");
    // The refused attempt left the panel open with June still chosen, so this one click stores
    // both the season and its first month.
    e->btnWORKClick();
    const int id = e->elementId();
    ASSERT_GT(id, 0) << "the season is saved before its first month";
    EXPECT_FALSE(e->panelAdd->isVisible());
    EXPECT_EQ(list->grid()->rows()->rowCount(), 1);
    // June is already attached, so it is the month offered again here: one row from before plus
    // July and August makes 3.
    for (int month : {7, 6, 8}) { // July twice
        e->btnAddProduktClick();
        e->lbMonths->setCurrentRow(month - 1);
        e->btnWORKClick();
    }
    EXPECT_EQ(test::rowCount("tSezonList", QString("id_sezon=%1").arg(id)), 3);
    ASSERT_EQ(e->grid->rows()->rowCount(), 3);
    EXPECT_EQ(e->grid->rows()->value(0, "str_mount").toString(), "Июнь");
    EXPECT_EQ(e->grid->rows()->value(2, "str_mount").toString(), "Август");

    // Row 1 is July, between June and August.
    e->grid->selectRow(1);
    e->btnDelProduktClick();
    EXPECT_EQ(test::rowCount("tSezonList", QString("id_sezon=%1 AND num_mount=7").arg(id)), 0);
    EXPECT_EQ(e->grid->rows()->rowCount(), 2);

    // Reopened, the season shows its months.
    e->btnCancelClick();
    settle();
    // Edit opens the current row, so the list has to stand on the season first.
    list->grid()->locateId(id);
    list->btnEditClick();
    auto* again = dynamic_cast<TfrmEditSezon*>(active());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->leName->text(), "Лето");
    EXPECT_EQ(again->grid->rows()->rowCount(), 2);
}

} // namespace
