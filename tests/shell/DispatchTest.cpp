/*
 * Checks how the main window opens, finds, reuses, refreshes and closes its child windows. Fake
 * factories are put in the window registry, so a request made through the global routines or the
 * main window's methods ends in a fake that keeps it for the test to read. Each new window gets
 * the next value of gChildCounter as its Tag, and owners, callers and refreshes refer to windows
 * by that number. Registry and rights are global, so the fixture sets them before each test. After
 * a close, deferred deletes are flushed by hand before windows are counted.
 */
#include "shell/Dispatch.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/services/Rights.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

// A document or report window that remembers what it was opened with.
class FakeForm : public QWidget {
public:
    explicit FakeForm(const FormRequest& r) : request(r) {}
    // Held by value, so the test can still read it after the factory call has returned.
    FormRequest request;
};

// A reference list as the dispatcher sees it.
class FakeList : public QWidget, public SprListWindow {
public:
    // The flag decides how a list is refreshed: RefreshDblSpr hands a two-pane list a code to
    // find, and RefreshSprByTag passes such a list over.
    explicit FakeList(const SprRequest& r, bool twoPane = false) : request(r), twoPane(twoPane) {}
    int sprKind() const override { return request.kind; }
    int selectMode() const override { return request.mode; }
    int ownerTag() const override { return request.ownerTag; }
    bool isTwoPane() const override { return twoPane; }
    // Counts calls instead of reading data, so a test can tell one refresh from none or from two.
    void refreshSpr() override { ++refreshed; }
    // foundCode is 0 until this is called, so a test has to look for some other code, such as 125.
    void requeryAndFindKod(int code) override { foundCode = code; }
    SprRequest request;
    bool twoPane;
    int refreshed = 0;
    int foundCode = 0;
};

// Keeps just its kind. Both journal kinds use this one class, so they can be told apart by
// journalKind() but not by type.
class FakeJournal : public QWidget, public JournalWindow {
public:
    explicit FakeJournal(int kind) : kind(kind) {}
    int journalKind() const override { return kind; }
    void refreshGurnal() override { ++refreshed; }
    int kind;
    int refreshed = 0;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A factory left over from another test would make a kind openable that this test expects
        // to be missing.
        clearWindowRegistry();
        main = std::make_unique<THeardForm>();
        gLoginOK = false; // the show handler is not under test here
        main->show();
        // DocSchet is left out on purpose: one test expects it to open nothing, and another
        // registers it later to see its menu item come alive.
        for (int kind : {form::DocPostTMC, form::DocRealTMC, form::DocVozwrat, form::DOCZakPro, form::DocPeremTMC,
                         form::EditSclad, form::EditProd, form::RepOst, form::RepSale})
            registerFormKind(kind, [](const FormRequest& r) { return new FakeForm(r); });
        for (int kind : {spr::Sklad, spr::Proect})
            registerSprKind(kind, [](const SprRequest& r) { return new FakeList(r); });
        // The one kind here that is registered as a two-pane list.
        registerSprKind(spr::Tovar, [](const SprRequest& r) { return new FakeList(r, true); });
        for (int kind : {spr::Gurnal, spr::DopGurnal})
            registerSprKind(kind, [](const SprRequest& r) { return new FakeJournal(r.kind); });
        // A bare widget with neither the list nor the journal interface, so finding it again
        // cannot depend on those.
        registerSprKind(spr::GurMes, [](const SprRequest&) { return new QWidget; });
        // Everything is granted at the start, so a refusal seen in a test comes from a right that
        // test took away.
        gRightsPost = gRightsReal = gRightsVozwrat = gRightsSakaz = gRightsReport =
            TRights{true, true, true, true, true, true};
    }
    void TearDown() override {
        // The main window goes first, while the registry, the message hook and the test folder
        // still exist.
        main.reset();
        clearWindowRegistry();
    }
    int windows() const { return static_cast<int>(main->childForms().size()); }
    // Gives null when no sub-window is active, so a test must know that a window is open before it
    // casts and reads the result.
    QWidget* active() const {
        QMdiSubWindow* s = main->mdiArea()->activeSubWindow();
        return s ? s->widget() : nullptr;
    }

    test::TestProgramFolder folder;
    test::MessageHook hook;
    std::unique_ptr<THeardForm> main;
};

TEST_F(DispatchTest, DocumentsOpenSideBySideEachWithItsOwnTag) {
    QWidget* a = gOpenDoc(form::DocRealTMC, -1, {}, 0, 0);
    // Id 12 asks for a stored document, where -1 above asks for a new one; 5 and 11 arrive in the
    // request as baseId and baseKind.
    QWidget* b = gOpenDoc(form::DocRealTMC, 12, {}, 5, 11);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(windows(), 2);
    // Tags rise by one for each window opened, so the newest window's Tag equals the counter.
    EXPECT_EQ(tagOf(b), tagOf(a) + 1);
    EXPECT_EQ(tagOf(b), gChildCounter);
    EXPECT_EQ(static_cast<FakeForm*>(b)->request.tag, tagOf(b)) << "the factory knows the Tag in advance";
    EXPECT_EQ(active(), b);
    const FormRequest& r = static_cast<FakeForm*>(b)->request;
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(r.baseId, 5);
    EXPECT_EQ(r.baseKind, 11);
    // The result tells whether a window with that Tag was found; when it was, it also becomes the
    // active one.
    EXPECT_TRUE(gShowChildByTag(tagOf(a)));
    EXPECT_EQ(active(), a);
    EXPECT_FALSE(gShowChildByTag(9999));
}

TEST_F(DispatchTest, SingleInstanceWindowIsBroughtForward) {
    QWidget* first = main->OpenDoc(form::RepOst, 0);
    main->OpenDoc(form::RepSale, 0);
    const int counter = gChildCounter;
    // subWindowList() is in creation order by default, so first() is the RepOst window. Minimising
    // it makes the test demand that reuse restores the window as well as activating it.
    main->mdiArea()->subWindowList().first()->showMinimized();
    QWidget* again = main->OpenDoc(form::RepOst, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(gChildCounter, counter) << "no new number";
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(active(), first);
    EXPECT_FALSE(main->mdiArea()->subWindowList().first()->isMinimized());
    // The fakes have no Q_OBJECT, so their meta object is QWidget's own. That is why the search
    // for QLineEdit fails and the one for QWidget succeeds.
    EXPECT_FALSE(main->ShowChildByClass(QLineEdit::staticMetaObject));
    EXPECT_TRUE(main->ShowChildByClass(QWidget::staticMetaObject));
}

TEST_F(DispatchTest, RightsAreTestedForReceiptsSalesReturnsAndProductionOrders) {
    struct Case {
        int kind;
        // Points at the global itself, so a change made in the loop is what OpenDoc then tests.
        TRights* rights;
    } cases[] = {{form::DocPostTMC, &gRightsPost},
                 {form::DocRealTMC, &gRightsReal},
                 {form::DocVozwrat, &gRightsVozwrat},
                 {form::DOCZakPro, &gRightsSakaz}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        hook.clear();
        *c.rights = TRights{false, true, false, false, false, false}; // read only
        // A new document (-1) needs the first flag and a stored one (7) the second. A refusal
        // gives null and exactly one message, which is why the hook is cleared before each half.
        EXPECT_EQ(main->OpenDoc(c.kind, -1), nullptr);
        EXPECT_EQ(hook.texts(), QStringList{"Установлены ограничения!"});
        EXPECT_NE(main->OpenDoc(c.kind, 7), nullptr) << "a stored document with the read right opens";

        hook.clear();
        *c.rights = TRights{true, false, false, false, false, false}; // create only
        EXPECT_EQ(main->OpenDoc(c.kind, 7), nullptr);
        EXPECT_EQ(hook.texts(), QStringList{"Установлены ограничения!"});
        EXPECT_NE(main->OpenDoc(c.kind, -1), nullptr);
    }
    // Other kinds test their rights themselves.
    gRightsPost = TRights{};
    hook.clear();
    EXPECT_NE(main->OpenDoc(form::DocPeremTMC, -1), nullptr);
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(DispatchTest, KindsWithoutAWindowOpenNothing) {
    EXPECT_EQ(main->OpenDoc(form::DocSchet, -1), nullptr);
    EXPECT_EQ(main->OpenDoc(99, 0), nullptr);
    EXPECT_EQ(main->OpenSpr(spr::Bank, mode::Browse, nullptr, 0), nullptr);
    EXPECT_EQ(windows(), 0);
    // A request that opens nothing uses up no Tag. Comparing with 0 also relies on the count
    // starting afresh for each test.
    EXPECT_EQ(gChildCounter, 0);
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(DispatchTest, EditorsGetTheTagOfTheListThatAskedAndTheProductCardItsCaption) {
    QWidget* list = main->OpenSpr(spr::Sklad, mode::Browse, nullptr, 0);
    QWidget* editor = main->OpenDoc(form::EditSclad, -3);
    // The list was in front when the editor was asked for, and its Tag goes into the request as
    // the caller.
    EXPECT_EQ(static_cast<FakeForm*>(editor)->request.callerTag, tagOf(list));
    QWidget* card = main->OpenDoc(form::EditProd, 42, "Стол");
    EXPECT_EQ(static_cast<FakeForm*>(card)->request.text, "Стол");
    // This card is opened while the editor, not a list, is in front, and it gets no caller.
    EXPECT_EQ(static_cast<FakeForm*>(card)->request.callerTag, 0);
}

TEST_F(DispatchTest, PickerOpenForOneWindowIsReshownForAnotherStillBoundToTheFirst) {
    QLineEdit first, second;
    QWidget* doc1 = main->OpenDoc(form::DocPeremTMC, -1);
    QWidget* doc2 = main->OpenDoc(form::DocPeremTMC, -1);

    // A caller first asks whether its own picker is already open, giving its Tag, the kind and the
    // control. False means it goes on to gOpenSpr.
    EXPECT_FALSE(gFindSelSpr(tagOf(doc1), spr::Sklad, &first));
    QWidget* picker = gOpenSpr(spr::Sklad, mode::SelectOne, &first, tagOf(doc1));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(gFindSelSpr(tagOf(doc1), spr::Sklad, &first));

    EXPECT_FALSE(gFindSelSpr(tagOf(doc2), spr::Sklad, &second));
    QWidget* again = gOpenSpr(spr::Sklad, mode::SelectOne, &second, tagOf(doc2));
    EXPECT_EQ(again, picker);
    // Reuse calls no factory, so the request still holds the first document's control and Tag
    // although the second one asked.
    EXPECT_EQ(static_cast<FakeList*>(picker)->request.control, &first);
    EXPECT_EQ(static_cast<FakeList*>(picker)->ownerTag(), tagOf(doc1));

    // Another mode is another window.
    QWidget* browse = gOpenSpr(spr::Sklad, mode::Browse, nullptr, 0);
    // Kind alone is not enough for reuse: the open picker has the same kind but was opened to
    // select.
    EXPECT_NE(browse, picker);
}

TEST_F(DispatchTest, JournalsAndEventLogAreReused) {
    QWidget* general = main->OpenSpr(spr::Gurnal, mode::Browse, nullptr, 0);
    QWidget* extra = main->OpenSpr(spr::DopGurnal, mode::Browse, nullptr, 0);
    // Both journals are the same class, so reuse has to compare their kinds. In all, five requests
    // leave three windows.
    EXPECT_NE(general, extra);
    EXPECT_EQ(main->OpenSpr(spr::Gurnal, mode::Browse, nullptr, 0), general);
    QWidget* log = main->OpenSpr(spr::GurMes, mode::Browse, nullptr, 0);
    EXPECT_EQ(main->OpenSpr(spr::GurMes, mode::Browse, nullptr, 0), log);
    EXPECT_EQ(windows(), 3);
}

TEST_F(DispatchTest, RefreshReachesListsOfTheKindAndEveryJournal) {
    auto* sklad = static_cast<FakeList*>(main->OpenSpr(spr::Sklad, mode::Browse, nullptr, 0));
    auto* proect = static_cast<FakeList*>(main->OpenSpr(spr::Proect, mode::Browse, nullptr, 0));
    auto* goods = static_cast<FakeList*>(main->OpenSpr(spr::Tovar, mode::Browse, nullptr, 0));
    auto* general = static_cast<FakeJournal*>(main->OpenSpr(spr::Gurnal, mode::Browse, nullptr, 0));
    auto* extra = static_cast<FakeJournal*>(main->OpenSpr(spr::DopGurnal, mode::Browse, nullptr, 0));

    gRefreshSprByKind(spr::Sklad);
    EXPECT_EQ(sklad->refreshed, 1);
    EXPECT_EQ(proect->refreshed, 0);
    // Journals are refreshed whatever list kind is named, while of the lists just the matching one
    // is: Proect stays at 0.
    EXPECT_EQ(general->refreshed, 1);
    EXPECT_EQ(extra->refreshed, 1);

    main->RefreshDblSpr(spr::Tovar, 125);
    EXPECT_EQ(goods->foundCode, 125);
    main->RefreshSprByTag(tagOf(proect));
    EXPECT_EQ(proect->refreshed, 1);
    main->RefreshSprByTag(tagOf(goods));
    EXPECT_EQ(goods->refreshed, 0) << "only simple lists refresh by Tag";
}

TEST_F(DispatchTest, MenuItemsFollowTheRegisteredWindows) {
    // An item is enabled when something is registered for what it opens. N_Schet has no factory
    // yet and N_Param no modal window.
    EXPECT_FALSE(main->action("N_Open")->isEnabled());
    EXPECT_TRUE(main->action("N_RepOst")->isEnabled());
    EXPECT_TRUE(main->action("btnRepOst")->isEnabled());
    EXPECT_FALSE(main->action("N_Schet")->isEnabled());
    EXPECT_TRUE(main->action("N_Schet")->isVisible()) << "shown, but disabled";
    EXPECT_FALSE(main->action("N_Param")->isEnabled());
    EXPECT_TRUE(main->action("N_About")->isEnabled());

    // Registered after the main window was built, so the existing actions have to follow later
    // changes in the registry.
    registerFormKind(form::DocSchet, [](const FormRequest& r) { return new FakeForm(r); });
    registerModalWindow(modal::ParAlp, [](QWidget*) {});
    EXPECT_TRUE(main->action("N_Schet")->isEnabled());
    EXPECT_TRUE(main->action("N_Param")->isEnabled());

    main->action("N_Schet")->trigger();
    // Stops the test here if nothing opened, because active() would be null and the next line
    // reads through it.
    ASSERT_EQ(windows(), 1);
    EXPECT_EQ(static_cast<FakeForm*>(active())->request.id, -1) << "menus ask for a new document";
    main->action("N_RepOst")->trigger();
    // Reports are asked for with id 0, not with the -1 that means a new document.
    EXPECT_EQ(static_cast<FakeForm*>(active())->request.id, 0);
    main->action("N_Sklad")->trigger();
    EXPECT_EQ(static_cast<FakeList*>(active())->request.mode, mode::Browse);
}

TEST_F(DispatchTest, WindowsAreFreedWhenClosedAndTheirTagsNeverReused) {
    QPointer<QWidget> a = main->OpenDoc(form::DocPeremTMC, -1);
    const int tagA = tagOf(a);
    a->close(); // a window closing itself, as its own "Закрыть" does
    // No event loop is running, so DeferredDelete has to be asked for by type. The widget closes
    // itself here, which can post further work, so ordinary events are sent next and deletes
    // flushed once more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);

    QWidget* b = main->OpenDoc(form::DocPeremTMC, -1);
    // The other way out: closing starts at the frame and the widget inside goes with it.
    main->mdiArea()->subWindowList().first()->close(); // the frame's close box
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows(), 0);
    QWidget* c = main->OpenDoc(form::DocPeremTMC, -1);
    // Window b took a number too, and closing it must not give that back: with Tags 1 and 2 used,
    // c gets at least 3.
    EXPECT_GT(tagOf(c), tagA + 1);
    Q_UNUSED(b);
}

TEST_F(DispatchTest, RoutinesDoNothingOnceTheMainWindowIsGone) {
    // The global routines take no main window argument, so they have to notice its absence
    // themselves: opening gives null, showing gives false and refreshing just returns.
    main.reset();
    EXPECT_EQ(gOpenDoc(form::RepOst, 0, {}, 0, 0), nullptr);
    EXPECT_FALSE(gShowChildByTag(1));
    gRefreshSprByKind(15);
}

// A control that keeps Esc for itself (an editor cancelling its edit).
class EscTaker : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // An accepted key stops at the control. Esc that a plain QLineEdit ignores climbs to its
    // parents, and that is how the window around it comes to see the key.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape)
            e->accept();
        else
            QLineEdit::keyPressEvent(e);
    }
};

TEST_F(DispatchTest, EscAndCtrlF4CloseTheWorkingWindow) {
    const auto esc = [](QWidget* to) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
        // Flushed after sendEvent has returned, so a control is not deleted while it is still
        // handling the key.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QWidget* first = gOpenDoc(form::DocRealTMC, -1, {}, 0, 0);
    QWidget* second = gOpenDoc(form::DocRealTMC, -1, {}, 0, 0);
    auto* taker = new EscTaker(second);
    auto* edit = new QLineEdit(second);
    esc(taker);
    EXPECT_EQ(windows(), 2) << "Esc a control keeps closes nothing";
    esc(edit);
    EXPECT_EQ(windows(), 1) << "Esc no control takes closes its window";
    // The first window is left, so Esc closed the one that holds the control.
    EXPECT_EQ(main->childForms().first(), first);

    QAction* close = main->action("N_CloseWindow");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->shortcut(), QKeySequence("Ctrl+F4"));
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows(), 0);
    close->trigger(); // nothing left: nothing happens
}

} // namespace

TEST_F(DispatchTest, AnOpenWindowsFrameTakesNoKeyOfTheProgramsCommands) {
    // Two shortcuts on one key are ambiguous and neither runs: Ctrl+W of
    // "Ценники/Этикетки" did nothing while any window was open.
    QWidget* w = gOpenDoc(form::DocRealTMC, -1, {}, 0, 0);
    ASSERT_TRUE(w);
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(sub && sub->systemMenu());
    QList<QKeySequence> commands;
    // The search also finds the sub-window's own menu entries, since the frame is a descendant of
    // the main window. They are skipped, or the menu would clash with itself.
    for (QAction* a : main->findChildren<QAction*>())
        if (!a->shortcut().isEmpty() && !sub->systemMenu()->actions().contains(a))
            commands << a->shortcuts();
    // Proves that the program's commands were really collected; with an empty list the loop below
    // would pass without testing anything.
    ASSERT_TRUE(commands.contains(QKeySequence("Ctrl+W")));
    for (QAction* a : sub->systemMenu()->actions())
        for (const QKeySequence& k : a->shortcuts())
            EXPECT_FALSE(commands.contains(k)) << a->text().toStdString() << " " << k.toString().toStdString();
}

TEST_F(DispatchTest, ClosingAWindowGivesTheKeyboardBackToTheOneWorkedInBefore) {
    // A list, an editor opened from it and saved and closed: the user goes
    // on in that list, not in whichever window was opened first.
    QWidget* receipt = gOpenDoc(form::DocPostTMC, -1, {}, 0, 0);
    QWidget* list = gOpenSpr(spr::Sklad, 0, nullptr, 0);
    QWidget* report = gOpenDoc(form::RepOst, 0, {}, 0, 0);
    ASSERT_TRUE(receipt && list && report);
    // Makes the list the window worked in last, against the order of opening.
    EXPECT_TRUE(gShowChildByTag(tagOf(list)));
    ASSERT_EQ(active(), list);
    QWidget* editor = gOpenDoc(form::EditSclad, -1, {}, 0, 0);
    ASSERT_EQ(active(), editor);
    main->mdiArea()->activeSubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(active(), list);
}
