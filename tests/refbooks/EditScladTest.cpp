// The warehouse editor, opened from the warehouses book as a user opens it.
#include "core/db/Query.h"
#include "core/services/Locks.h"
#include "platform/DataGrid.h"
#include "platform/RadioGroup.h"
#include "refbooks/UnitEditSclad.h"
#include "refbooks/UnitSpr.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// Goes from the warehouses book into the editor and back: openBook() gives the list, a button or
// key on it opens the editor, and editor() picks that up as the active window. Unlike the
// counterparty editor, this one stays open after a save, so tests go on using the same pointer and
// elementId(). Results are read from tSklad with column(), and isLocked() shows whether the record
// is held.
class EditScladTest : public test::MainWindowTest {
protected:
    TfrmSpr* openBook() { return dynamic_cast<TfrmSpr*>(gOpenSpr(spr::Sklad, mode::Browse, nullptr, 0)); }
    // Null when the active window is not a warehouse editor, hence the ASSERT_TRUE after each
    // call.
    TfrmEditSclad* editor() const { return dynamic_cast<TfrmEditSclad*>(active()); }
    static QString column(int id, const char* name) {
        return db::scalar(QString("SELECT %1 FROM tSklad WHERE ID=%2").arg(name).arg(id)).toString();
    }
    static bool isLocked(int id) { return IsBlocked(lock::Reference, spr::Sklad, id); }
};

TEST_F(EditScladTest, ANewWarehouseGetsTheNextCodeAndTheFirstTaxModeAndStaysOpenOnIt) {
    b.warehouse("Основной");
    b.warehouse("Магазин");
    // Raises the highest code to 41, so the proposal must be 42; counting the two rows would give
    // 3.
    db::exec("UPDATE tSklad SET kod=41 WHERE name='Магазин'");
    TfrmSpr* list = openBook();
    list->findChild<QToolButton*>("btnNew")->click();
    TfrmEditSclad* e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Редактирование склада");
    EXPECT_EQ(e->leKod->text(), "42");
    EXPECT_EQ(e->ModeNalog->currentIndex(), 0);
    EXPECT_FALSE(e->ModeNalog->isEnabled()) << "the tax mode is not changed here";

    e->leName->setText("Склад \"Северный\"");
    e->leZavSclad->setText("Петров");
    e->leKoment->setText("у вокзала");
    e->findChild<QPushButton*>("btnSave")->click();
    const int id = e->elementId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, "kod"), "42");
    EXPECT_EQ(column(id, "name"), "Склад \"Северный\"");
    EXPECT_EQ(column(id, "zavsklad"), "Петров");
    EXPECT_EQ(column(id, "ModeNalog"), "0");
    EXPECT_EQ(column(id, "koment"), "у вокзала");
    EXPECT_EQ(list->grid()->rows()->rowCount(), 3) << "the book it was opened from shows it";
    // A new warehouse has no ID to lock, so the lock appears with the first save and lasts until
    // the editor closes.
    EXPECT_TRUE(isLocked(id));

    // A further save changes the same warehouse.
    e->leName->setText("Северный");
    e->btnSaveClick();
    EXPECT_EQ(test::rowCount("tSklad"), 3);
    EXPECT_EQ(column(id, "name"), "Северный");
    e->btnCancelClick();
    settle();
    EXPECT_EQ(windows(), 1);
    EXPECT_FALSE(isLocked(id));
}

TEST_F(EditScladTest, RequiredFieldsAndAWholeCodeComeBeforeAnyWrite) {
    TfrmSpr* list = openBook();
    list->btnNewClick();
    TfrmEditSclad* e = editor();
    ASSERT_TRUE(e);
    // Blank and spaces-only values count as unfilled, and that is checked before the code is
    // parsed. "1,5" and digits followed by a letter are both refused as not whole.
    struct Case {
        const char* kod;
        const char* name;
        const char* message;
    } cases[] = {
        {"1", "", "Не заполнены обязательные поля!"},          {"", "Основной", "Не заполнены обязательные поля!"},
        {"  ", "Основной", "Не заполнены обязательные поля!"}, {"12а", "Основной", "Код должен быть целым числом!"},
        {"1,5", "Основной", "Код должен быть целым числом!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kod) + "/" + c.name);
        e->leKod->setText(QString::fromUtf8(c.kod));
        e->leName->setText(QString::fromUtf8(c.name));
        // Neighbouring cases expect the same text, so an old message must not pass for a new one.
        hook.clear();
        EXPECT_FALSE(e->btnSaveClick());
        EXPECT_EQ(hook.last(), QString::fromUtf8(c.message));
        EXPECT_EQ(test::rowCount("tSklad"), 0);
        EXPECT_TRUE(e->record().isNew());
    }
}

TEST_F(EditScladTest, AnExistingWarehouseOpensFromTheBookAndKeepsItsTaxMode) {
    const int id = b.warehouse("Основной");
    // Mode 1 differs from the 0 a new warehouse gets, so a mode that failed to load or was reset
    // by the save would show.
    db::exec(QString("UPDATE tSklad SET ModeNalog=1, zavsklad='Иванов', koment='склад' WHERE ID=%1").arg(id));
    TfrmSpr* list = openBook();
    list->grid()->locateId(id);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers at once, so the event can live on the stack. The row is made current
    // first with locateId().
    QApplication::sendEvent(list->grid(), &enter);
    TfrmEditSclad* e = editor();
    ASSERT_TRUE(e) << "Enter on the row opens the editor";
    EXPECT_EQ(e->elementId(), id);
    EXPECT_EQ(e->leName->text(), "Основной");
    EXPECT_EQ(e->leZavSclad->text(), "Иванов");
    EXPECT_EQ(e->leKoment->text(), "склад");
    EXPECT_EQ(e->ModeNalog->currentIndex(), 1);
    EXPECT_TRUE(e->ModeNalog->button(1)->isChecked());
    EXPECT_FALSE(e->ModeNalog->isEnabled());

    e->leKod->setText("15");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(column(id, "kod"), "15");
    EXPECT_EQ(column(id, "ModeNalog"), "1");
    EXPECT_EQ(test::rowCount("tSklad"), 1);
}

TEST_F(EditScladTest, AWarehouseSomeoneElseEditsIsReadOnlyAndTheirLockStays) {
    const int id = b.warehouse("Основной");
    // Takes the lock before the editor opens, in the role of the other user.
    ASSERT_TRUE(SetBlocking(lock::Reference, spr::Sklad, id, true));
    TfrmSpr* list = openBook();
    list->grid()->locateId(id);
    list->btnEditClick();
    TfrmEditSclad* e = editor();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_FALSE(e->saveButton()->isEnabled());
    for (QLineEdit* f : {e->leKod, e->leName, e->leKoment})
        EXPECT_TRUE(f->isReadOnly()) << f->objectName().toStdString();
    EXPECT_FALSE(e->ModeNalog->isEnabled());
    // A read-only QLineEdit still accepts setText(), so the refusal here has to come from
    // btnSaveClick() itself.
    e->leName->setText("Чужой");
    EXPECT_FALSE(e->btnSaveClick());
    EXPECT_EQ(column(id, "name"), "Основной");
    e->btnCancelClick();
    settle();
    // The editor never got the lock, so closing it must not release it.
    EXPECT_TRUE(isLocked(id));
}

} // namespace
