// A posting is all or nothing: whatever fails, no row of it stays, the reason
// is in the last-error text and the connection is left outside a transaction.
#include "tests/fixtures/PostingFixture.h"

#include "core/content/DatabaseBuilder.h"
#include "core/db/Transaction.h"
#include "core/util/Format.h"

#include <cmath>
#include <functional>
#include <limits>

namespace lv::test {
namespace {

// The tests search for this text inside lastError(), so finding it proves the database's own
// reason reaches the caller, under whatever heading the posting puts before it.
const QString kInjected = QStringLiteral("сбой записи");

// Every test starts from two posted documents. Opening stock is 10 units of goods; the order for 2
// stools at 1 unit each takes 2 and leaves 8, so a sale of 2 fails because of the injected refusal
// and not because of a shortage.
class FailureTest : public PostingTest {
protected:
    // item is the id of the order's item line, which is what a sale line or a material line refers
    // to, not the id of productBase.
    int item = 0, reserve = 0;

    FailureTest() {
        // The stock has to exist before the order is posted, because posting the order takes its
        // materials from it.
        openingStock(1, w1, goods, 10, 10);
        const int order = b.productionOrder(day(2), w1, w1);
        item = b.orderItem(order, productBase, QStringLiteral("Табурет"), 2);
        b.orderMaterial(order, item, goods, 1);
        mustPost(kind::ZakPro, order);
        reserve = b.reserve(day(3), w1, buyer, {{goods, 1, 15}});
        mustPost(kind::Reserv, reserve);
    }

    // A sale that writes every register a sale can write, made from the reserve.
    int fullSale() {
        // Each line feeds different registers: goods the stock and sales ones, the service
        // tRegUslug, the item (the trailing 1 marks a product) the tPRM ones. SumOplata adds a
        // payment row beside the debt, and the base document fields point at the fixture's
        // reserve, so a posted sale would also consume it.
        return b.sale(day(5), w1, buyer, {{goods, 2, 15}, {service, 1, 10}, {item, 1, 90, 0, 1}},
                      {{"SumOplata", 50.0}, {"id_DocOsn", reserve}, {"typeDocOsn", 5}});
    }

    // The refusal's name is built from the table name, so heal() can find it again from the table
    // alone, and one table holds one injected refusal at a time. The default event suits posting,
    // which inserts rows; a test of unposting passes DELETE.
    void inject(const QString& table, const char* event = "INSERT") {
        test::refuseWrites(QStringLiteral("lv_fail_") + table, table, QLatin1String(event), kInjected, {}, c());
    }
    void heal(const QString& table) { test::allowWrites(QStringLiteral("lv_fail_") + table, table, c()); }

    // Meant for a call made outside any transaction, since it demands depth 0. The reserve is
    // checked for every kind, so a test using this helper must not let a sale based on the reserve
    // post beforehand.
    void expectUntouched(int kind, int id) {
        EXPECT_TRUE(written(kind, id).empty());
        EXPECT_FALSE(isPosted(kind, id));
        EXPECT_EQ(c().transactionDepth(), 0);
        EXPECT_TRUE(isPosted(kind::Reserv, reserve)) << "the base reserve is released only by a posted sale";
    }
};

// One sale is tried against each failing table in turn and posted at the end with nothing refused,
// which shows that the failed attempts left nothing behind that would block or double a later
// posting.
TEST_F(FailureTest, AnyFailingWriteLeavesNoRowOfTheSale) {
    struct Case {
        const char* table;
        const char* textStart;
    };
    // The tables cover goods, services, products, money and finally tListActionUsers, the event
    // log: a log line that cannot be written takes the whole posting back too.
    const Case cases[] = {
        {"tRegDvigTMC", ""},
        {"tRegDvigToROL", ""},
        {"tRegRealTov", ""},
        {"tRegUslug", ""},
        {"tPRMRegDvigProd", "Ошибка при движении по регистрам!\rКОД ОШИБКИ: 003\r"},
        {"tPRMRegRealProd", "Ошибка при движении по регистрам!\rКОД ОШИБКИ: 003\r"},
        {"tRegDvigBabos", "Обшибка при зачислении долга по документу реализации\r"},
        {"tListActionUsers", ""},
    };
    const int sale = fullSale();
    for (const Case& fc : cases) {
        SCOPED_TRACE(fc.table);
        inject(QLatin1String(fc.table));
        EXPECT_FALSE(post(kind::Raschod, sale));
        EXPECT_TRUE(lastError().startsWith(QString::fromUtf8(fc.textStart))) << lastError().toStdString();
        EXPECT_TRUE(lastError().contains(kInjected)) << lastError().toStdString();
        expectUntouched(kind::Raschod, sale);
        // Without this the refusal on an earlier table would still stand in the next round and
        // could fail the posting before the table under test is reached.
        heal(QLatin1String(fc.table));
    }
    mustPost(kind::Raschod, sale);
    // The size counts registers, not rows. Of the nine in registerColumns() the sale fills all but
    // tRegReservTov, for which values() returns nothing unless the kind is a reserve.
    EXPECT_EQ(written(kind::Raschod, sale).size(), 8u);
}

// A failed reposting does not go back to the earlier posted state: the rows of the first posting
// are gone as well and the document ends unposted. A failed unposting, tested below, keeps
// everything instead.
TEST_F(FailureTest, AFailedRepostingLeavesTheDocumentUnposted) {
    // This sale names no base document, so its first, successful posting leaves the reserve posted
    // and the reserve check in expectUntouched still holds.
    const int sale = b.sale(day(5), w1, buyer, {{goods, 2, 15}});
    mustPost(kind::Raschod, sale);
    inject(QStringLiteral("tRegRealTov"));
    EXPECT_FALSE(post(kind::Raschod, sale));
    expectUntouched(kind::Raschod, sale);
}

// The refusal stays in force for the whole test, so each document fails at its settlement row. The
// kinds differ in the heading of the message, which is why each start is compared separately.
TEST_F(FailureTest, AFailedSettlementFailsEveryKind) {
    inject(QStringLiteral("tRegDvigBabos"));
    const int receipt = b.receipt(day(5), w1, supplier, {{goods, 2, 10}});
    EXPECT_FALSE(post(kind::Prichod, receipt));
    EXPECT_TRUE(lastError().startsWith(QStringLiteral("Обшибка при зачислении долга по документу поступления\r")));
    expectUntouched(kind::Prichod, receipt);

    // The fixture leaves 8 units in stock, so returning 1 passes the stock check and gets as far
    // as the debt row.
    const int back = b.returnToSupplier(day(5), w1, supplier, {{goods, 1, 10}});
    EXPECT_FALSE(post(kind::VzrPost, back));
    EXPECT_TRUE(
        lastError().startsWith(QStringLiteral("Обшибка при зачислении долга по документу Возврат ТМЦ поставщику\r")));
    expectUntouched(kind::VzrPost, back);

    const int bank = b.bankLine(day(5), buyer, 100);
    EXPECT_FALSE(post(kind::VipBank, bank));
    EXPECT_TRUE(lastError().startsWith(QStringLiteral("Обшибка при зачислении оплаты\r")));
    expectUntouched(kind::VipBank, bank);

    const int cash = b.cashOrder(day(5), buyer, 100);
    EXPECT_FALSE(post(kind::KasOrder, cash));
    EXPECT_TRUE(lastError().startsWith(QStringLiteral("Обшибка при проведении!\r")));
    expectUntouched(kind::KasOrder, cash);
}

TEST_F(FailureTest, AFailedPaymentTakesTheDebtWithIt) {
    // The payment row fails once the debt row went in.
    test::refuseWrites("lv_fail_pay", "tRegDvigBabos", "INSERT", kInjected, "NEW.type_mhd<>0", c());
    // A service line is enough to create a debt of 10 and needs no earlier sale, whereas returned
    // goods must be matched to one. SumOplata brings in the payment row, whose type_mhd is not 0,
    // so the refusal lets the debt in and stops the payment.
    const int ret = b.returnFromBuyer(day(5), w1, buyer, {{service, 1, 10}}, {{"SumOplata", 10.0}});
    EXPECT_FALSE(post(kind::Vozwrat, ret));
    EXPECT_TRUE(lastError().startsWith(QStringLiteral("Обшибка при зачислении оплаты\r")));
    expectUntouched(kind::Vozwrat, ret);
}

TEST_F(FailureTest, AMissingHeaderFailsAndWritesNothing) {
    // The fixture's own postings may already have logged lines, so the count is compared with its
    // value before the calls, not with zero.
    const int logRows = scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers"));
    EXPECT_FALSE(post(kind::Raschod, 999));
    EXPECT_EQ(lastError(), QStringLiteral("Документ не найден!\rID документа: 999"));
    // Clearing the text makes the next check prove that unposting sets the message itself and does
    // not merely leave the one from posting.
    setLastError(QString());
    EXPECT_FALSE(unpost(kind::Raschod, 999));
    EXPECT_EQ(lastError(), QStringLiteral("Документ не найден!\rID документа: 999"));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers")), logRows);
    EXPECT_EQ(c().transactionDepth(), 0);
}

// The delete is refused on the money register while the sale also has rows in the goods registers.
// Those must all be back afterwards and the posted flag still set, whichever register is cleared
// first.
TEST_F(FailureTest, AFailingUnpostingChangesNothing) {
    const int sale = b.sale(day(5), w1, buyer, {{goods, 2, 15}});
    mustPost(kind::Raschod, sale);
    const auto before = written(kind::Raschod, sale);
    inject(QStringLiteral("tRegDvigBabos"), "DELETE");
    EXPECT_FALSE(unpost(kind::Raschod, sale));
    EXPECT_TRUE(lastError().contains(kInjected));
    EXPECT_EQ(written(kind::Raschod, sale), before);
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(c().transactionDepth(), 0);
}

TEST_F(FailureTest, InsideACallersTransactionOnlyThePostingIsUndone) {
    // The document is created before the outer transaction opens. 20 units are asked for where the
    // fixture leaves 8, so this posting fails on a shortage without any injected refusal.
    const int sale = b.sale(day(5), w1, buyer, {{goods, 20, 15}}); // more than in stock
    db::Transaction outer(c());
    const int fine = b.writeOff(day(5), w1, {{goods, 1}});
    mustPost(kind::Spisan, fine);
    EXPECT_FALSE(post(kind::Raschod, sale));
    // Depth 1 means the caller's transaction is still open after the inner failure. If the failed
    // posting rolled back everything, the write-off posted just before would be lost and the
    // commit below would have nothing to keep.
    EXPECT_EQ(c().transactionDepth(), 1);
    outer.commit();
    EXPECT_TRUE(isPosted(kind::Spisan, fine));
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Spisan, fine),
              (std::vector<double>{-1}));
    EXPECT_TRUE(written(kind::Raschod, sale).empty());
}

// A number no column may hold (not finite, beyond what the column keeps, or
// no number at all) never reaches the registers: the document is refused with
// the line named, and nothing of it is written.
TEST_F(FailureTest, ImpossibleNumbersAreRefusedBeforeAnyWrite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int kind;
        // A function and not a ready id, so each case damages a fresh document and no bad value
        // carries over into the next.
        std::function<int()> make; // the document
        const char* table;         // where the bad value goes
        const char* column;
        QVariant value;
        const char* named; // a fragment the message holds
    };
    const auto receipt = [&] { return b.receipt(day(5), w1, supplier, {{goods, 2, 10}, {goods, 3, 10}}); };
    const auto sale = [&] { return b.sale(day(5), w1, buyer, {{goods, 2, 15}}); };
    const auto transfer = [&] { return b.transfer(day(5), w1, w2, {{goods, 2}}); };
    const auto bank = [&] { return b.bankLine(day(5), buyer, 100); };
    // The order has one item line and one material line, both numbered 1, so the name in brackets
    // tells which table was found faulty: the goods for a material, the stool for an item.
    const auto order = [&] {
        const int o = b.productionOrder(day(5), w1, w1);
        b.orderMaterial(o, b.orderItem(o, productBase, QStringLiteral("Табурет"), 1), goods, 1);
        return o;
    };
    const Case cases[] = {
        {"infinite quantity", kind::Prichod, receipt, "tTabPrichod", "kolvo", inf, "Строка 2 (Гвозди)"},
        {"huge price", kind::Prichod, receipt, "tTabPrichod", "cena", 1e300, "Строка 2 (Гвозди)"},
        {"text for a quantity", kind::Prichod, receipt, "tTabPrichod", "kolvo", QStringLiteral("nan"), "Строка 2"},
        {"huge negative sum", kind::Raschod, sale, "tTabRaschod", "summa", -1e300, "Строка 1 (Гвозди)"},
        {"infinite discount", kind::Raschod, sale, "tTabRaschod", "sum_skd", -inf, "Строка 1"},
        {"ten billion units", kind::Perem, transfer, "tTabPerem", "kolvo", 1e10, "Строка 1 (Гвозди)"},
        {"text for a quantity taken out", kind::Perem, transfer, "tTabPerem", "kolvo", QStringLiteral("inf"),
         "Строка 1"},
        {"an integer beyond any quantity", kind::Prichod, receipt, "tTabPrichod", "kolvo",
         QVariant(std::numeric_limits<qint64>::min()), "Строка 2 (Гвозди)"},
        {"a blob for a price", kind::Raschod, sale, "tTabRaschod", "cena", QVariant(QByteArray("\x01\x02")),
         "Строка 1"},
        {"infinite document sum", kind::VipBank, bank, "tDocVipBank", "summadoc", inf, "сумма"},
        {"infinite material", kind::ZakPro, order, "tPRMDocSakMat", "kolvo", inf, "Строка 1 (Гвозди)"},
        {"infinite item price", kind::ZakPro, order, "tPRMDocSakTab", "cena", -inf, "Строка 1 (Табурет)"},
        // SQLite keeps a NaN as NULL: an empty quantity or price never reaches the registers.
        {"empty quantity", kind::Prichod, receipt, "tTabPrichod", "kolvo", nan,
         "Строка 2 (Гвозди): не указано количество!"},
        {"empty price", kind::Prichod, receipt, "tTabPrichod", "cena", QVariant(),
         "Строка 2 (Гвозди): не указана цена!"},
        {"empty sale price", kind::Raschod, sale, "tTabRaschod", "cena", nan, "Строка 1 (Гвозди): не указана цена!"},
        {"empty sale quantity", kind::Raschod, sale, "tTabRaschod", "kolvo", QVariant(),
         "Строка 1 (Гвозди): не указано количество!"},
        {"empty quantity taken out", kind::Perem, transfer, "tTabPerem", "kolvo", nan,
         "Строка 1 (Гвозди): не указано количество!"},
        {"empty material", kind::ZakPro, order, "tPRMDocSakMat", "kolvo", nan,
         "Строка 1 (Гвозди): не указано количество!"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        // A server's number column takes no blob, and keeps a NaN as what it is.
        if (test::onServer() && cs.value.metaType().id() == QMetaType::QByteArray)
            continue;
        // On a server the NaN arrives as a value and not as an empty field, so a different message
        // is expected: the fragment is cut at its colon and "Строка 2 (Гвозди)" is followed by ":
        // недопустимое значение".
        const bool nanOnServer =
            test::onServer() && cs.value.metaType().id() == QMetaType::Double && std::isnan(cs.value.toDouble());
        const int id = cs.make();
        // When the bad value goes into the document's own table, as with the bank line, the row is
        // found by ID; rows of a line table are found by id_doc.
        const bool header = QString::fromLatin1(cs.table) == GetDocTableName(cs.kind);
        // The last row of the table for this document: the second line of
        // the receipt. A number the layer binds on neither engine is written
        // as another program would have left it, in the statement's text.
        const bool unbound =
            cs.value.metaType().id() == QMetaType::Double && !db::isStorableNumber(cs.value.toDouble());
        test::pastNumberChecks(c(), QLatin1String(cs.table), [&] {
            // The first arg call fills %1 to %3 together, the next puts the document id in %4 and
            // the last puts in %5 either a literal number or the :v placeholder. Reordering the
            // calls would shift the values into the wrong places.
            db::exec(QStringLiteral("UPDATE %1 SET %2=%5 WHERE ID=(SELECT MAX(ID) FROM %1 WHERE %3=%4)")
                         .arg(QLatin1String(cs.table), QLatin1String(cs.column),
                              header ? QStringLiteral("ID") : QStringLiteral("id_doc"))
                         .arg(id)
                         .arg(unbound ? numberAsSql(cs.value.toDouble()) : QStringLiteral(":v")),
                     {{":v", cs.value}}, c());
        });
        EXPECT_FALSE(post(cs.kind, id));
        const QString named = QString::fromUtf8(cs.named);
        EXPECT_TRUE(lastError().contains(
            nanOnServer ? named.section(QLatin1Char(':'), 0, 0) + QStringLiteral(": недопустимое значение") : named))
            << lastError().toStdString();
        // A group posting shows the message alone: it names the document.
        const int number =
            db::scalar(QStringLiteral("SELECT numdoc FROM %1 WHERE ID=%2").arg(GetDocTableName(cs.kind)).arg(id), {},
                       c())
                .toInt();
        EXPECT_TRUE(lastError().endsWith(QStringLiteral("\r%1 №%2 от %3 не проведен!")
                                             .arg(content::builtInDocKindName(cs.kind))
                                             .arg(number)
                                             .arg(formatDate(day(5)))))
            << lastError().toStdString();
        EXPECT_TRUE(written(cs.kind, id).empty());
        EXPECT_FALSE(isPosted(cs.kind, id));
        EXPECT_EQ(c().transactionDepth(), 0);
    }
    // Each number within bounds, but a quantity times a price beyond any sum.
    const int big = b.receipt(day(5), w1, supplier, {{goods, 1e9, 1e9, 0, 0, 100.0}});
    EXPECT_FALSE(post(kind::Prichod, big));
    EXPECT_TRUE(lastError().contains(QStringLiteral("Строка 1 (Гвозди)"))) << lastError().toStdString();
    EXPECT_TRUE(written(kind::Prichod, big).empty());
    // The largest quantity and a price that keep their sum within bounds post.
    mustPost(kind::Prichod, b.receipt(day(5), w1, supplier, {{goods, 1e9, 999.99}}));
}

} // namespace
} // namespace lv::test
