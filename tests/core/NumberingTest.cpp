/*
 * Checks how the next free number or code is derived from the rows already stored, and how batches
 * of goods get theirs. The database tests insert rows straight into the tables and then ask for
 * the number, so the numbering code is judged on data it did not write. Asking reserves nothing:
 * the same question gets the same answer until a row is added. The step from one invoice number to
 * the next is text work and is tested without a database.
 */
#include "core/services/Numbering.h"
#include "core/app/Globals.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/services/Parts.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

using NumberingTest = test::DbTest;

// GetDocTableName picks the table for the kind. Table name and integers go into the statement
// text, while the date is bound as a parameter. Nothing here checks the number, so a test can
// store them in whatever order it needs.
void addDoc(int kind, int numdoc, const QDateTime& dt = QDateTime::currentDateTime()) {
    db::exec(QStringLiteral("INSERT INTO %1 (numdoc, dt_doc, kod_vid_doc) VALUES (%2, :d, %3)")
                 .arg(GetDocTableName(kind))
                 .arg(numdoc)
                 .arg(kind),
             {{":d", dt}});
}

TEST_F(NumberingTest, DocNumberIsLargestPlusOne) {
    for (int kind = 1; kind <= 14; ++kind)
        EXPECT_EQ(GetNewDocNumber(kind), 1) << "kind " << kind;
    // The smaller number goes in last, so a routine that took the latest row instead of the
    // largest would answer 4, not 8.
    addDoc(kind::Raschod, 7);
    addDoc(kind::Raschod, 3);
    EXPECT_EQ(GetNewDocNumber(kind::Raschod), 8);
    EXPECT_EQ(GetNewDocNumber(kind::Prichod), 1);
    // The kinds run from 1 to 14; a kind just outside that range is an error, not a number.
    EXPECT_THROW(GetNewDocNumber(0), db::DbError);
    EXPECT_THROW(GetNewDocNumber(15), db::DbError);
}

TEST_F(NumberingTest, ProductionOrdersRestartEachYearWhenAsked) {
    // One minute before midnight on 31 December, together with the first moment of 1 January
    // below, puts a document on each side of the year's edge.
    const QDateTime lastYear(QDate(QDate::currentDate().year() - 1, 12, 31), QTime(23, 59));
    addDoc(kind::ZakPro, 250, lastYear);
    EXPECT_EQ(GetNewDocNumber(kind::ZakPro), 251); // parameter 43 missing: continuous
    SetParApl(par::ProdOrderNumbering, QStringLiteral("1"));
    // With the yearly restart on, last year's 250 no longer counts and this year is still empty,
    // so the answer is 1. The order numbered 5 then leads to 6.
    EXPECT_EQ(GetNewDocNumber(kind::ZakPro), 1);
    addDoc(kind::ZakPro, 5, db::dayStart(QDate(QDate::currentDate().year(), 1, 1)));
    EXPECT_EQ(GetNewDocNumber(kind::ZakPro), 6);
    SetParApl(par::ProdOrderNumbering, QStringLiteral("0"));
    // Back to continuous numbering, the largest of 250 and 5 counts again. The parameter is read
    // at each call and changes no stored number.
    EXPECT_EQ(GetNewDocNumber(kind::ZakPro), 251);
    // Only production orders restart.
    SetParApl(par::ProdOrderNumbering, QStringLiteral("1"));
    addDoc(kind::Raschod, 40, lastYear);
    EXPECT_EQ(GetNewDocNumber(kind::Raschod), 41);
}

// Only the digits at the end grow, padded with zeros to their old width: "А-0099" gives 0100
// behind the same prefix, and "7/09" leaves the 7 alone. When the width is used up the number gets
// longer, as 999 to 1000, and a text without final digits gets a 1. The 20-digit rows are too
// large for a signed 64-bit integer, so the digits cannot be counted through one.
TEST(NextInvoiceNumber, KeepsPrefixAndWidth) {
    const std::pair<const char*, const char*> cases[] = {
        {"А-0099", "А-0100"},
        {"15", "16"},
        {"7/09", "7/10"},
        {"Б", "Б1"},
        {"АБ", "АБ1"},
        {"0009", "0010"},
        {"999", "1000"},
        {"0", "1"},
        {"СФ-9", "СФ-10"},
        {"", "1"},
        {"12345678901234567890", "12345678901234567891"},
        {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(nextInvoiceNumberAfter(QString::fromUtf8(before)), QString::fromUtf8(after)) << before;
}

TEST_F(NumberingTest, InvoiceNumberFollowsTheLatestSaleOfTheYear) {
    const int year = QDate::currentDate().year();
    // numdoc is the same for each sale, so the answers can come only from NumDocSF and the date.
    // The number is a QVariant so that a null can be stored as well as a text.
    auto addSale = [](const QDate& d, const QVariant& numSF) {
        db::exec("INSERT INTO tDocRaschod (numdoc, dt_doc, kod_vid_doc, NumDocSF) VALUES (1, :d, 4, :n)",
                 {{":d", QDateTime(d, QTime(12, 0))}, {":n", numSF}});
    };
    EXPECT_EQ(GetNextInvoiceNumber(), QStringLiteral("1"));
    addSale(QDate(year - 1, 12, 30), QStringLiteral("А-0777"));
    EXPECT_EQ(GetNextInvoiceNumber(), QStringLiteral("1")); // last year's do not count
    EXPECT_EQ(GetNextInvoiceNumber(year - 1), QStringLiteral("А-0778"));

    addSale(QDate(year, 1, 10), QStringLiteral("А-0099"));
    // Later sales without a usable number are skipped.
    addSale(QDate(year, 1, 11), QStringLiteral("0"));
    addSale(QDate(year, 1, 12), QVariant(QMetaType::fromType<QString>()));
    addSale(QDate(year, 1, 13), QString());
    // The sale of 10 January still decides: "А-0099" leads to "А-0100", though three sales are
    // dated after it. The call without a year means the current one.
    EXPECT_EQ(GetNextInvoiceNumber(), QStringLiteral("А-0100"));
    EXPECT_EQ(GetNextInvoiceNumber(year), QStringLiteral("А-0100"));
    EXPECT_EQ(GetNextInvoiceNumber(year + 1), QStringLiteral("1"));
}

TEST_F(NumberingTest, ReferenceCodes) {
    const std::pair<int, const char*> books[] = {
        {spr::Sklad, "tSklad"}, {spr::OKEI, "tOKEI"}, {spr::Tovar, "tTovar"}, {spr::Kontra, "tKontra"}};
    // Codes 41 and 9 are stored in that order, so 42 shows again that the largest counts and not
    // the last.
    for (const auto& [kind, table] : books) {
        EXPECT_EQ(GetNewKod(kind), 1) << table;
        db::exec(QStringLiteral("INSERT INTO %1 (kod) VALUES (41)").arg(QLatin1String(table)));
        db::exec(QStringLiteral("INSERT INTO %1 (kod) VALUES (9)").arg(QLatin1String(table)));
        EXPECT_EQ(GetNewKod(kind), 42) << table;
    }
    EXPECT_THROW(GetNewKod(spr::Proect), db::DbError);

    // Each book counts its own groups: the group 12 stored for Kontra moves that book to 13 and
    // leaves Tovar at 1. Sklad has no group numbering and throws.
    EXPECT_EQ(GetNewGroupKod(spr::Tovar), 1);
    db::exec("INSERT INTO tGroupKontra (kod) VALUES (12)");
    EXPECT_EQ(GetNewGroupKod(spr::Kontra), 13);
    EXPECT_EQ(GetNewGroupKod(spr::Tovar), 1);
    EXPECT_THROW(GetNewGroupKod(spr::Sklad), db::DbError);
}

TEST_F(NumberingTest, CurrencyRowAndSelectionCodes) {
    EXPECT_EQ(GetNewValutaKod(), 3); // built-in 0..2
    // Removing a built-in currency does not free its code. Even with the table empty the next code
    // is 3, so a new currency cannot take one of 0 to 2.
    db::exec("DELETE FROM tValuta WHERE Kod=2");
    EXPECT_EQ(GetNewValutaKod(), 3);
    db::exec("DELETE FROM tValuta");
    EXPECT_EQ(GetNewValutaKod(), 3);
    db::exec("INSERT INTO tValuta (Kod) VALUES (7)");
    EXPECT_EQ(GetNewValutaKod(), 8);

    EXPECT_EQ(GetNewProdRowNum(0), 1);
    EXPECT_EQ(GetNewProdRowNum(5), 1);
    // Rows are numbered within one product: product 5 holds 3 and 1 and gets 4, and the 10 of
    // product 6 has no effect.
    db::exec("INSERT INTO tPRMProdTab (id_product_bas, numPP) VALUES (5, 3), (5, 1), (6, 10)");
    EXPECT_EQ(GetNewProdRowNum(5), 4);
    EXPECT_EQ(GetNewProdRowNum(-1), 1);

    EXPECT_EQ(GetNewTmpSelectKod(), 1);
    // Rows of one selection share its code, so two rows with code 4 still lead to 5.
    db::exec("INSERT INTO tTmpSELECT (kod, id_element) VALUES (4, 1), (4, 2)");
    EXPECT_EQ(GetNewTmpSelectKod(), 5);
}

using PartsTest = test::DbTest;

TEST_F(PartsTest, NewPartNumbersAndStoresTheBatch) {
    const QDateTime d(QDate(2024, 3, 10), QTime(15, 30));
    EXPECT_EQ(NewPart(11, d), 1);
    EXPECT_EQ(NewPart(12, d), 2);
    // The statement is prepared once and run again after UpdatePart, so both readings look at the
    // same batch.
    db::Query q(QStringLiteral("SELECT DatePart, id_ka FROM tPart WHERE NumPart=1"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toDateTime("DatePart"), d);
    EXPECT_EQ(q.toInt("id_ka"), 11);

    const QDateTime d2(QDate(2024, 4, 1), QTime(0, 0, 5));
    UpdatePart(1, 20, d2);
    // Number 0 stands for no batch. The search for id_ka 99 at the end proves that no row was
    // changed or added by it.
    UpdatePart(0, 99, d2); // nothing
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toDateTime("DatePart"), d2);
    EXPECT_EQ(q.toInt("id_ka"), 20);
    EXPECT_EQ(test::rowCount("tPart", "id_ka=99"), 0);
}

TEST_F(PartsTest, FailedInsertReturnsZeroAndLeavesNoRow) {
    test::refuseWrites("tPartRefuses", "tPart", "INSERT", "refused");
    // NewPart reports the failure by returning 0 and does not throw, so a caller has to test the
    // result; the reason is left in lastError. A transaction depth of 0 shows that the failed
    // insert left none open.
    EXPECT_EQ(NewPart(1, QDateTime::currentDateTime()), 0);
    EXPECT_EQ(test::rowCount("tPart"), 0);
    EXPECT_TRUE(lastError().contains(QStringLiteral("refused")));
    EXPECT_EQ(db::shared().transactionDepth(), 0);
}

TEST_F(PartsTest, BatchOfARolledBackSaveIsGone) {
    {
        // The transaction leaves its scope without a commit and is rolled back. The number 1 is
        // then given out again, so batch numbers follow the stored rows and leave no gap after an
        // abandoned save.
        db::Transaction tr;
        EXPECT_EQ(NewPart(1, QDateTime::currentDateTime()), 1);
    }
    EXPECT_EQ(test::rowCount("tPart"), 0);
    EXPECT_EQ(NewPart(1, QDateTime::currentDateTime()), 1);
}

} // namespace
} // namespace lv
