// Deleting and unposting a stored document on a user's order: every refusal
// with its text, and the deletion as one unit.
#include "core/documents/DeleteDocument.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/services/Locks.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

namespace lv::test {
namespace {

// Days are in March 2024. The default of 10:00 matters: at(10) is ten in the morning, while at(10,
// 0) is midnight of that day, and the ban-date case relies on the gap between them.
QDateTime at(int d, int hour = 10) {
    return QDateTime(QDate(2024, 3, d), QTime(hour, 0));
}

// Adds up the rows one document has in the five register tables, matched by kind and ID together.
// A total of 0 therefore shows that none of the five holds a trace of it, and a positive total
// only shows that at least one does.
int registerRows(int kind, int id) {
    int n = 0;
    for (const char* t : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegDvigBabos", "tRegUslug"})
        n += rowCount(QString::fromLatin1(t), QStringLiteral("kod_vid_doc=%1 AND id_doc=%2").arg(kind).arg(id));
    return n;
}

// Shared ground for the tests: a warehouse, two counterparties, three goods, full rights and an
// early ban date. The state is permissive on purpose, so a test that expects a refusal takes away
// just the condition it is about.
class DeleteDocumentTest : public ::testing::Test {
public: // the refusal table arranges its cases through them
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, supplier = 0, buyer = 0, nails = 0, screws = 0, stool = 0;

    DeleteDocumentTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        nails = b.goods(QStringLiteral("Гвозди"));
        screws = b.goods(QStringLiteral("Шурупы"));
        stool = b.goods(QStringLiteral("Табурет"));
        // The rights live in globals, so they are granted again for each test; cases below switch
        // single flags off in place.
        const TRights all{true, true, true, true, true, true};
        gRightsPost = gRightsReal = gRightsVozwrat = gRightsSakaz = all;
        // Midnight of 1 March lies before the dates the tests give their documents (10 March and
        // later), so the ban date refuses nothing until a case moves it.
        SetParApl(par::DateZapret, at(1, 0));
    }

    // Two lines with fixed figures that other tests depend on: the log test spells out 3 at 10 and
    // 1.5 at 4.2, and the failure test counts two surviving rows. Changing the lines means
    // changing those expectations.
    int receipt(const QDateTime& date = at(10)) {
        return b.receipt(date, sklad, supplier, {{nails, 3, 10}, {screws, 1.5, 4.2}});
    }
    // A failed posting is recorded by EXPECT and the ID is still returned, because the ASSERT
    // macros cannot be used in a function that returns a value.
    int postedReceipt(const QDateTime& date = at(10)) {
        const int id = receipt(date);
        EXPECT_TRUE(PostDocument(kind::Prichod, id, true)) << lastError().toStdString();
        return id;
    }
    // The batch number is kept in the receipt header, so it has to be read before the receipt is
    // deleted. A missing row or a null gives 0, which is why a caller can check for a positive
    // number.
    int batchOf(int receiptId) {
        return db::scalar(QStringLiteral("SELECT NumPart FROM tDocPrichod WHERE ID=%1").arg(receiptId)).toInt();
    }
    // A production order with one item, its material, a substitution and
    // variable values.
    int order(int* item = nullptr) {
        const int id = b.productionOrder(at(10), sklad, sklad);
        const int it = b.orderItem(id, stool, QStringLiteral("Табурет"), 2);
        b.orderMaterial(id, it, nails, 4);
        b.insert(QStringLiteral("tPRMDocSakTZ"),
                 {{"id_doc", id}, {"id_product", it}, {"id_mat_old", nails}, {"id_mat_new", screws}});
        // These two tables are filled with the item's ID and no order ID, so their rows can be
        // traced to an order only through its items. That is why the item ID is handed back to the
        // caller.
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", it}, {"id_perem", 1}, {"znach", 2.0}});
        b.insert(QStringLiteral("tZnPerBBDoc"), {{"id_produkt", it}, {"id_NameBB", 1}, {"id_VarSelect", 1}});
        // The pointer is optional; callers that only need the order pass nothing.
        if (item)
            *item = it;
        return id;
    }
};

// ---------------------------------------------------------------------------
// Refusals: each leaves the document whole and says why.

struct Refusal {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts there, without spaces.
    const char* name;
    int kind; // of the document deleted
    // Runs after the document is stored and before the deletion is tried. It gets the fixture, to
    // add further documents, and the ID of the document to be deleted.
    std::function<void(DeleteDocumentTest&, int id)> arrange;
    // Compared in full with the result's text. It also sets the lock expectation: with kInUse one
    // lock row must remain, the one the case itself placed, and with any other text none.
    QString message;
};

class DeleteRefusalTest : public DeleteDocumentTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DeleteRefusalTest, RefusesAndLeavesTheDocument) {
    const Refusal& r = GetParam();
    int id = 0;
    // Stores a document of the case's kind. A table entry with a kind not listed here stops at
    // FAIL, so a new kind needs its own branch first.
    switch (r.kind) {
    case kind::Prichod:
        id = receipt();
        break;
    case kind::Vozwrat:
        id = b.returnFromBuyer(at(10), sklad, buyer, {{nails, 1, 10}});
        break;
    case kind::ZakPro:
        id = order();
        break;
    default:
        FAIL();
    }
    r.arrange(*this, id);
    // A Yes is queued for each case, so a refusal cannot be mistaken for a declined question.
    hook.answer(MsgResult::Yes);
    const DocOrderResult res = DeleteDocument(r.kind, id);
    EXPECT_FALSE(res.done);
    EXPECT_EQ(res.message, r.message);
    EXPECT_EQ(rowCount(GetDocTableName(r.kind), QStringLiteral("ID=%1").arg(id)), 1);
    // Only the action code for deleting this kind is counted, so other entries in the log would
    // not disturb the check.
    EXPECT_EQ(
        rowCount(QStringLiteral("tListActionUsers"), QStringLiteral("kod_action=%1").arg(action::deleted(r.kind))), 0);
    // The refusal took no lock of its own.
    EXPECT_EQ(rowCount(QStringLiteral("tBlockingSprDoc")), r.message == deltext::kInUse ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, DeleteRefusalTest,
    ::testing::Values(
        Refusal{"OrdinaryUserWhileDeletingIsBanned", kind::Prichod,
                [](DeleteDocumentTest&, int) {
                    gUser.Level = 2;
                    SetParApl(par::BanDeleteDocs, 1);
                },
                deltext::kBanned},
        Refusal{"NoPermissionToDeleteFromTheJournal", kind::Prichod,
                [](DeleteDocumentTest&, int) { gEnDelGurnal = false; }, deltext::kNoJournalRight},
        Refusal{"NoDeleteRightOfReceipts", kind::Prichod,
                [](DeleteDocumentTest&, int) { gRightsPost[right::Delete] = false; }, deltext::kNoKindRight},
        Refusal{"NoDeleteRightOfReturnsFromBuyers", kind::Vozwrat,
                [](DeleteDocumentTest&, int) { gRightsVozwrat[right::Delete] = false; }, deltext::kNoKindRight},
        Refusal{"NoDeleteRightOfProductionOrders", kind::ZakPro,
                [](DeleteDocumentTest&, int) { gRightsSakaz[right::Delete] = false; }, deltext::kNoKindRight},
        Refusal{"DatedOnTheBanDay", kind::Prichod,
                [](DeleteDocumentTest&, int) { SetParApl(par::DateZapret, at(10, 0)); }, deltext::kBanDate},
        Refusal{"OrderItemSold", kind::ZakPro,
                [](DeleteDocumentTest& t, int id) {
                    // The order was built without asking for its item, so the ID is looked up
                    // here. The order has exactly one item, which makes the single value
                    // unambiguous.
                    const int item =
                        db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1").arg(id)).toInt();
                    // The line carries the order item's ID where an ordinary sale carries a goods
                    // ID. The sale is only stored, not posted by the case: being named in a stored
                    // line is enough to hold the order.
                    t.b.sale(at(12), t.sklad, t.buyer, {{item, 1, 100, 0, 1}});
                },
                deltext::kOrderUsed},
        Refusal{"OrderItemInvoiced", kind::ZakPro,
                [](DeleteDocumentTest& t, int id) {
                    const int item =
                        db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1").arg(id)).toInt();
                    // The invoice is put together from a bare header and one line, again without
                    // posting.
                    const int inv = t.b.document(kind::Schet, at(12), {{"id_kontra", t.buyer}});
                    t.b.line(kind::Schet, inv, {{"id_tovar", item}, {"kolvo", 1.0}, {"vid_tov", 1}});
                },
                deltext::kOrderUsed},
        Refusal{"OrderItemReturned", kind::ZakPro,
                [](DeleteDocumentTest& t, int id) {
                    const int item =
                        db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1").arg(id)).toInt();
                    t.b.returnFromBuyer(at(12), t.sklad, t.buyer, {{item, 1, 100, 0, 1}});
                },
                deltext::kOrderUsed},
        Refusal{"OrderItemDisassembled", kind::ZakPro,
                [](DeleteDocumentTest& t, int id) {
                    const int item =
                        db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1").arg(id)).toInt();
                    // A disassembly that names the item blocks the order in the same way as a
                    // sale, an invoice or a return.
                    t.b.disassembly(at(12), {{item, 1}});
                },
                deltext::kOrderUsed},
        Refusal{"OpenInAWindow", kind::Prichod,
                [](DeleteDocumentTest&, int id) { SetBlocking(lock::Document, kind::Prichod, id, true); },
                deltext::kInUse}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------

TEST_F(DeleteDocumentTest, PostedReceiptGoesWithItsLinesBatchAndRegisterRowsAndTheReasonIsLogged) {
    // With this parameter on, the deletion asks for a reason after the Yes, so two answers have to
    // be queued.
    SetParApl(par::AskDeleteReason, 1);
    const int id = postedReceipt();
    const int batch = batchOf(id);
    ASSERT_GT(batch, 0);
    // Without this check the zero expected after the deletion would prove nothing, since a receipt
    // that wrote no register rows would pass too.
    ASSERT_GT(registerRows(kind::Prichod, id), 0);
    // The number and the goods codes are read beforehand: the header will be gone afterwards, and
    // the log text uses the goods' kod column, not their IDs.
    const int number = db::scalar(QStringLiteral("SELECT numdoc FROM tDocPrichod WHERE ID=%1").arg(id)).toInt();
    const int nailsCode = db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(nails)).toInt();
    const int screwsCode = db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(screws)).toInt();

    // Answers are queued in the order of the questions: first the confirmation, then the text of
    // the reason.
    hook.answer(MsgResult::Yes).answerInput(QStringLiteral("Ошибка ввода"));
    const DocOrderResult r = DeleteDocument(kind::Prichod, id);
    ASSERT_TRUE(r.done) << r.message.toStdString();
    EXPECT_EQ(hook.shown().front().text, deltext::kAsk);
    EXPECT_TRUE(hook.defaultsToNo(deltext::kAsk)) << "one Enter never deletes";

    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1").arg(id)), 0);
    EXPECT_EQ(rowCount("tTabPrichod", QStringLiteral("id_doc=%1").arg(id)), 0);
    EXPECT_EQ(rowCount("tPart", QStringLiteral("NumPart=%1").arg(batch)), 0);
    EXPECT_EQ(registerRows(kind::Prichod, id), 0);
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);

    // 401 is the action code a deleted receipt is logged under; the test for kind::Raschod looks
    // for 404.
    db::Query q(QStringLiteral("SELECT kod_INT, ActionStr, kod_STR FROM tListActionUsers WHERE kod_action=401"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), number);
    const QString name = db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=1")).toString();
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Документ %1 №%2 от 10.03.2024 удален").arg(name).arg(number));
    // The detail is built as reason, line count, column heading, then the lines in brackets, each
    // closed by #. The line of 1.5 at 4.2 becomes code-1,5-4,2# with decimal commas, while 3 at 10
    // stays 3-10 with no fraction.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Ошибка ввода -> строк: 2<>код-колво-цена<>(%1-3-10#%2-1,5-4,2#)")
                                         .arg(nailsCode)
                                         .arg(screwsCode));
    // One deletion leaves exactly one log entry.
    EXPECT_FALSE(q.next());
}

TEST_F(DeleteDocumentTest, TheLogDetailKeeps250Characters) {
    std::vector<Line> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back({nails, double(i + 1), 12.25});
    const int id = b.sale(at(10), sklad, buyer, lines);
    SetParApl(par::AskDeleteReason, 1);
    // The reason takes 200 characters and " -> строк: 40<>" another 15, which leaves 35 of the 250
    // for the heading and forty lines. The cut therefore falls in the line details, and the reason
    // and the count survive whole.
    hook.answer(MsgResult::Yes).answerInput(QString(200, QLatin1Char('x')));
    ASSERT_TRUE(DeleteDocument(kind::Raschod, id).done);
    const QString detail =
        db::scalar(QStringLiteral("SELECT kod_STR FROM tListActionUsers WHERE kod_action=404")).toString();
    EXPECT_EQ(detail.size(), 250);
    EXPECT_TRUE(detail.startsWith(QString(200, QLatin1Char('x')) + QStringLiteral(" -> строк: 40<>")));
}

TEST_F(DeleteDocumentTest, ProductionOrderGoesWithItsItemsMaterialsSubstitutionsAndVariables) {
    int item = 0;
    const int id = order(&item);
    const int other = order(); // untouched
    hook.answer(MsgResult::Yes);
    ASSERT_TRUE(DeleteDocument(kind::ZakPro, id).done);
    EXPECT_EQ(rowCount("tPRMDocSakaz", QStringLiteral("ID=%1").arg(id)), 0);
    for (const char* t : {"tPRMDocSakTab", "tPRMDocSakMat", "tPRMDocSakTZ"})
        EXPECT_EQ(rowCount(QString::fromLatin1(t), QStringLiteral("id_doc=%1").arg(id)), 0) << t;
    // Looked up by the item's ID, which had to be kept from before the deletion because the item
    // row is gone by now.
    for (const char* t : {"tZnPerAADoc", "tZnPerBBDoc"})
        EXPECT_EQ(rowCount(QString::fromLatin1(t), QStringLiteral("id_produkt=%1").arg(item)), 0) << t;
    EXPECT_EQ(rowCount("tPRMDocSakTab", QStringLiteral("id_doc=%1").arg(other)), 1);
    // Each of the two orders wrote one row here, so the single row left belongs to the other
    // order.
    EXPECT_EQ(rowCount("tZnPerAADoc"), 1);
}

TEST_F(DeleteDocumentTest, KindsNeverPostedAreDeletedWithoutUnposting) {
    // Even with the posted flag set by some accident, the posting entry (which
    // refuses these kinds) is not asked.
    for (int k : {int(kind::PP), int(kind::Schet), int(kind::SakPost)}) {
        const int id = b.document(k, at(10), {{"fl_proved", 1}});
        // kind::PP gets no line here; the other two kinds get one each, and their line tables are
        // checked after the loop.
        if (k != kind::PP)
            b.line(k, id, {{"id_tovar", nails}, {"kolvo", 2.0}});
        hook.answer(MsgResult::Yes);
        const DocOrderResult r = DeleteDocument(k, id);
        EXPECT_TRUE(r.done) << k << " " << r.message.toStdString();
        EXPECT_EQ(rowCount(GetDocTableName(k), QStringLiteral("ID=%1").arg(id)), 0) << k;
    }
    // No filter is needed: the only lines in these tables are the ones the loop added.
    EXPECT_EQ(rowCount("tTabSchet"), 0);
    EXPECT_EQ(rowCount("tTabSakPost"), 0);
}

TEST_F(DeleteDocumentTest, DisassemblyGoesWithItsLines) {
    int item = 0;
    order(&item);
    const int id = b.disassembly(at(12), {{item, 1}});
    hook.answer(MsgResult::Yes);
    ASSERT_TRUE(DeleteDocument(kind::DisasPRM, id).done);
    // Counting whole tables works because this test stores a single disassembly. The order it
    // refers to is not part of the check.
    EXPECT_EQ(rowCount("tTabDisasPRM"), 0);
    EXPECT_EQ(rowCount("tDocDisasPRM"), 0);
}

TEST_F(DeleteDocumentTest, QuestionsDeclinedChangeNothing) {
    const int id = postedReceipt();
    hook.answer(MsgResult::No);
    // An empty message is what tells a user's own No from a refusal, which carries a text.
    EXPECT_EQ(DeleteDocument(kind::Prichod, id).message, QString());

    SetParApl(par::AskDeleteReason, 1);
    // From here a reason is required as well. An input with no value stands for a cancelled
    // prompt, and the next attempt shows that blanks alone do not count as a reason either.
    hook.answer(MsgResult::Yes).answerInput(std::nullopt);
    EXPECT_FALSE(DeleteDocument(kind::Prichod, id).done);
    hook.answer(MsgResult::Yes).answerInput(QStringLiteral("   "));
    EXPECT_FALSE(DeleteDocument(kind::Prichod, id).done);

    // A later current document: the posting entry asks before unposting, and
    // a "No" keeps the receipt posted.
    const int later = b.sale(at(20), sklad, buyer, {{nails, 1, 20}});
    // The sale has to be posted, not just stored, for the receipt to have a later current document
    // behind it.
    ASSERT_TRUE(PostDocument(kind::Raschod, later, true));
    // Three answers for three questions: confirm the deletion, give the reason, then decline the
    // warning about the broken sequence that comes from the unposting.
    hook.answer(MsgResult::Yes).answerInput(QStringLiteral("повтор")).answer(MsgResult::No);
    const DocOrderResult r = DeleteDocument(kind::Prichod, id);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, QString());
    EXPECT_TRUE(hook.contains(QStringLiteral("Возможно нарушение последовательности")));

    // Checked once after the four declined attempts, so an effect left by any of them would show
    // here: the receipt is still posted, keeps its register rows, and has no lock or log entry.
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=1").arg(id)), 1);
    EXPECT_GT(registerRows(kind::Prichod, id), 0);
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
    EXPECT_EQ(rowCount("tListActionUsers", QStringLiteral("kod_action=401")), 0);
}

TEST_F(DeleteDocumentTest, AFailureInsideTheDeletionRemovesNothing) {
    const int id = postedReceipt();
    const int batch = batchOf(id);
    // The batch table cannot be written: the deletion fails half-way.
    db::exec(QStringLiteral("ALTER TABLE tPart RENAME TO tPartAway"));
    hook.answer(MsgResult::Yes);
    const DocOrderResult r = DeleteDocument(kind::Prichod, id);
    EXPECT_FALSE(r.done);
    // Only the beginning is fixed, since more text may follow it.
    EXPECT_TRUE(r.message.startsWith(deltext::kFailed)) << r.message.toStdString();
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1").arg(id)), 1);
    // Both lines of the receipt must still be there although the deletion had already begun: its
    // steps succeed or fail together.
    EXPECT_EQ(rowCount("tTabPrichod", QStringLiteral("id_doc=%1").arg(id)), 2);
    // The batch is looked for under the table's new name.
    EXPECT_EQ(rowCount("tPartAway", QStringLiteral("NumPart=%1").arg(batch)), 1);
    EXPECT_EQ(rowCount("tListActionUsers", QStringLiteral("kod_action=401")), 0);
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
    // The unposting before it stays: the document is there, not posted.
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=0").arg(id)), 1);
}

TEST_F(DeleteDocumentTest, ABatchAnotherReceiptNamesStays) {
    const int first = receipt();
    const int batch = batchOf(first);
    // The second receipt is given the first one's batch number, so two headers share one batch.
    const int second = b.receipt(at(11), sklad, supplier, {{nails, 1, 10}}, {{"NumPart", batch}});
    hook.answer(MsgResult::Yes);
    ASSERT_TRUE(DeleteDocument(kind::Prichod, first).done);
    // The batch is still named by the second receipt, so deleting the first must leave it. It goes
    // below, with the last receipt that names it.
    EXPECT_EQ(rowCount("tPart", QStringLiteral("NumPart=%1").arg(batch)), 1);
    hook.answer(MsgResult::Yes);
    ASSERT_TRUE(DeleteDocument(kind::Prichod, second).done);
    EXPECT_EQ(rowCount("tPart", QStringLiteral("NumPart=%1").arg(batch)), 0);
}

TEST_F(DeleteDocumentTest, AMissingDocumentIsReported) {
    // No receipt is stored in this test, so the ID cannot exist. The user must not be asked to
    // confirm deleting something that is not there.
    EXPECT_EQ(DeleteDocument(kind::Prichod, 999).message, deltext::kNotFound);
    EXPECT_TRUE(hook.shown().empty());
}

// ---------------------------------------------------------------------------

TEST_F(DeleteDocumentTest, UnpostingNeedsTheJournalPermissionAndTheKindsRight) {
    const int id = postedReceipt();
    // The two conditions are tried one at a time: first the journal permission is off with the
    // kind's right on, then the other way round. Either one missing is enough to refuse.
    gEnUnpostGurnal = false;
    EXPECT_EQ(UnpostStoredDocument(kind::Prichod, id).message, deltext::kNoUnpostRight);
    gEnUnpostGurnal = true;
    gRightsPost[right::Unpost] = false;
    EXPECT_EQ(UnpostStoredDocument(kind::Prichod, id).message, deltext::kNoUnpostRight);
    // The return was not posted by the test, yet the answer is about the missing right, and it
    // depends on the flag for returns, not the one for receipts.
    const int ret = b.returnFromBuyer(at(12), sklad, buyer, {{nails, 1, 10}});
    gRightsVozwrat[right::Unpost] = false;
    EXPECT_EQ(UnpostStoredDocument(kind::Vozwrat, ret).message, deltext::kNoUnpostRight);
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=1").arg(id)), 1);

    gRightsPost[right::Unpost] = true;
    // The journal permission was already given back above, so restoring the kind's right is all
    // this call needed to succeed.
    const DocOrderResult r = UnpostStoredDocument(kind::Prichod, id);
    EXPECT_TRUE(r.done) << r.message.toStdString();
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=0").arg(id)), 1);
    EXPECT_EQ(registerRows(kind::Prichod, id), 0);
}

TEST_F(DeleteDocumentTest, UnpostingADocumentOpenInAWindowIsRefusedLikeItsDeletion) {
    const int id = postedReceipt();
    // The lock is placed under the same kind and ID as the receipt, as an open window would hold
    // it.
    SetBlocking(lock::Document, kind::Prichod, id, true);
    EXPECT_EQ(UnpostStoredDocument(kind::Prichod, id).message, deltext::kInUse);
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=1").arg(id)), 1);
    EXPECT_GT(registerRows(kind::Prichod, id), 0);

    // Once the window lets it go, the unposting runs and leaves no lock behind.
    SetBlocking(lock::Document, kind::Prichod, id, false);
    EXPECT_TRUE(UnpostStoredDocument(kind::Prichod, id).done);
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=0").arg(id)), 1);
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
}

TEST_F(DeleteDocumentTest, UnpostingAKindNeverPostedDoesNothing) {
    // The posted flag is set on purpose, so it is the kind, not the flag, that makes the call do
    // nothing.
    const int id = b.document(kind::Schet, at(10), {{"fl_proved", 1}});
    const DocOrderResult r = UnpostStoredDocument(kind::Schet, id);
    // Neither done nor refused: callers get false with an empty text and no message box, so false
    // alone must not be read as an error to report.
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_TRUE(hook.shown().empty());
}

} // namespace
} // namespace lv::test
