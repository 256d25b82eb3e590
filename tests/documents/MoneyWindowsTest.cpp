// The cash order and the bank statement line, driven through their controls
// as a cashier and an accountant would: entered, saved, posted into the
// settlements, reopened, printed, and kept apart from a second editor.
#include "core/app/AplConf.h"
#include "core/params/ParApl.h"
#include "documents/CashOrderPrint.h"
#include "documents/UnitDocKasOrd.h"
#include "documents/UnitDocVipBank.h"
#include "platform/DateEdit.h"
#include "platform/SplitButton.h"
#include "refbooks/UnitDblSpr.h"
#include "shell/HeardForm.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>

namespace lv::test {
namespace {

using documents::TfrmDocKasOrd;
using documents::TfrmDocVipBank;
using documents::TfrmMoneyDocWindow;

// Fixture for the cash order and bank line windows. It adds one cash desk to what
// DocumentWindowTest prepares and makes it the default. The helpers open windows, type into them
// and read back what reached the database, so a test can compare the screen with the stored rows.
class MoneyWindowsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        desk = b.cashDesk(QStringLiteral("Касса магазина"));
        // The default desk is set before a window opens, because a new order is expected to show
        // it without anybody choosing it.
        gDefKassa = desk;
    }
    // An id of -1 asks for a new document; the id of a stored one reopens it.
    TfrmDocKasOrd* newOrder() { return openDoc<TfrmDocKasOrd>(form::DocKasOrd, -1); }
    TfrmDocVipBank* newBankLine() { return openDoc<TfrmDocVipBank>(form::DocVipBank, -1); }
    // Types into a field as the user does (the window hears the edit).
    static void type(QLineEdit* e, const QString& text) {
        // QLineEdit::setText does not emit textEdited, the signal Qt keeps for the user's own
        // edits, so both it and editingFinished are emitted by hand. textEdited goes first, as it
        // would at the keyboard, and editingFinished stands for leaving the field.
        e->setFocus();
        e->setText(text);
        emit e->textEdited(text);
        emit e->editingFinished();
    }
    // The settlement rows a money document wrote: {type_mhd, id_ka, summa}.
    static std::vector<std::tuple<int, int, double>> settlements(int kind, int id) {
        // Ordering by ID keeps the rows in a fixed sequence, so the result can be compared with a
        // literal vector. A document that wrote no settlements gives an empty vector.
        db::Query q(QStringLiteral("SELECT type_mhd, id_ka, summa FROM tRegDvigBabos WHERE kod_vid_doc=%1 AND "
                                   "id_doc=%2 ORDER BY ID")
                        .arg(kind)
                        .arg(id));
        q.exec();
        std::vector<std::tuple<int, int, double>> rows;
        while (q.next())
            rows.emplace_back(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble());
        return rows;
    }
    // Table and column names cannot be bound as query values, so they are put into the text;
    // callers pass literals. The value comes back as a string, and a test that needs a number
    // converts it.
    static QString stored(const char* table, const char* column, int id) {
        return db::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3")
                              .arg(QString::fromLatin1(column), QString::fromLatin1(table))
                              .arg(id))
            .toString();
    }
    int desk = 0;
};

// Follows one incoming order from the menu to a second editor. Each stage relies on the one
// before: the id exists only after posting has saved the order, and the reopened windows read what
// that save stored.
TEST_F(MoneyWindowsTest, ACashOrderIsEnteredPostedAndReopened) {
    // "Документ" → "Кассовый ордер" opens a new order.
    main->action("N_KassOrd")->trigger();
    // The cast gives null when some other window is active, and the assertion then ends the test
    // before w is used.
    auto* w = dynamic_cast<TfrmDocKasOrd*>(active());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Кассовый ордер (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Поставщик"));
    EXPECT_EQ(w->refEdit("id_proect")->tag(), project);
    EXPECT_EQ(w->refEdit("id_kassa")->text(), QStringLiteral("Касса магазина"));
    EXPECT_TRUE(w->rbIncoming()->isChecked());
    // isVisibleTo asks whether the field would show if its window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(w->leDocPol()->isVisibleTo(w));
    EXPECT_EQ(w->focusWidget(), w->leSumma()); // the cashier starts at the sum
    EXPECT_FALSE(w->TabDoc()->isVisibleTo(w));

    // A point typed on a comma workstation becomes the comma on leaving.
    type(w->leSumma(), QStringLiteral("1234.5"));
    // Only the separator changes here: 1234.5 becomes 1234,5 with no zero added. The two-digit
    // form 1234,50 appears when the stored order is opened again.
    EXPECT_EQ(w->leSumma()->text(), QStringLiteral("1234,5"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Кассовый ордер *"));
    type(w->leIstPol(), QStringLiteral("Иванов Иван Иванович"));
    type(w->leOsn(), QStringLiteral("Оплата по счету № 15"));
    type(w->lePril(), QStringLiteral("счет № 15"));

    // "Провести": saved first, then posted.
    w->btnProvesty()->click();
    // Posting a new order saves it without a question or a notice, so any message at all is a
    // failure; its text is printed to show which one it was.
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Кассовый ордер"));
    EXPECT_EQ(stored("tDocKasOrder", "summadoc", id).toDouble(), 1234.5);
    EXPECT_EQ(stored("tDocKasOrder", "istpol", id), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(stored("tDocKasOrder", "osnov", id), QStringLiteral("Оплата по счету № 15"));
    EXPECT_EQ(stored("tDocKasOrder", "id_kassa", id).toInt(), desk);
    // One row is expected: the order's desk as the place, the supplier as the counterparty, and
    // +1234.5 because the direction was left at incoming.
    EXPECT_EQ(settlements(kind::KasOrder, id), (std::vector<std::tuple<int, int, double>>{{desk, supplier, 1234.5}}));
    // The first window has to be gone before the order is reopened. While it stayed open, the next
    // window would count as the second editor and come up read-only.
    w->btnCancelClick();
    settle();

    // The journal opens it again; a second window gets it read-only and
    // can still print it.
    auto* again = openDoc<TfrmDocKasOrd>(form::DocKasOrd, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Кассовый ордер"));
    EXPECT_EQ(again->leSumma()->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(again->leIstPol()->text(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_TRUE(again->btnSave()->isEnabled());
    auto* second = openDoc<TfrmDocKasOrd>(form::DocKasOrd, id);
    // Two separate windows must exist for one order. Had the second call returned the first
    // window, the read-only checks below would be looking at the wrong one.
    ASSERT_NE(second, again);
    EXPECT_TRUE(second->record().isReadOnly());
    EXPECT_FALSE(second->btnSave()->isEnabled());
    EXPECT_FALSE(second->btnProvesty()->isEnabled());
    EXPECT_FALSE(second->leSumma()->isEnabled());
    EXPECT_TRUE(second->printButton()->isEnabled());
}

// Types digit by digit through key events instead of setText, because setText replaces the content
// anyway and would hide whether the proposed zero is overwritten.
TEST_F(MoneyWindowsTest, TheSumTypedAtTheStartReplacesTheProposedZero) {
    main->action("N_KassOrd")->trigger();
    auto* w = dynamic_cast<TfrmDocKasOrd*>(active());
    ASSERT_TRUE(w);
    ASSERT_EQ(w->focusWidget(), w->leSumma());
    for (const char* digit : {"1", "0", "0"}) {
        // The key code is counted from Qt::Key_0, so "1" gives Key_0 + 1, which is Key_1. The text
        // argument matters as well: QLineEdit inserts the event's text, not its key code.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QString::fromLatin1(digit));
        QCoreApplication::sendEvent(w->leSumma(), &e);
    }
    // Exactly "100" is expected. If the proposed zero were kept, or each digit replaced the one
    // before, the text would be different.
    EXPECT_EQ(w->leSumma()->text(), QStringLiteral("100"));
}

TEST_F(MoneyWindowsTest, TheDirectionOfACashOrderChangesItsFields) {
    TfrmDocKasOrd* w = newOrder();
    w->rbOutgoing()->click();
    EXPECT_TRUE(w->leDocPol()->isVisibleTo(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Кассовый ордер *"));
    // Finds a field's caption through the label's buddy link. A field without such a label gives
    // an empty string, which matches neither expected caption and so fails the check.
    const auto label = [w](QLineEdit* e) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->buddy() == e)
                return l->text();
        return QString();
    };
    EXPECT_EQ(label(w->leIstPol()), QStringLiteral("Выдать:"));
    // Switching back must undo both changes, the extra field and the caption, so the direction can
    // be changed repeatedly before saving.
    w->rbIncoming()->click();
    EXPECT_FALSE(w->leDocPol()->isVisibleTo(w));
    EXPECT_EQ(label(w->leIstPol()), QStringLiteral("Принято от:"));
}

// The names of the controls Tab goes through, from `start` round to it.
QStringList tabChain(QWidget* window, QWidget* start) {
    QStringList names;
    QWidget* x = start;
    do {
        // Qt's focus chain also holds containers, hidden widgets and widgets that Tab skips. Only
        // named widgets inside the window that Tab can stop on are kept, so a hidden row is absent
        // from the list.
        if (window->isAncestorOf(x) && x->isVisibleTo(window) && (x->focusPolicy() & Qt::TabFocus) &&
            !x->objectName().isEmpty())
            names << x->objectName();
        // The chain is a ring, so the walk ends when it is back at the start. The body runs before
        // the test because x equals start at the outset.
        x = x->nextInFocusChain();
    } while (x && x != start && names.size() < 500);
    return names;
}

// Whether `names` holds `in` in that order (others between them allowed).
bool inOrder(const QStringList& names, const QStringList& in) {
    // Starting at -1 lets a name at index 0 pass the first comparison.
    qsizetype at = -1;
    for (const QString& n : in) {
        const qsizetype i = names.indexOf(n);
        // One comparison covers two failures: a missing name has index -1, and a misplaced one has
        // an index not above the last. With names a, b, c, the request a, c gives 0 then 2 and
        // holds; c, a gives 2 then 0 and fails.
        if (i <= at)
            return false;
        at = i;
    }
    return true;
}

TEST_F(MoneyWindowsTest, TabGoesThroughTheFieldsInTheOrderTheyStand) {
    TfrmDocKasOrd* w = newOrder();
    ASSERT_TRUE(w);
    // Handles the events still queued from opening the window, so the chain is read in its settled
    // state. The same is done after the direction changes.
    QCoreApplication::sendPostedEvents();
    QWidget* start = w->findChild<QWidget*>(QStringLiteral("edtNumDoc"));
    const QStringList incoming = tabChain(w, start);
    EXPECT_TRUE(inOrder(incoming, {"edtNumDoc", "leKA", "leProect", "leKassa", "rbPrihod", "leSumma", "leIstPol",
                                   "leOsn", "lePril", "leKoment", "btnLoadPRN", "btnProvesty", "btnSave", "btnCancel"}))
        << incoming.join(' ').toStdString();
    // A row that appears takes its place among the others, not the last one.
    w->rbOutgoing()->click();
    QCoreApplication::sendPostedEvents();
    const QStringList outgoing = tabChain(w, start);
    // leDocPol must stand between lePril and leKoment. It can be in this list only because the
    // outgoing direction has made it visible.
    EXPECT_TRUE(inOrder(outgoing, {"leSumma", "leIstPol", "leOsn", "lePril", "leDocPol", "leKoment", "btnSave"}))
        << outgoing.join(' ').toStdString();
}

TEST_F(MoneyWindowsTest, ARowThatAppearsGetsRoomWithoutSqueezingTheOthers) {
    TfrmDocKasOrd* w = newOrder();
    ASSERT_TRUE(w);
    QCoreApplication::sendPostedEvents();
    w->rbOutgoing()->click();
    QCoreApplication::sendPostedEvents();
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
        // Hidden fields are left out, as their height says nothing about the layout. So are the
        // line edits inside spin boxes and date fields, whose size is set by the box around them.
        if (e->isVisibleTo(w) && e->parentWidget() && !qobject_cast<QAbstractSpinBox*>(e->parentWidget())) {
            EXPECT_GE(e->height(), e->minimumSizeHint().height()) << e->objectName().toStdString();
        }
    }
}

// Posting writes one settlement row: money in is +, money out is −, through
// the bank (−1) or the order's cash desk; a sum of 0 writes nothing.
struct PostCase {
    const char* name;
    int kind;
    // 0 is money in and 1 is money out. The same number is the index in the bank line's list and
    // the value expected in typeDoc.
    int direction;
    // The text as a user might enter it, with a point, a comma, a space between thousands, or
    // nothing at all.
    const char* typed;
    int rows;
    // The expected signed amount; it is not compared when no row is expected.
    double summa;
};
// GoogleTest finds this function by the argument's namespace, so it must stay beside PostCase.
// Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const PostCase& c, std::ostream* os) {
    *os << c.name;
}

class MoneyPostingTest : public MoneyWindowsTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(MoneyPostingTest, PostingWritesOneSettlementRowOfTheRightSignAndPlace) {
    const PostCase& c = GetParam();
    // The two branches have different pointer types, so one is cast to the common base to give the
    // conditional a single type. The rest of the test works through that base, and the casts below
    // select the control that sets the direction.
    TfrmMoneyDocWindow* w = c.kind == kind::KasOrder ? static_cast<TfrmMoneyDocWindow*>(newOrder()) : newBankLine();
    ASSERT_TRUE(w);
    if (auto* order = dynamic_cast<TfrmDocKasOrd*>(w))
        (c.direction ? order->rbOutgoing() : order->rbIncoming())->click();
    if (auto* bank = dynamic_cast<TfrmDocVipBank*>(w)) {
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is sent by hand. For direction 0 the index does not even change, since a new line
        // already stands at income.
        bank->cbTypeDoc()->setCurrentIndex(c.direction);
        emit bank->cbTypeDoc()->activated(c.direction);
    }
    type(w->leSumma(), QString::fromUtf8(c.typed));
    w->btnProvesty()->click();
    // A zero or empty sum is posted silently too: the document becomes posted, and only the
    // settlement row is left out.
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_EQ(stored(c.kind == kind::KasOrder ? "tDocKasOrder" : "tDocVipBank", "typeDoc", id).toInt(), c.direction);
    const auto rows = settlements(c.kind, id);
    // This has to be an assertion that stops the test, because rows[0] is read below and must not
    // be taken from an empty vector.
    ASSERT_EQ(int(rows.size()), c.rows);
    if (c.rows == 1) {
        EXPECT_EQ(std::get<0>(rows[0]), c.kind == kind::KasOrder ? desk : -1);
        EXPECT_EQ(std::get<1>(rows[0]), supplier);
        EXPECT_DOUBLE_EQ(std::get<2>(rows[0]), c.summa);
    }
}

// The sums cover the ways of writing a number: "200,555" is rounded to kopecks and goes out as
// -200.56, "500.10" is accepted with a point, "1 000" loses its space and becomes -1000, and an
// empty field counts as 0. The last argument turns each name into a test name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyPostingTest,
                         ::testing::Values(PostCase{"IncomingOrder", kind::KasOrder, 0, "200", 1, 200},
                                           PostCase{"OutgoingOrder", kind::KasOrder, 1, "200,555", 1, -200.56},
                                           PostCase{"ZeroOrder", kind::KasOrder, 0, "0", 0, 0},
                                           PostCase{"BankIn", kind::VipBank, 0, "500.10", 1, 500.1},
                                           PostCase{"BankOut", kind::VipBank, 1, "1 000", 1, -1000},
                                           PostCase{"ZeroBankLine", kind::VipBank, 1, "", 0, 0}),
                         [](const ::testing::TestParamInfo<PostCase>& i) { return std::string(i.param.name); });

TEST_F(MoneyWindowsTest, EveryEditOfABankLineCountsAndTheSumIsChecked) {
    TfrmDocVipBank* w = newBankLine();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Выписка банка (новый)"));
    EXPECT_EQ(w->cbTypeDoc()->currentText(), QStringLiteral("ПРИХОД"));
    EXPECT_FALSE(w->findChild<QMenuBar*>()->isVisible()); // no line commands

    // A sum that is no number, or below zero, is refused before anything is written.
    type(w->leSumma(), QStringLiteral("сто"));
    // The wrong text stays in the field, so the user can see and correct what was typed.
    EXPECT_EQ(w->leSumma()->text(), QStringLiteral("сто"));
    w->btnProvesty()->click();
    // Posting saves first, so two messages come in this order: the reason the sum was refused,
    // then the failed save. Nothing is posted after that.
    EXPECT_EQ(hook.texts(),
              (QStringList{QStringLiteral("Значение \"сто\" не является числом!"), doctext::kSaveFailed}));
    type(w->leSumma(), QStringLiteral("-10"));
    EXPECT_FALSE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), MoneyRecord::kNegativeAmount);
    // Neither refused attempt may leave a row behind, not even an empty one with an id.
    EXPECT_EQ(rowCount("tDocVipBank"), 0);
    // Clears the refusals seen so far, so that the check after the edits counts only messages
    // raised from here on.
    hook.clear();

    type(w->leSumma(), QStringLiteral("300"));
    ASSERT_TRUE(w->btnSaveClick());
    const int id = w->record().id();
    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted());

    // Each kind of edit marks the line changed, and "Провести" posts what
    // the window shows.
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"comment", [&] { type(w->leKoment(), QStringLiteral("по выписке 12")); }},
        {"direction",
         [&] {
             // The index alone would look like a change made by the program; activated is what
             // tells the window that the user chose a direction.
             w->cbTypeDoc()->setCurrentIndex(1);
             emit w->cbTypeDoc()->activated(1);
         }},
        {"sum", [&] { type(w->leSumma(), QStringLiteral("350,25")); }},
    };
    // The edits pile up on one posted line and each is posted again. The final state therefore
    // holds all three: the comment, the outgoing direction and the new sum.
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Выписка банка *"));
        w->btnProvesty()->click();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Выписка банка"));
    }
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(stored("tDocVipBank", "koment", id), QStringLiteral("по выписке 12"));
    // The line has been posted four times, once before the loop and three times in it, yet one row
    // remains, so each posting replaces the last. Its amount is 350,25 with the minus of an
    // outgoing line.
    EXPECT_EQ(settlements(kind::VipBank, id), (std::vector<std::tuple<int, int, double>>{{-1, supplier, -350.25}}));

    // Closing with an unsaved edit asks.
    type(w->leSumma(), QStringLiteral("1"));
    // The answer is prepared before the close, because the question is asked while the close is
    // running.
    hook.answer(MsgResult::No);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.last(), doctext::kAskSave);
    // Answering No drops the typed 1, and the amount from the last posting is still stored.
    EXPECT_DOUBLE_EQ(stored("tDocVipBank", "summadoc", id).toDouble(), 350.25);
}

TEST_F(MoneyWindowsTest, InsertInTheCounterpartyFieldOpensTheCounterpartyPicker) {
    // The form constants are cast to int so that both fit in one list and the trace can print
    // them.
    for (int formKind : {int(form::DocKasOrd), int(form::DocVipBank)}) {
        SCOPED_TRACE(formKind);
        auto* w = openDoc(formKind, -1);
        ASSERT_TRUE(w);
        key(w->refEdit("id_kontra")->edit(), Qt::Key_Insert);
        auto* picker = dynamic_cast<refbooks::TfrmDblSpr*>(active());
        ASSERT_TRUE(picker) << "no counterparty picker";
        // The picker is closed before the next pass, so that the active window found then belongs
        // to the other document.
        picker->close();
        settle();
    }
}

TEST_F(MoneyWindowsTest, ALockedOrWithdrawnMoneyDocumentOpensReadOnlyAndTheLockGoesWithTheWindow) {
    const QDateTime day(QDate::currentDate().addDays(-2), QTime(10, 0));
    const int order = b.cashOrder(day, supplier, 50, 0, desk, {{"id_proect", project}});
    auto* w = openDoc<TfrmDocKasOrd>(form::DocKasOrd, order);
    ASSERT_FALSE(w->record().isReadOnly());
    // An editable window holds its lock as a row in tBlockingSprDoc carrying the document's id,
    // and that row is counted here and below.
    EXPECT_EQ(rowCount("tBlockingSprDoc", QStringLiteral("id_sprdoc=%1").arg(order)), 1);

    // A refused save keeps the window open with its lock.
    type(w->leSumma(), QStringLiteral("x"));
    // Yes asks for a save, but "x" is not a number, so the save fails and the close is given up.
    // Losing the lock at this point would let a second editor in while the first is still typing.
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(rowCount("tBlockingSprDoc", QStringLiteral("id_sprdoc=%1").arg(order)), 1);
    // Answered No, the window closes and its lock goes.
    hook.answer(MsgResult::No);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(windows(), 0);
    // Counts the whole table, not just this order, so a lock left under another id would show as
    // well.
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);

    // Without the permission to edit cash orders (or bank lines) they open read-only.
    const int bank = b.bankLine(day, supplier, 70, 1, {{"id_proect", project}});
    // Both rights are withdrawn before the windows open, since the read-only state is expected
    // from the moment of opening.
    gEnKasOrder = false;
    gEnVipBank = false;
    auto* ro = openDoc<TfrmDocKasOrd>(form::DocKasOrd, order);
    auto* rb = openDoc<TfrmDocVipBank>(form::DocVipBank, bank);
    for (documents::TfrmDocWindow* x :
         {static_cast<documents::TfrmDocWindow*>(ro), static_cast<documents::TfrmDocWindow*>(rb)}) {
        // The reason is checked, not just the state: a document locked by another editor is
        // read-only too, and that would hide a right that was never looked at.
        EXPECT_EQ(x->record().readOnlyReason(), ReadOnlyReason::NoRight);
        EXPECT_FALSE(x->btnSave()->isEnabled());
    }
    EXPECT_EQ(rb->cbTypeDoc()->currentText(), QStringLiteral("РАСХОД"));
    // A window opened read-only takes no lock, so looking at a document does not keep others from
    // editing it.
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
}

// ---------------------------------------------------------------------------
// Printing

class CashOrderPrintTest : public MoneyWindowsTest {
protected:
    void SetUp() override {
        MoneyWindowsTest::SetUp();
        // The report template and the firm's details must be in place before an order is printed.
        // The details are made-up values that the tests look for in the printed text.
        installReportProject(QStringLiteral("KassaOrd.html"));
        SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
        SetParApl(par::OrgINN, QStringLiteral("7701234567"));
        SetParApl(par::ChiefAccountant, QStringLiteral("Петрова А.А."));
        SetParApl(par::Cashier, QStringLiteral("Сидорова Е.Е."));
        SetParApl(par::Director, QStringLiteral("Козлов В.В."));
    }
};

TEST_F(CashOrderPrintTest, TheOrderPrintsAsTheFormOfItsDirectionWithTheAmountInWords) {
    // Created before the first click on print, so that the refused attempt can be seen to produce
    // no report.
    ReportHook reports;
    TfrmDocKasOrd* w = newOrder();
    type(w->leSumma(), QStringLiteral("1234,56"));
    type(w->leIstPol(), QStringLiteral("Иванов Иван Иванович"));
    // Not before it is saved.
    w->printButton()->click();
    EXPECT_EQ(hook.last(), doctext::kSaveBeforePrinting);
    EXPECT_EQ(reports.count(), 0);
    ASSERT_TRUE(w->btnSaveClick());
    const QString number = QString::number(w->record().number());

    w->printButton()->click();
    ASSERT_EQ(reports.count(), 1);
    const QString pko = pdfText(reports.last());
    // The amount appears both in figures and in words. For 1234,56 the roubles are spelled out
    // with the ending that goes with four, "рубля", while the 56 kopecks stay in digits.
    for (const QString& part :
         {QStringLiteral("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР"), QStringLiteral("КО-1"), QStringLiteral("0310001"),
          QStringLiteral("КВИТАНЦИЯ"), QStringLiteral("ООО Ромашка, ИНН 7701234567"), QStringLiteral("1234,56"),
          QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"), QStringLiteral("Иванов Иван Иванович"),
          QStringLiteral("Петрова А.А."), QStringLiteral("Сидорова Е.Е."), formatLongDate(QDate::currentDate())})
        EXPECT_TRUE(pko.contains(part)) << part.toStdString() << "\n" << pko.toStdString();
    EXPECT_FALSE(pko.contains(QStringLiteral("РАСХОДНЫЙ")));

    // Outgoing: the other form, with the recipient's document.
    w->rbOutgoing()->click();
    type(w->leDocPol(), QStringLiteral("паспорт 45 00 123456"));
    // Changing the direction and the recipient's document makes the order unsaved again, and
    // printing is refused until it is stored.
    ASSERT_TRUE(w->btnSaveClick());
    w->printButton()->click();
    // The hook goes on counting from the first form, so two reports are expected and the last one
    // is the outgoing form.
    ASSERT_EQ(reports.count(), 2);
    const QString rko = pdfText(reports.last());
    for (const QString& part :
         {QStringLiteral("РАСХОДНЫЙ КАССОВЫЙ ОРДЕР"), QStringLiteral("КО-2"), QStringLiteral("Выдать"),
          QStringLiteral("паспорт 45 00 123456"), QStringLiteral("Козлов В.В."), QStringLiteral("Выдал кассир"),
          QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"), number})
        EXPECT_TRUE(rko.contains(part)) << part.toStdString() << "\n" << rko.toStdString();
}

TEST_F(CashOrderPrintTest, EmptyBasisAndAttachmentGiveEmptyParametersNotBareCaptions) {
    TfrmDocKasOrd* w = newOrder();
    type(w->leSumma(), QStringLiteral("5"));
    type(w->lePril(), QStringLiteral("2 листа"));
    ASSERT_TRUE(w->btnSaveClick());
    // Builds the report from the record and reads its parameters directly, which shows an empty
    // value that would be hard to notice in printed text.
    const ui::ReportProject rep = documents::cashOrderReport(w->money());
    EXPECT_EQ(rep.reportName(), QStringLiteral("PKO"));
    EXPECT_EQ(rep.param(QStringLiteral("Osnov")), QString());
    EXPECT_EQ(rep.param(QStringLiteral("Prilog")), QStringLiteral("Приложение: 2 листа"));
    // This caption, unlike the basis, stays when no name was entered, and it is filled in for an
    // incoming order as well.
    EXPECT_EQ(rep.param(QStringLiteral("Vidat")), QStringLiteral("Выдать: "));
    // The sum goes to the form in several shapes. For 5 they are "5,00" in full, "5" and "00" as
    // separate roubles and kopecks, and the words "Пять рублей 00 копеек".
    EXPECT_EQ(rep.param(QStringLiteral("SummaDoc")), QStringLiteral("5,00"));
    EXPECT_EQ(rep.param(QStringLiteral("SummaRub")), QStringLiteral("5"));
    EXPECT_EQ(rep.param(QStringLiteral("SummaKop")), QStringLiteral("00"));
    EXPECT_EQ(rep.param(QStringLiteral("SummaPropis")), QStringLiteral("Пять рублей 00 копеек"));
}

} // namespace
} // namespace lv::test
