// The life cycle every element editor shares, through a small warehouse editor.
#include "refbooks/ElementEditor.h"
#include "core/db/Query.h"
#include "core/services/Locks.h"
#include "platform/DataGrid.h"
#include "refbooks/UnitSpr.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QFormLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lv;
using namespace lv::refbooks;
using namespace lv::shell;

namespace {

// A warehouse editor with what the real one leaves out: the changed mark and
// the question on closing.
class TestScladEditor : public TfrmElementEditor {
public:
    // Settings handed to the base constructor. It is static because it runs before the object
    // exists. lockKind and table name the same warehouse element that isLocked() and the row
    // counts below look at.
    static Setup setup() {
        Setup s;
        s.table = QStringLiteral("tSklad");
        s.lockKind = spr::Sklad;
        s.caption = QStringLiteral("Редактирование склада");
        s.markModified = true;
        s.closeQuestion = QStringLiteral("Сохранить изменения?");
        s.closeSaveFailed = kElementSaveFailed;
        return s;
    }
    // The base owns the life cycle and supplies m_btnSave and m_btnCancel; a descendant only lays
    // them out and binds its own inputs to columns with field(). The two rules set here drive the
    // refusals: the code must be a whole number, and an empty name stops the save, which the
    // closing test uses on purpose.
    TestScladEditor() : TfrmElementEditor(setup()) {
        auto* lay = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        kod = new QLineEdit(this);
        kod->setObjectName("leKod");
        name = new QLineEdit(this);
        name->setObjectName("leName");
        form->addRow("Код:", kod);
        form->addRow("Наименование:", name);
        lay->addLayout(form);
        lay->addWidget(m_btnSave);
        lay->addWidget(m_btnCancel);
        field(kod, "kod").wholeNumber();
        field(name, "name").required();
    }
    QLineEdit* kod;
    QLineEdit* name;
    // What canSave() answers. A test sets it to false to play a user without the right to save,
    // while the fields themselves stay valid.
    bool allowed = true;

protected:
    // The code is filled after the base has done its own clearing. 7 satisfies the whole-number
    // rule, so a test of a new element needs to type only the name.
    void clearForNew() override {
        TfrmElementEditor::clearForNew();
        kod->setText("7");
    }
    bool canSave() const override { return allowed; }
};

class ElementEditorTest : public test::MainWindowTest {
protected:
    // From here on both gOpenDoc and the list's New button create a TestScladEditor for
    // form::EditSclad. The caller's tag is handed on as well, since the first test compares it
    // with the tag of the list.
    void SetUp() override {
        MainWindowTest::SetUp();
        registerFormKind(form::EditSclad, [](const FormRequest& r) -> QWidget* {
            auto* e = new TestScladEditor;
            e->setCallerTag(r.callerTag);
            e->LoadElement(r.id);
            return e;
        });
    }
    // An ID of -1 opens a new element. Calling it twice with one ID gives two separate editors,
    // which the lock tests rely on.
    TestScladEditor* open(int id) { return dynamic_cast<TestScladEditor*>(gOpenDoc(form::EditSclad, id, {}, 0, 0)); }
    // Tells that a lock exists, not who holds it, so the tests pair it with isReadOnly() to see
    // whose lock it is.
    static bool isLocked(int id) { return IsBlocked(lock::Reference, spr::Sklad, id); }
};

// Starts from the list's button rather than open(), because only then does the editor have a
// calling list whose tag and refresh can be checked.
TEST_F(ElementEditorTest, ASecondSaveUpdatesTheRowTheFirstInsertedAndTheListFollows) {
    auto* list = dynamic_cast<TfrmSpr*>(gOpenSpr(spr::Sklad, mode::Browse, nullptr, 0));
    list->findChild<QToolButton*>("btnNew")->click();
    auto* e = dynamic_cast<TestScladEditor*>(active());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->callerTag(), tagOf(list));
    // No star yet, although clearForNew() has already put 7 into the code: filling a new form does
    // not count as a change by the user.
    EXPECT_EQ(e->windowTitle(), "Редактирование склада");
    e->name->setText("Основной");
    EXPECT_EQ(e->windowTitle(), "Редактирование склада *");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(e->windowTitle(), "Редактирование склада");
    const int id = e->elementId();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(isLocked(id)) << "the window edits the new row now";
    EXPECT_EQ(list->grid()->rows()->rowCount(), 1) << "the calling list refreshed";

    // The editor must have taken over the ID of the first save. If it still thought itself new,
    // this save would insert again and the count below would be 2.
    e->name->setText("Основной склад");
    ASSERT_TRUE(e->btnSaveClick());
    EXPECT_EQ(e->elementId(), id);
    EXPECT_EQ(test::rowCount("tSklad"), 1);
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tSklad WHERE ID=%1").arg(id)).toString(), "Основной склад");
    // The refresh is asked for explicitly, so this step checks the updated name in the list and
    // not that the second save refreshed it.
    list->RefreshSpr();
    EXPECT_EQ(list->grid()->currentValue("name").toString(), "Основной склад");

    e->btnCancelClick();
    settle();
    EXPECT_FALSE(isLocked(id));
}

// Follows a lock through both roles: found on opening, it makes the editor read-only; taken by the
// editor, it goes when that editor closes.
TEST_F(ElementEditorTest, AnElementOpenElsewhereIsReadOnlyAndItsLockStays) {
    const int id = b.warehouse("Основной");
    ASSERT_TRUE(SetBlocking(lock::Reference, spr::Sklad, id, true)); // another workstation
    TestScladEditor* e = open(id);
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_FALSE(e->saveButton()->isEnabled());
    EXPECT_TRUE(e->name->isReadOnly());
    EXPECT_EQ(e->name->text(), "Основной");
    // Called directly, past the disabled button: the save has to refuse by itself in a read-only
    // window.
    EXPECT_FALSE(e->btnSaveClick());
    main->mdiArea()->closeAllSubWindows();
    settle();
    // A window may release only a lock it took itself. Otherwise closing a read-only view would
    // free an element somebody else is still editing.
    EXPECT_TRUE(isLocked(id));

    // Free again: the next editor takes the lock and gives it back on close.
    SetBlocking(lock::Reference, spr::Sklad, id, false);
    e = open(id);
    EXPECT_FALSE(e->isReadOnly());
    EXPECT_TRUE(isLocked(id));
    // A second editor of the same element is read-only and leaves the first one's lock.
    TestScladEditor* second = open(id);
    EXPECT_TRUE(second->isReadOnly());
    // The read-only window is closed first, while e still edits: this is the order in which a
    // release of the wrong lock would show.
    second->btnCancelClick();
    settle();
    EXPECT_TRUE(isLocked(id));
    e->btnCancelClick();
    settle();
    EXPECT_FALSE(isLocked(id));
}

// One window goes through all the answers in turn, so each step starts from what the previous one
// left. The row must keep its old name to the end, through three refused saves, a Cancel and a No.
TEST_F(ElementEditorTest, ClosingWithChangesAsksAndAFailedSaveKeepsTheWindowAndItsLock) {
    const int id = b.warehouse("Основной");
    TestScladEditor* e = open(id);
    // Does two jobs: it marks the editor as changed, so that closing asks, and it empties a
    // required field, so that the save after Yes fails.
    e->name->clear();
    // Yes, but the save is refused: the window stays, with its lock.
    hook.answer(MsgResult::Yes);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(isLocked(id));
    EXPECT_TRUE(hook.contains("Сохранить изменения?"));
    // The save's own refusal, then the word that the window stays for it.
    ASSERT_GE(hook.shown().size(), 2u);
    // Taken from the end of the list, so messages shown before these two do not matter.
    EXPECT_EQ(hook.shown()[hook.shown().size() - 2].text, "Не заполнены обязательные поля!");
    EXPECT_EQ(hook.last(), "Ошибка при сохранении элемента!");
    // Cancel keeps it too.
    hook.answer(MsgResult::Cancel);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 1);
    // A user without the right to save is refused on closing as well.
    e->name->setText("Новое");
    // The name is filled in again, which leaves canSave() as the only reason for a refusal.
    e->allowed = false;
    hook.answer(MsgResult::Yes);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(hook.contains("Установлены ограничения!"));
    EXPECT_EQ(hook.last(), "Ошибка при сохранении элемента!");
    // A database that refuses the row is shown as such, without a second word.
    e->allowed = true;
    test::refuseWrites("no_sklad", "tSklad", "UPDATE", "запрещено");
    // Without this the closing message of the earlier steps would still be in the hook, and the
    // check below that it does not appear would fail.
    hook.clear();
    hook.answer(MsgResult::Yes);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(hook.last().contains("запрещено"));
    EXPECT_FALSE(hook.contains("Ошибка при сохранении элемента!"));
    test::allowWrites("no_sklad", "tSklad");
    // No: closes without saving and gives the lock back.
    hook.answer(MsgResult::No);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 0);
    EXPECT_FALSE(isLocked(id));
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tSklad WHERE ID=%1").arg(id)).toString(), "Основной");
}

// The successful path of the same question: Yes saves, the window closes and the lock goes, with
// no second prompt to answer.
TEST_F(ElementEditorTest, SaveOnCloseWritesAndCloses) {
    const int id = b.warehouse("Основной");
    TestScladEditor* e = open(id);
    e->name->setText("Главный");
    hook.answer(MsgResult::Yes);
    main->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tSklad WHERE ID=%1").arg(id)).toString(), "Главный");
    EXPECT_FALSE(isLocked(id));
}

TEST_F(ElementEditorTest, AFailedInsertLeavesTheEditorNew) {
    TestScladEditor* e = open(-1);
    e->name->setText("Склад");
    // INSERT is refused here, not UPDATE as in the closing test, because the first save of a new
    // element inserts.
    test::refuseWrites("no_sklad", "tSklad", "INSERT", "запрещено");
    EXPECT_FALSE(e->btnSaveClick());
    // The record has to stay new, or the retry would update a row that does not exist. It also
    // stays modified, so the typed name still counts as unsaved.
    EXPECT_TRUE(e->record().isNew());
    EXPECT_TRUE(e->isModified());
    test::allowWrites("no_sklad", "tSklad");
    EXPECT_TRUE(e->btnSaveClick());
    // Exactly one row: the failed attempt left nothing behind, and the retry inserted.
    EXPECT_EQ(test::rowCount("tSklad"), 1);
}

} // namespace
