// The document record: new and stored documents, the working copy, the save
// as one unit, posting and the read-only rules, without a window.
#include "core/documents/DocumentRecord.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/services/Locks.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace lv::test {
namespace {

// Drives DocumentRecord through its life of startNew or load, changes to header and lines, save,
// post and close, then reads the database with plain SQL to see what reached it. The fixture seeds
// the books and grants the rights held in globals; tests then withdraw single rights, set
// parameters or make a table refuse inserts. Lines of a working-copy kind wait in its work table,
// such as tTabPrichodTMP, until save carries them into the line table. A stored document opened
// for editing stays locked until close, so a record must be closed before another can edit the
// same document.
QDateTime daysAgo(int n, QTime t = QTime(14, 30)) {
    return QDateTime(QDate::currentDate().addDays(-n), t);
}

// An invalid or null QVariant becomes 0 here, so an expected 0 does not tell a null column from a
// stored zero.
int scalarInt(const QString& sql) {
    return db::scalar(sql).toInt();
}

class DocumentRecordTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so folder exists before the
    // builder and the message hook and outlives both.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, supplier = 0, project = 0, nails = 0, screws = 0, glue = 0;

    // The four rights arrays are globals; setting them afresh for each test keeps a right
    // withdrawn by one test from staying withdrawn in the next.
    DocumentRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        project = b.project(QStringLiteral("Основной"));
        nails = b.goods(QStringLiteral("Гвозди"));
        screws = b.goods(QStringLiteral("Шурупы"));
        glue = b.goods(QStringLiteral("Клей"));
        const TRights all{true, true, true, true, true, true};
        gRightsPost = gRightsReal = gRightsVozwrat = gRightsSakaz = all;
    }
    // The random source is static and would outlive the test. Without this reset a later record
    // could call a lambda whose captured local variables are gone.
    ~DocumentRecordTest() override { DocumentRecord::setRandomSource({}); }

    // Every required reference of the kind filled with a row of its book.
    void fillRequired(DocumentRecord& r) {
        // The references come from the kind's entry, so one helper serves kinds with different
        // headers. A reference to neither a warehouse nor a project gets the supplier's ID.
        for (const RefField& f : r.entry().refs) {
            const int id = f.refKind == spr::Sklad ? sklad : f.refKind == spr::Proect ? project : supplier;
            r.setRef(f.column, id, QStringLiteral("x"));
        }
    }
    // The price is fixed at 10 and summa follows from it, so totals can be worked out by hand:
    // quantities 2, 3 and 4 give 20 + 30 + 40 = 90.
    void addLines(DocumentRecord& r, std::initializer_list<std::pair<int, double>> lines) {
        for (const auto& [goods, kolvo] : lines)
            r.addLine({{"id_tovar", goods}, {"kolvo", kolvo}, {"cena", 10.0}, {"summa", kolvo * 10.0}});
    }
    // A stored receipt saved through a record: {goods, kolvo} lines.
    int storedReceipt(std::initializer_list<std::pair<int, double>> lines, QDateTime date = daysAgo(3)) {
        DocumentRecord r(docSpec(kind::Prichod));
        r.startNew();
        fillRequired(r);
        r.setDate(date);
        addLines(r, lines);
        const SaveOutcome o = r.save();
        // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns
        // a value.
        EXPECT_TRUE(o.ok()) << o.message.toStdString();
        // Closing releases the lock taken by the first save; without it the test's own load of
        // this receipt would come up read-only.
        r.close();
        return r.id();
    }
    // The stored lines of a receipt as {goods, kolvo}, in line order.
    static std::vector<std::pair<int, double>> storedLines(int id) {
        db::Query q(QStringLiteral("SELECT id_tovar, kolvo FROM tTabPrichod WHERE id_doc=%1 ORDER BY ID").arg(id));
        q.exec();
        std::vector<std::pair<int, double>> out;
        while (q.next())
            out.emplace_back(q.value(0).toInt(), q.value(1).toDouble());
        return out;
    }
    // The working row of a goods item.
    static int workRow(const DocumentRecord& r, int goods) {
        // Gives the working row's own ID, which removeLine and updateLine take, and not the ID of
        // the stored line. The goods must occur once in the document, or the row returned is not
        // determined.
        return scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE id_doc=%2 AND id_tovar=%3")
                             .arg(r.entry().workTable)
                             .arg(r.id())
                             .arg(goods));
    }
};

using Lines = std::vector<std::pair<int, double>>;

// ---------------------------------------------------------------------------
// New documents

TEST_F(DocumentRecordTest, NewDocumentTakesTheTimeOfDayOfItsKind) {
    // A day other than today takes the fixed time of its kind: yesterday's receipt is stored at
    // 00:00:05 and yesterday's sale at 23:59, so within one day the receipt sorts first. A
    // negative daysBack is a future date: -2 is the day after tomorrow.
    struct Case {
        int kind;
        int daysBack;
        QTime time; // invalid: the moment of the save
    } cases[] = {
        {kind::Prichod, 1, QTime(0, 0, 5)}, {kind::Raschod, 1, QTime(23, 59)},   {kind::VzrPost, 1, QTime(23, 55)},
        {kind::Spisan, 1, QTime(0, 0, 5)},  {kind::KasOrder, 3, QTime(0, 0, 5)}, {kind::Raschod, -2, QTime(23, 59)},
        {kind::Prichod, 0, QTime()},        {kind::Raschod, 0, QTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " days back " << c.daysBack);
        DocumentRecord r(docSpec(c.kind));
        r.startNew();
        fillRequired(r);
        // None of the fixed times expected is 09:15, so a time of day kept from the caller would
        // show up.
        r.setDate(daysAgo(c.daysBack, QTime(9, 15)));
        // The second of slack lets a stored time cut to whole seconds pass, though it lies just
        // before the moment read here.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_TRUE(r.save().ok());
        const QDateTime stored = db::fromDbDateTime(
            db::scalar(QStringLiteral("SELECT dt_doc FROM %1 WHERE ID=%2").arg(r.entry().headerTable()).arg(r.id())));
        EXPECT_EQ(stored.date(), daysAgo(c.daysBack).date());
        if (c.time.isValid()) {
            EXPECT_EQ(stored.time(), c.time);
        } else {
            EXPECT_GE(stored, before);
            EXPECT_LE(stored, QDateTime::currentDateTime().addSecs(1));
        }
        // The open record must take over the moment the save chose, or its window would go on
        // showing 09:15.
        EXPECT_EQ(r.date(), stored);
        r.close();
    }
}

// The number that startNew gives is a proposal; save takes the number again. The other receipt
// uses up the proposed one in between, so this document ends at proposed + 1, and neither the
// proposal nor the typed 777 is stored.
TEST_F(DocumentRecordTest, NewDocumentTakesItsNumberAgainAndItsIdFromTheInsert) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    const int proposed = r.number();
    // A document not stored yet goes by a negative temporary ID, which its working rows carry
    // until the insert gives the real one.
    EXPECT_LT(r.id(), 0);
    // Another workstation saves a receipt meanwhile, under the same number.
    const int other = b.receipt(daysAgo(2), sklad, supplier, {{nails, 1, 5}});
    // Guards the premise: if the other receipt had taken a different number, the + 1 expected
    // below would prove nothing.
    ASSERT_EQ(scalarInt(QStringLiteral("SELECT numdoc FROM tDocPrichod WHERE ID=%1").arg(other)), proposed);

    fillRequired(r);
    r.setDate(daysAgo(1));
    r.setNumber(777); // a number typed into a new document is replaced too
    // Kept now because the save replaces the record's ID, and the old one is needed to look for
    // rows left behind.
    const int temp = r.id();
    addLines(r, {{nails, 2}, {screws, 3}, {glue, 4}});
    const SaveOutcome o = r.save();
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_TRUE(o.created);
    EXPECT_GT(r.id(), other);
    EXPECT_EQ(r.number(), proposed + 1);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT numdoc FROM tDocPrichod WHERE ID=%1").arg(r.id())), proposed + 1);
    EXPECT_EQ(storedLines(r.id()), (Lines{{nails, 2}, {screws, 3}, {glue, 4}}));
    // Nothing stays under the temporary ID; the working copy now points at
    // the stored lines.
    EXPECT_EQ(rowCount("tTabPrichodTMP", QStringLiteral("id_doc=%1").arg(temp)), 0);
    // Counts 3 when each of the three working rows points at an existing stored line and has
    // Modific back at 0. A row still marked as new would be inserted twice by the next save.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tTabPrichodTMP T, tTabPrichod L WHERE T.id_doc=%1 AND "
                                       "L.ID=T.ID_Str_tab AND T.Modific=0")
                            .arg(r.id())),
              3);
    EXPECT_FALSE(r.isChanged());
    // The two flags are separate: a saved document is current (fl_actual 1) while it is still
    // unposted (fl_proved 0).
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_actual FROM tDocPrichod WHERE ID=%1").arg(r.id())), 1);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_proved FROM tDocPrichod WHERE ID=%1").arg(r.id())), 0);
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocPrichod WHERE ID=%1").arg(r.id())).toDouble(),
                     90.0);
    r.close();
}

// A draw times a million, negated, is the temporary ID: 0.5 gives -500000. The ID is claimed by
// the first working row, not by startNew, so the first two records both draw 0.5. The second one's
// first line finds the number in use and draws 0.25; the third record draws 0.5, finds it in use
// at once and takes 0.125.
TEST_F(DocumentRecordTest, TwoNewDocumentsWithTheSameTemporaryIdStayApart) {
    std::vector<double> draws{0.5, 0.5, 0.25, 0.5, 0.125};
    size_t next = 0;
    // at() throws past the fifth value, so an extra draw ends the test instead of going unnoticed.
    DocumentRecord::setRandomSource([&] { return draws.at(next++); });

    DocumentRecord a(docSpec(kind::Prichod)), b2(docSpec(kind::Prichod));
    a.startNew();
    b2.startNew();
    EXPECT_EQ(a.id(), -500000);
    EXPECT_EQ(b2.id(), -500000); // nothing carried it yet
    addLines(a, {{nails, 1}});
    addLines(b2, {{screws, 2}}); // its first line finds the number taken
    EXPECT_EQ(b2.id(), -250000);
    // The one row is the first record's; the second record's line went in under its new ID.
    EXPECT_EQ(rowCount("tTabPrichodTMP", "id_doc=-500000"), 1);

    // A third window never joins rows left by another one.
    DocumentRecord c(docSpec(kind::Prichod));
    c.startNew();
    EXPECT_EQ(c.id(), -125000);

    fillRequired(a);
    fillRequired(b2);
    ASSERT_TRUE(a.save().ok());
    ASSERT_TRUE(b2.save().ok());
    EXPECT_EQ(storedLines(a.id()), (Lines{{nails, 1}}));
    EXPECT_EQ(storedLines(b2.id()), (Lines{{screws, 2}}));
    a.close();
    b2.close();
}

// ---------------------------------------------------------------------------
// Stored documents

TEST_F(DocumentRecordTest, DeletedChangedAndNewLinesReachTheLineTableOnce) {
    const int id = storedReceipt({{nails, 1}, {screws, 2}, {glue, 3}});
    // A save that deleted the lines and inserted them all again would store the same contents but
    // give this line a new ID.
    const int glueLine =
        scalarInt(QStringLiteral("SELECT ID FROM tTabPrichod WHERE id_doc=%1 AND id_tovar=%2").arg(id).arg(glue));

    DocumentRecord r(docSpec(kind::Prichod));
    ASSERT_TRUE(r.load(id));
    ASSERT_FALSE(r.isReadOnly());
    EXPECT_EQ(r.lineCount(), 3);
    // These calls change the working copy, addressed by the working rows' IDs; the line table
    // keeps its old contents until save.
    r.removeLine(workRow(r, nails));
    r.updateLine(workRow(r, screws), {{"kolvo", 5.0}, {"summa", 50.0}});
    const int fresh = b.goods(QStringLiteral("Дюбели"));
    r.addLine({{"id_tovar", fresh}, {"kolvo", 7.0}, {"cena", 1.0}, {"summa", 7.0}});
    EXPECT_TRUE(r.isChanged());
    ASSERT_TRUE(r.save().ok());
    // In ID order the changed line still comes first, because it is updated in place, and the new
    // one comes last.
    EXPECT_EQ(storedLines(id), (Lines{{screws, 5}, {glue, 3}, {fresh, 7}}));
    // An untouched line keeps its row.
    EXPECT_EQ(rowCount("tTabPrichod", QStringLiteral("ID=%1").arg(glueLine)), 1);

    // Saving again adds, removes and changes nothing.
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(storedLines(id), (Lines{{screws, 5}, {glue, 3}, {fresh, 7}}));
    // A line changed after the save is written over its stored row.
    r.updateLine(workRow(r, fresh), {{"kolvo", 8.0}});
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(storedLines(id), (Lines{{screws, 5}, {glue, 3}, {fresh, 8}}));
    // The last change raised kolvo to 8 but left summa at 7. The total adds up the lines' summa,
    // so it is 50 + 30 + 7 = 87 and does not follow kolvo.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocPrichod WHERE ID=%1").arg(id)).toDouble(),
                     50 + 30 + 7);
    r.close();
}

TEST_F(DocumentRecordTest, ClosingWithoutSavingKeepsTheStoredLines) {
    const int id = storedReceipt({{nails, 1}, {screws, 2}});
    {
        DocumentRecord r(docSpec(kind::Prichod));
        ASSERT_TRUE(r.load(id));
        r.removeAllLines();
        r.addLine({{"id_tovar", glue}, {"kolvo", 9.0}});
        // The two stored lines are remembered as deleted for a later save to carry out; the line
        // just added is not among them. Closing drops these pending deletions with the working
        // copy.
        EXPECT_EQ(r.deletedLines().size(), 2);
        r.close();
    }
    EXPECT_EQ(storedLines(id), (Lines{{nails, 1}, {screws, 2}}));
    DocumentRecord again(docSpec(kind::Prichod));
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.lineCount(), 2); // the working copy is built again from the stored lines
    again.close();
}

// A document without lines may be saved. The empty working copy must delete the two stored lines,
// not be taken as nothing to do.
TEST_F(DocumentRecordTest, AllLinesRemovedLeavesAnEmptyDocument) {
    const int id = storedReceipt({{nails, 1}, {screws, 2}});
    DocumentRecord r(docSpec(kind::Prichod));
    ASSERT_TRUE(r.load(id));
    r.removeAllLines();
    ASSERT_TRUE(r.save().ok());
    EXPECT_TRUE(storedLines(id).empty());
    EXPECT_EQ(r.lineCount(), 0);
    r.close();
}

// The movements describe the old quantity, so a save has to take them back. It does not post again
// by itself: offerRepost leaves that to the caller, and the next save, which finds the document
// unposted, makes no offer.
TEST_F(DocumentRecordTest, SavingAPostedDocumentUnpostsItAndOffersToPostAgain) {
    const int id = storedReceipt({{nails, 10}});
    {
        DocumentRecord r(docSpec(kind::Prichod));
        ASSERT_TRUE(r.load(id));
        ASSERT_TRUE(r.post().ok);
        EXPECT_TRUE(r.isPosted());
        r.updateLine(workRow(r, nails), {{"kolvo", 12.0}, {"summa", 120.0}});
        const SaveOutcome o = r.save();
        ASSERT_TRUE(o.ok());
        EXPECT_TRUE(o.offerRepost);
        EXPECT_FALSE(r.isPosted());
        EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_proved FROM tDocPrichod WHERE ID=%1").arg(id)), 0);
        // Movements are looked up by kind and ID together, because each kind has its own header
        // table and two kinds can share an ID.
        EXPECT_EQ(rowCount("tRegDvigTMC", QStringLiteral("kod_vid_doc=1 AND id_doc=%1").arg(id)), 0);
        EXPECT_FALSE(r.save().offerRepost); // asked once
        ASSERT_TRUE(r.post().ok);
        // The sum is 12 and not 22, because the 10 of the first posting was removed before the
        // second.
        EXPECT_DOUBLE_EQ(
            db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=1 AND id_doc=%1").arg(id))
                .toDouble(),
            12);
        r.close();
    }
}

// There are 10 in stock. A write-off of 4 posts; changed to 40 it still saves, because the
// quantity is held against the stock at posting and not at saving.
TEST_F(DocumentRecordTest, AFailedRepostLeavesTheDocumentUnpostedAndSaysWhy) {
    const int receipt = storedReceipt({{nails, 10}}, daysAgo(5));
    ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true));
    DocumentRecord w(docSpec(kind::Spisan));
    w.startNew();
    fillRequired(w);
    w.setDate(daysAgo(2));
    w.addLine({{"id_tovar", nails}, {"kolvo", 4.0}});
    ASSERT_TRUE(w.save().ok());
    ASSERT_TRUE(w.post().ok);

    w.updateLine(workRow(w, nails), {{"kolvo", 40.0}});
    const SaveOutcome o = w.save();
    ASSERT_TRUE(o.ok());
    ASSERT_TRUE(o.offerRepost);
    const PostOutcome p = w.post();
    // ok and refused both false mean that the posting was tried and failed. A posting turned down
    // beforehand, for a missing right or an unstored document, has refused set.
    EXPECT_FALSE(p.ok);
    EXPECT_FALSE(p.refused);
    EXPECT_TRUE(p.message.contains(QStringLiteral("На складе нет"))) << p.message.toStdString();
    EXPECT_FALSE(w.isPosted());
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_proved FROM tDocSpisan WHERE ID=%1").arg(w.id())), 0);
    w.close();
}

// The checks have to come before the unposting. If save took the movements back first, a refusal
// would leave a posted document without them.
TEST_F(DocumentRecordTest, ARefusedSaveChangesNothingNotEvenThePosting) {
    const int id = storedReceipt({{nails, 10}});
    ASSERT_TRUE(PostDocument(kind::Prichod, id, true));
    const auto postedRows = [&] {
        return rowCount("tRegDvigTMC", QStringLiteral("kod_vid_doc=1 AND id_doc=%1").arg(id));
    };
    ASSERT_EQ(postedRows(), 1);

    DocumentRecord r(docSpec(kind::Prichod));
    ASSERT_TRUE(r.load(id));
    // An ID of 0 counts as an unfilled reference, so the required-field check stops the save.
    r.setRef(QStringLiteral("id_kontra"), 0, QString());
    SaveOutcome o = r.save();
    EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
    EXPECT_EQ(o.message, doctext::kRequired);
    EXPECT_TRUE(r.isPosted());
    EXPECT_EQ(postedRows(), 1);

    // Without the right to unpost, a posted receipt is not saved at all.
    r.setRef(QStringLiteral("id_kontra"), supplier, QStringLiteral("Поставщик"));
    // Withdrawn while the record is open, so the save itself must look at the right; what was
    // known at loading is not enough.
    gRightsPost[right::Unpost] = false;
    o = r.save();
    EXPECT_EQ(o.message, doctext::kNoUnpostRight);
    EXPECT_EQ(postedRows(), 1);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT id_kontra FROM tDocPrichod WHERE ID=%1").arg(id)), supplier);
    r.close();
}

// Inserts into the line table are made to fail, so the save breaks off partway. Header, batch,
// lines and log entry belong to one unit and must all be gone afterwards.
TEST_F(DocumentRecordTest, AFailingSaveLeavesNothingHalfWritten) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    addLines(r, {{nails, 1}, {screws, 2}});
    const int temp = r.id();
    test::refuseWrites("tBroken", "tTabPrichod", "INSERT", QStringLiteral("диск переполнен"));
    const SaveOutcome o = r.save();
    EXPECT_EQ(o.status, SaveOutcome::Status::Failed);
    EXPECT_TRUE(o.message.contains(QStringLiteral("диск переполнен")));
    // The record has to go back as well: still new, under the same temporary ID that its two
    // working rows carry. With a new ID kept it would point at a header that does not exist.
    EXPECT_EQ(r.id(), temp);
    EXPECT_TRUE(r.isNew());
    EXPECT_EQ(rowCount("tDocPrichod"), 0);
    EXPECT_EQ(rowCount("tPart"), 0); // the batch went with it
    EXPECT_EQ(rowCount("tTabPrichodTMP", QStringLiteral("id_doc=%1").arg(temp)), 2);
    EXPECT_EQ(rowCount("tListActionUsers", "kod_action=301"), 0);

    // The same record is saved again with no repair in between, which works because the failed
    // attempt left its working rows in place.
    test::allowWrites("tBroken", "tTabPrichod");
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(storedLines(r.id()), (Lines{{nails, 1}, {screws, 2}}));
    r.close();
}

// Walks through two refusals: first the document is not stored, then the right to post is missing.
// Each has its own message, and neither leaves a movement.
TEST_F(DocumentRecordTest, PostingNeedsAStoredDocumentAndTheRight) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    PostOutcome p = r.post();
    EXPECT_TRUE(p.refused);
    EXPECT_EQ(p.message, doctext::kSaveBeforePosting);
    fillRequired(r);
    addLines(r, {{nails, 1}});
    ASSERT_TRUE(r.save().ok());
    gRightsPost[right::Post] = false;
    p = r.post();
    EXPECT_TRUE(p.refused);
    EXPECT_EQ(p.message, doctext::kNoPostRight);
    EXPECT_EQ(rowCount("tRegDvigTMC"), 0);
    r.close();
}

// Expects five log lines: the first save as created, the second as saved, the close, then the
// opening and closing by another record. startNew adds none, since there is no stored document
// yet.
TEST_F(DocumentRecordTest, OpeningSavingAndClosingAreLogged) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    r.setDate(daysAgo(1));
    ASSERT_TRUE(r.save().ok());
    ASSERT_TRUE(r.save().ok());
    r.close();
    DocumentRecord again(docSpec(kind::Prichod));
    // The ID and the number stay readable after close, so the closed record still serves here and
    // in the prefix below.
    ASSERT_TRUE(again.load(r.id()));
    again.close();
    const QString prefix = QStringLiteral("Документ Поступление ТМЦ №%1 от %2")
                               .arg(r.number())
                               .arg(daysAgo(1).date().toString(QStringLiteral("dd.MM.yyyy")));
    // For a receipt, 101 is the opening, 201 the closing and 301 a save, and kod_INT carries the
    // document's number. The list is compared whole, so an extra line above code 100 fails too.
    db::Query q(QStringLiteral("SELECT kod_action, kod_INT, ActionStr FROM tListActionUsers WHERE kod_action>100 "
                               "ORDER BY ID"));
    q.exec();
    QStringList seen;
    while (q.next()) {
        EXPECT_EQ(q.value(1).toInt(), r.number());
        seen << QString::number(q.value(0).toInt()) + QLatin1Char(' ') + q.value(2).toString();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("301 ") + prefix + QStringLiteral(" СОЗДАН"),
                                 QStringLiteral("301 ") + prefix + QStringLiteral(" сохранен"),
                                 QStringLiteral("201 ") + prefix + QStringLiteral(" закрыт"),
                                 QStringLiteral("101 ") + prefix + QStringLiteral(" открыт"),
                                 QStringLiteral("201 ") + prefix + QStringLiteral(" закрыт")}));
}

// ---------------------------------------------------------------------------
// Read-only rules and the lock

TEST(DocumentEditRules, ReadOnlyTable) {
    // The ban and the last movement are compared by day, not by moment. 10 March 15:00 is blocked
    // although the ban reads midnight, and 11 March 00:00:05 is free; 20 March 08:00 is allowed
    // although the movement was at 11:00.
    const QDateTime ban(QDate(2024, 3, 10), QTime(0, 0));
    const QDateTime move(QDate(2024, 3, 20), QTime(11, 0));
    // In these cases the movement rule blocks levels 2 and 3 with p19 set. On the same 15 March,
    // level 2 without p19 and level 1 with it both pass.
    struct Case {
        const char* what;
        QDateTime date;
        int level;
        bool p19;
        bool editRight;
        ReadOnlyReason expected;
    } cases[] = {
        {"after the ban", QDateTime(QDate(2024, 3, 11), QTime(0, 0, 5)), 0, false, true, ReadOnlyReason::None},
        {"on the ban day", QDateTime(QDate(2024, 3, 10), QTime(15, 0)), 0, false, true, ReadOnlyReason::BanDate},
        {"the day before", QDateTime(QDate(2024, 3, 9), QTime(23, 59)), 0, false, true, ReadOnlyReason::BanDate},
        {"level 2, p19, before the move", QDateTime(QDate(2024, 3, 15), QTime(12, 0)), 2, true, true,
         ReadOnlyReason::MovementRule},
        {"level 3, p19, before the move", QDateTime(QDate(2024, 3, 15), QTime(12, 0)), 3, true, true,
         ReadOnlyReason::MovementRule},
        {"level 2, p19, the move's day", QDateTime(QDate(2024, 3, 20), QTime(8, 0)), 2, true, true,
         ReadOnlyReason::None},
        {"level 2, no p19", QDateTime(QDate(2024, 3, 15), QTime(12, 0)), 2, false, true, ReadOnlyReason::None},
        {"level 1, p19", QDateTime(QDate(2024, 3, 15), QTime(12, 0)), 1, true, true, ReadOnlyReason::None},
        {"no edit right", QDateTime(QDate(2024, 3, 25), QTime(12, 0)), 0, false, false, ReadOnlyReason::NoRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third value is the edit right; the others stay granted, so NoRight has no other
        // source.
        gRightsPost = TRights{true, true, c.editRight, true, true, true};
        // Apart from the rights, the facts are passed in as values, so the rule can be tried
        // without a fixture or a stored document.
        EditFacts f{c.date, ban, move, c.level, c.p19, false};
        EXPECT_EQ(editBlock(docSpec(kind::Prichod), f), c.expected);
    }
    // Kinds without the movement rule, with an edit permission instead of rights.
    EditFacts f{QDateTime(QDate(2024, 3, 15), QTime(12, 0)), ban, move, 2, true, false};
    // The same facts, level 2 with p19 on 15 March, block a receipt in the table above; a transfer
    // passes.
    EXPECT_EQ(editBlock(docSpec(kind::Perem), f), ReadOnlyReason::None);
    gEnPerem = false;
    EXPECT_EQ(editBlock(docSpec(kind::Perem), f), ReadOnlyReason::NoRight);
    // The rights are globals and this test has no fixture to set them up again, so what it
    // withdraws would otherwise reach later tests in the same process.
    resetRights();
}

// The first record to load takes the lock and owns the working copy. The second must read the
// stored lines: building its own copy under the same document ID would wipe out the first one's
// unsaved work.
TEST_F(DocumentRecordTest, ADocumentOpenForEditingOpensReadOnlyElsewhere) {
    const int id = storedReceipt({{nails, 1}});
    DocumentRecord first(docSpec(kind::Prichod));
    ASSERT_TRUE(first.load(id));
    EXPECT_FALSE(first.isReadOnly());
    first.removeAllLines(); // unsaved work in the first window

    DocumentRecord second(docSpec(kind::Prichod));
    // A locked document still loads with true; the lock shows in readOnlyReason.
    ASSERT_TRUE(second.load(id));
    EXPECT_EQ(second.readOnlyReason(), ReadOnlyReason::LockedElsewhere);
    EXPECT_EQ(second.linesTable(), QStringLiteral("tTabPrichod"));
    // One line here against none in the first record: the second sees the line table, while the
    // removal exists in the working copy alone.
    EXPECT_EQ(second.lineCount(), 1);
    // The second window left the first one's working copy alone.
    EXPECT_EQ(first.lineCount(), 0);
    EXPECT_EQ(second.save().status, SaveOutcome::Status::Refused);
    second.close();

    first.close();
    DocumentRecord third(docSpec(kind::Prichod));
    ASSERT_TRUE(third.load(id));
    EXPECT_FALSE(third.isReadOnly());
    third.close();
}

// Before its first save a document has no lasting ID to lock, so save takes the lock once the
// insert has given one. Otherwise a second window could edit the document while its author still
// has it open.
TEST_F(DocumentRecordTest, ADocumentSavedForTheFirstTimeIsLockedForItsWindow) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    ASSERT_TRUE(r.save().ok());
    EXPECT_TRUE(IsBlocked(lock::Document, kind::Prichod, r.id()));
    DocumentRecord other(docSpec(kind::Prichod));
    ASSERT_TRUE(other.load(r.id()));
    EXPECT_EQ(other.readOnlyReason(), ReadOnlyReason::LockedElsewhere);
    other.close();
    EXPECT_TRUE(IsBlocked(lock::Document, kind::Prichod, r.id())); // only its owner releases it
    r.close();
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Prichod, r.id()));
}

// The ban lies ten days back and the last movement five. The receipt of twenty days ago falls
// under the ban; the one of seven days ago lies between the two, where the movement rule alone can
// block it.
TEST_F(DocumentRecordTest, StoredDocumentsBeforeTheBanOrTheLastMovementOpenReadOnly) {
    const int old = storedReceipt({{nails, 1}}, daysAgo(20));
    const int recent = storedReceipt({{nails, 1}}, daysAgo(5));
    ASSERT_TRUE(PostDocument(kind::Prichod, recent, true));
    SetParApl(par::DateZapret, db::dayStart(daysAgo(10).date()));
    DocumentRecord r(docSpec(kind::Prichod));
    ASSERT_TRUE(r.load(old));
    EXPECT_EQ(r.readOnlyReason(), ReadOnlyReason::BanDate);
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Prichod, old)); // a read-only window takes no lock
    r.close();

    // The movement rule needs this parameter as well as the user's level: at level 2 the receipt
    // opens read-only, and at level 1 the same receipt can be edited.
    SetParApl(par::BanDeleteDocs, 1);
    gUser.Level = 2;
    const int between = b.receipt(daysAgo(7), sklad, supplier, {{nails, 1, 1}});
    DocumentRecord m(docSpec(kind::Prichod));
    ASSERT_TRUE(m.load(between));
    EXPECT_EQ(m.readOnlyReason(), ReadOnlyReason::MovementRule);
    m.close();
    gUser.Level = 1;
    DocumentRecord ok(docSpec(kind::Prichod));
    ASSERT_TRUE(ok.load(between));
    EXPECT_FALSE(ok.isReadOnly());
    // A document on or before the ban day is not saved, whoever tries.
    ok.setDate(daysAgo(10, QTime(18, 0)));
    // The ban is checked again at the save, on the date the document now has. It was opened with
    // an allowed date and then moved to the ban day, where 18:00 still counts as banned.
    EXPECT_EQ(ok.save().message, doctext::kBanDate);
    ok.close();
}

// load gives false, and the record stays in a state that refuses a save. Neither the failed
// opening nor the close is logged, as there is no document to name.
TEST_F(DocumentRecordTest, AMissingDocumentOpensEmptyAndReadOnly) {
    DocumentRecord r(docSpec(kind::Prichod));
    EXPECT_FALSE(r.load(4242));
    EXPECT_EQ(r.readOnlyReason(), ReadOnlyReason::Missing);
    EXPECT_EQ(r.save().status, SaveOutcome::Status::Refused);
    r.close();
    EXPECT_EQ(rowCount("tListActionUsers", "kod_action>100"), 0);
}

// addLine throws at once for infinity and for 1e15 and leaves no working row behind. A NaN put
// into a header field is caught later, by save, which reports a refusal and does not throw.
TEST_F(DocumentRecordTest, NonsenseNumbersAreRefusedBeforeAnyWrite) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    EXPECT_THROW(r.addLine({{"id_tovar", nails}, {"kolvo", std::numeric_limits<double>::infinity()}}), db::DbError);
    EXPECT_THROW(r.addLine({{"id_tovar", nails}, {"kolvo", 1e15}}), db::DbError);
    EXPECT_EQ(r.lineCount(), 0);
    r.setValue(QStringLiteral("SumOplata"), std::nan(""));
    EXPECT_EQ(r.save().status, SaveOutcome::Status::Refused);
    EXPECT_EQ(rowCount("tDocPrichod"), 0);
    r.close();
}

// ---------------------------------------------------------------------------
// Lines straight in the line table, documents without lines

TEST_F(DocumentRecordTest, DirectLinesNeedAStoredDocument) {
    // This kind has no working copy: its lines are written under the document's real ID, so
    // addLine throws until the header has been stored.
    DocumentRecord r(docSpec(kind::SakPost));
    r.startNew();
    fillRequired(r);
    EXPECT_THROW(r.addLine({{"id_tovar", nails}, {"kolvo", 1.0}}), db::DbError);
    ASSERT_TRUE(r.save().ok());
    // The key is the ID of the row in the line table itself. The changes that follow are in the
    // table at once, with no save between them and the checks.
    const int key = r.addLine({{"id_tovar", nails}, {"id_okei", 0}, {"kolvo", 1.0}});
    r.updateLine(key, {{"kolvo", 4.0}});
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tTabSakPost WHERE ID=%1").arg(key)).toDouble(), 4.0);
    EXPECT_EQ(r.lineCount(), 1);
    r.removeLine(key);
    EXPECT_EQ(r.lineCount(), 0);
    EXPECT_FALSE(r.post().ok); // a purchase order is never posted
    r.close();
}

// A kind without lines refuses addLine and takes its amount from the header, so the 150 set here
// is the 150 that reaches the money register.
TEST_F(DocumentRecordTest, AHeaderOnlyDocumentSavesAndPosts) {
    DocumentRecord r(docSpec(kind::KasOrder));
    r.startNew();
    fillRequired(r);
    r.setValue(QStringLiteral("summadoc"), 150.0);
    r.setValue(QStringLiteral("typeDoc"), 0);
    r.setValue(QStringLiteral("id_kassa"), 1);
    EXPECT_THROW(r.addLine({{"id_tovar", nails}}), db::DbError);
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(r.lineCount(), 0);
    // The streamed message is evaluated when the assertion has failed, so a passing test posts the
    // document once.
    ASSERT_TRUE(r.post().ok) << r.post().message.toStdString();
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(summa) FROM tRegDvigBabos WHERE kod_vid_doc=7 AND id_doc=%1").arg(r.id()))
            .toDouble(),
        150.0);
    r.close();
}

// A record given a connection of its own (a worker's, another database's)
// reads, saves and posts there, never on the program's shared one.
TEST_F(DocumentRecordTest, ARecordPostsOnTheConnectionItWasGiven) {
    // Locals are destroyed in reverse order: the record goes before its connection, and the
    // connection before the temporary folder with the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    copyDeliveredDatabase(path);
    auto other = db::openSeparate(path);
    Builder elsewhere(*other);
    const int payer = elsewhere.counterparty(QStringLiteral("Плательщик"));
    const int itsProject = elsewhere.project(QStringLiteral("Свой"));
    // A document of the shared database under the same ID, which a posting
    // on the wrong connection would post instead.
    const int sharedBank = b.bankLine(daysAgo(1), supplier, 70);

    DocumentRecord r(docSpec(kind::VipBank), *other);
    r.startNew();
    // The references are set by hand because fillRequired would put in IDs from the shared
    // database.
    r.setRef(QStringLiteral("id_kontra"), payer, QStringLiteral("Плательщик"));
    r.setRef(QStringLiteral("id_proect"), itsProject, QStringLiteral("Свой"));
    r.setValue(QStringLiteral("summadoc"), 150.0);
    r.setValue(QStringLiteral("typeDoc"), 0);
    const SaveOutcome saved = r.save();
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    // Without equal IDs a posting sent to the wrong connection would miss the shared document, and
    // the last check would prove nothing.
    ASSERT_EQ(r.id(), sharedBank) << "both databases give the first bank line the same ID";
    const PostOutcome posted = r.post();
    EXPECT_TRUE(posted.ok) << posted.message.toStdString();
    // Without a connection argument rowCount looks at the shared database, so the next line shows
    // that no movement landed there.
    EXPECT_EQ(rowCount(QStringLiteral("tRegDvigBabos"), QStringLiteral("kod_vid_doc=6 AND summa=150"), *other), 1);
    EXPECT_EQ(rowCount(QStringLiteral("tRegDvigBabos")), 0);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_proved FROM tDocVipBank WHERE ID=%1").arg(sharedBank)), 0);
    r.close();
}

// ---------------------------------------------------------------------------
// Rights at the save, whoever saves

// Writes that a refused save must have left alone: headers, stored lines and
// the event log's lines of the kind's saves.
struct Written {
    // These are counts, not contents: an inserted or deleted row shows, while a row overwritten in
    // place does not.
    int headers, lines, logged;
    bool operator==(const Written&) const = default;
};
// A kind without lines has an empty line table name, which cannot be queried, so its lines count
// as 0.
Written written(const DocSpec& kindEntry) {
    return {rowCount(kindEntry.headerTable()), kindEntry.hasLines() ? rowCount(kindEntry.lineTable()) : 0,
            rowCount("tListActionUsers", QStringLiteral("kod_action=%1").arg(kindEntry.logSaveCode()))};
}

// A new document of a kind with rights needs the right to create one, on
// every way the record stores a new document: the window's save, lines given
// at once (the import of documents), the save before posting at once, a
// copy. Without it the save names the right and writes nothing; with it the
// same save stores the document.
TEST_F(DocumentRecordTest, ANewDocumentNeedsTheRightToCreateOneWhoeverSavesIt) {
    const int seller = addUser(QStringLiteral("Продавец"), QStringLiteral("1"), level::User);
    gUser = TUser{seller, QStringLiteral("Продавец"), level::User, QStringLiteral("Продавец")};
    // Stored while the fixture's full rights still hold; the copy case needs a source document
    // after the right has gone.
    const int stored = storedReceipt({{nails, 1}});
    const db::ColumnValues line{{"id_tovar", nails}, {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 20.0}};
    using Save = std::function<QString(DocumentRecord&)>; // "" when saved, else the refusal
    // A line is added for working-copy kinds alone. Where lines go straight to their table,
    // addLine on an unstored document throws, and the refusal under test would never be reached.
    const Save windowSave = [&](DocumentRecord& r) {
        if (r.entry().lines == LineStore::WorkingCopy)
            r.addLine(line);
        const SaveOutcome o = r.save();
        EXPECT_NE(o.status, SaveOutcome::Status::Failed) << o.message.toStdString();
        return o.message;
    };
    const Save linesAtOnce = [&](DocumentRecord& r) { return r.saveWithLines({line}).message; };
    // The save's outcome comes back through the argument. The result of the posting is left aside,
    // as the case is about the right to create.
    const Save saveAndPost = [&](DocumentRecord& r) {
        r.addLine(line);
        SaveOutcome saved;
        r.saveAndPostNow(saved);
        return saved.message;
    };
    // saveCopyOf gives the new ID and reports a refusal by throwing, unlike the other three ways.
    // The catch turns that into the same string, so one loop can check them all.
    const Save copy = [&](DocumentRecord& r) {
        try {
            EXPECT_GT(r.saveCopyOf(stored), 0);
            return QString();
        } catch (const db::DbError& e) {
            return e.text();
        }
    };
    // rights points at the global array of the case's kind, so the loop withdraws and grants the
    // right where the save looks for it.
    const struct {
        const char* path;
        int kind;
        TRights* rights;
        Save save;
    } cases[] = {
        {"receipt window", kind::Prichod, &gRightsPost, windowSave},
        {"sale window", kind::Raschod, &gRightsReal, windowSave},
        {"return window", kind::Vozwrat, &gRightsVozwrat, windowSave},
        {"production order window", kind::ZakPro, &gRightsSakaz, windowSave},
        {"receipt import", kind::Prichod, &gRightsPost, linesAtOnce},
        {"sale import", kind::Raschod, &gRightsReal, linesAtOnce},
        {"sale saved and posted at once", kind::Raschod, &gRightsReal, saveAndPost},
        {"receipt copy", kind::Prichod, &gRightsPost, copy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DocSpec& kindEntry = docSpec(c.kind);
        *c.rights = TRights{false, true, true, true, true, true};
        // Counted before the record is created, so a row written by startNew or by adding lines
        // would show too.
        const Written before = written(kindEntry);
        {
            DocumentRecord r(kindEntry);
            r.startNew();
            fillRequired(r);
            const QString refusal = c.save(r);
            EXPECT_EQ(refusal, doctext::noRight(kindEntry, right::Create));
            EXPECT_TRUE(refusal.startsWith(restrictedText() + QStringLiteral("\rНет права «Создание»")))
                << refusal.toStdString();
            // Still new means that the refusal came before a stored ID was given, so the record
            // does not pass for a saved one.
            EXPECT_TRUE(r.isNew());
            EXPECT_EQ(written(kindEntry), before);
            r.close();
        }
        (*c.rights)[right::Create] = true;
        DocumentRecord r(kindEntry);
        r.startNew();
        fillRequired(r);
        EXPECT_EQ(c.save(r), QString());
        // Exactly one header more on every path: a copy, or a save that also posts, must not store
        // a second document.
        EXPECT_EQ(written(kindEntry).headers, before.headers + 1);
        r.close();
    }
}

// A stored document needs the right to edit it, or the kind's edit
// permission, at the save itself and not only when it was opened: the save
// names what is missing and changes nothing. The till's sale checks no
// rights at all: a cashier sells whatever the back office's sale rights say.
TEST_F(DocumentRecordTest, AStoredDocumentNeedsTheRightToEditItAtTheSave) {
    const auto stored = [&](int kind) {
        DocumentRecord r(docSpec(kind));
        r.startNew();
        fillRequired(r);
        // For a kind that is not priced the line carries goods and quantity alone, without the
        // cena and summa that addLines sets.
        if (r.entry().priced)
            addLines(r, {{nails, 1}});
        else
            r.addLine({{"id_tovar", nails}, {"kolvo", 1.0}});
        const SaveOutcome o = r.save();
        EXPECT_TRUE(o.ok()) << o.message.toStdString();
        r.close();
        return r.id();
    };
    const int receipt = stored(kind::Prichod);
    const int transfer = stored(kind::Perem);
    // allow switches the global behind the kind: one element of the rights array for a receipt, a
    // single flag for a transfer. The refusal texts differ accordingly.
    const struct {
        const char* what;
        int kind;
        int id;
        std::function<void(bool)> allow;
        QString refusal;
    } cases[] = {
        {"receipt, edit right", kind::Prichod, receipt, [](bool on) { gRightsPost[right::Edit] = on; },
         doctext::noRight(docSpec(kind::Prichod), right::Edit)},
        {"transfer, edit permission", kind::Perem, transfer, [](bool on) { gEnPerem = on; }, restrictedText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DocSpec& kindEntry = docSpec(c.kind);
        const QString comment =
            QStringLiteral("SELECT koment FROM %1 WHERE ID=%2").arg(kindEntry.headerTable()).arg(c.id);
        const QVariant storedComment = db::scalar(comment);
        // The first pass has the right missing at load, so the record opens read-only. In the
        // second it is there at load and withdrawn afterwards, so just the check inside save can
        // stop it. Both must give the same refusal.
        for (const bool atOpening : {true, false}) {
            c.allow(!atOpening);
            DocumentRecord r(kindEntry);
            ASSERT_TRUE(r.load(c.id));
            EXPECT_EQ(r.isReadOnly(), atOpening);
            c.allow(false); // withdrawn while the document is open
            r.setValue(QStringLiteral("koment"), QStringLiteral("правка"));
            const Written before = written(kindEntry);
            const SaveOutcome o = r.save();
            EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
            EXPECT_EQ(o.message, c.refusal);
            EXPECT_EQ(written(kindEntry), before);
            // An edit adds no rows, so the counts above cannot show it; the stored text has to be
            // compared as well.
            EXPECT_EQ(db::scalar(comment), storedComment);
            r.close();
        }
        // With the right back, the same change is stored, which shows that nothing else was
        // holding it up.
        c.allow(true);
        DocumentRecord r(kindEntry);
        ASSERT_TRUE(r.load(c.id));
        r.setValue(QStringLiteral("koment"), QStringLiteral("правка"));
        EXPECT_TRUE(r.save().ok());
        EXPECT_EQ(db::scalar(comment).toString(), QStringLiteral("правка"));
        r.close();
    }

    // An empty TRights grants nothing. The till sale is then saved twice, once as a new document
    // and once after loading, since for other kinds those two saves ask for different rights,
    // Create and Edit.
    gRightsReal = TRights{};
    TillSaleRecord till;
    till.startNew();
    fillRequired(till);
    ASSERT_EQ(till.addGoods(nails, 1), QString());
    EXPECT_TRUE(till.save().ok());
    ASSERT_TRUE(till.load(till.id()));
    ASSERT_EQ(till.addGoods(nails, 2), QString());
    EXPECT_TRUE(till.save().ok());
}

} // namespace
} // namespace lv::test
