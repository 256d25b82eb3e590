// The return to supplier without a window: pricing without rounded line
// sums, the fill from a receipt, the payment's cash desk and the save.
#include "core/documents/ReturnToSupplierRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Every date falls at noon, so only the number of days orders prices and documents.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

// The constructor prepares warehouses, goods and prices, newReturn gives an unsaved return with a
// full header, and lineOf and key look a working line up by its goods. A test should therefore
// keep one line for each goods it looks up.
class ReturnToSupplierRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, other = 0, supplier = 0, project = 0, purchase = 0, retail = 0;
    int bolts = 0, varnish = 0, delivery = 0, stool = 0;

    ReturnToSupplierRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        other = b.warehouse(QStringLiteral("Второй склад"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        project = b.project(QStringLiteral("Основной"));
        purchase = b.priceType(QStringLiteral("Закупочная"));
        retail = b.priceType(QStringLiteral("Розничная"));
        bolts = b.goods(QStringLiteral("Болты"), {{"ndsStavka", 18.0}});
        varnish = b.goods(QStringLiteral("Лак"), {{"ndsStavka", 10.0}});
        // The service gets no price at all, which gives the tests a line that cannot be priced.
        delivery = b.service(QStringLiteral("Доставка"));
        stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
        // The half kopeck is deliberate: 3 * 10.005 = 30.015 would lose its last digit if the line
        // sum were rounded.
        b.price(bolts, purchase, daysAgo(30), 10.005);
        b.price(varnish, purchase, daysAgo(30), 118.0);
        b.price(bolts, retail, daysAgo(30), 15.0);
    }
    // The random source is shared by all records, and one test installs a lambda that refers to
    // its own local variables. Setting an empty source here keeps later tests from calling it
    // after those locals are gone.
    ~ReturnToSupplierRecordTest() override { DocumentRecord::setRandomSource({}); }

    // Purchase is the price type, so new bolts cost 10.005 and varnish 118. The return is dated
    // two days ago, well after the prices of 30 days ago. VAT mode 0 is the default; tests that
    // count VAT pass 1.
    std::unique_ptr<ReturnToSupplierRecord> newReturn(int vatMode = 0, int vatInSum = 0) {
        auto r = std::make_unique<ReturnToSupplierRecord>();
        r->startNew();
        r->setRef(QStringLiteral("id_kontra"), supplier, QStringLiteral("Поставщик"));
        r->setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        r->setRef(QStringLiteral("id_typeCena"), purchase, QStringLiteral("Закупочная"));
        r->setValue(QStringLiteral("ndsInSumma"), vatInSum);
        r->setVatMode(vatMode);
        r->setDate(daysAgo(2));
        return r;
    }
    // Reads the working row through the record's own table name, so edits show before any save. If
    // several rows had the same goods, whichever came first would be returned.
    static QSqlRecord lineOf(const DocumentRecord& r, int goods) {
        db::Query q(QStringLiteral("SELECT * FROM %1 WHERE id_doc=%2 AND id_tovar=%3")
                        .arg(r.linesTable())
                        .arg(r.id())
                        .arg(goods));
        q.exec();
        // A non-fatal check is used because GoogleTest's ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(q.next()) << "no line of goods " << goods;
        return q.record();
    }
    static int key(const DocumentRecord& r, int goods) { return lineOf(r, goods).value("ID").toInt(); }
};

TEST_F(ReturnToSupplierRecordTest, LineSumsStayUnroundedAndVatGoesToKopecks) {
    // VAT is rounded to kopecks while the sum is not: 30.015 * 18 % = 5.4027 gives 5.40, and the
    // total is 30.015 + 5.40 = 35.415. For 118 the VAT inside is 118 * 18 / 118 = 18, and on top
    // it is 118 * 18 % = 21.24.
    struct Case {
        const char* what;
        int vatMode, vatInSum;
        double kolvo, cena;
        double summa, nds, total;
    } cases[] = {
        {"three at 10.005, VAT 18 % on top", 1, 0, 3, 10.005, 30.015, 5.40, 35.415},
        {"three at 33.335 without VAT", 0, 0, 3, 33.335, 100.005, 0, 100.005},
        {"118 with VAT 18 % inside", 1, 1, 1, 118, 118, 18, 118},
        {"118 with VAT 18 % on top", 1, 0, 1, 118, 118, 21.24, 139.24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = newReturn(c.vatMode, c.vatInSum);
        ASSERT_EQ(r->addGoods(bolts), QString());
        const int k = key(*r, bolts);
        r->editLine(k, QStringLiteral("kolvo"), c.kolvo);
        // The typed price replaces the one from the price type, so the cases can use 33.335 and
        // 118 on the same bolts.
        r->editLine(k, QStringLiteral("cena"), c.cena);
        const QSqlRecord l = lineOf(*r, bolts);
        EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), c.summa);
        EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), c.nds);
        ASSERT_TRUE(r->save().ok());
        EXPECT_DOUBLE_EQ(r->value("summadoc").toDouble(), c.summa);
        // The stored row is read as well, because a sum could be right in the record and still be
        // rounded on its way into the table.
        const double stored =
            db::scalar(QStringLiteral("SELECT summa FROM tTabVzrPost WHERE id_doc=%1").arg(r->id())).toDouble();
        EXPECT_DOUBLE_EQ(stored, c.summa);
        // VAT is added to the total only when it lies on top; inside the sum it would be counted
        // twice.
        EXPECT_DOUBLE_EQ(r->totals().summa + (c.vatInSum ? 0 : r->totals().ndsSumma), c.total);
        r->close();
    }
}

TEST_F(ReturnToSupplierRecordTest, ANewLineIsPricedWithItsVatAndAProductIsRefused) {
    auto r = newReturn(1);
    ASSERT_EQ(r->addGoods(bolts), QString());
    QSqlRecord l = lineOf(*r, bolts);
    EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), 1);
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 10.005);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 18);
    // 10.005 * 18 % = 1.8009, rounded to 1.80.
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 1.80); // at once, not only after an edit

    // Without a price of the type: no quantity, price or sum; typing the
    // quantity gives a sum of 0 until a price is typed.
    ASSERT_EQ(r->addGoods(delivery), QString());
    l = lineOf(*r, delivery);
    EXPECT_TRUE(l.value("cena").isNull());
    r->editLine(key(*r, delivery), QStringLiteral("kolvo"), 2);
    EXPECT_DOUBLE_EQ(lineOf(*r, delivery).value("summa").toDouble(), 0);

    EXPECT_EQ(r->addGoods(stool), doctext::kProductRefused);
    // Bolts and delivery are the two lines; the refused stool left none behind.
    EXPECT_EQ(r->lineCount(), 2);

    // Other goods on the bolts' line keep its quantity.
    r->editLine(key(*r, bolts), QStringLiteral("kolvo"), 4);
    r->replaceGoods(key(*r, bolts), varnish);
    l = lineOf(*r, varnish);
    // The quantity of 4 is kept while price and rate come from the varnish: 4 * 118 = 472, and 10
    // % on top is 47.20.
    EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), 4);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 472);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 10);
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 47.2);
}

TEST_F(ReturnToSupplierRecordTest, RepricingFollowsThePriceTypeAndTheVatMode) {
    auto r = newReturn(1);
    r->addGoods(bolts);
    r->editLine(key(*r, bolts), QStringLiteral("kolvo"), 2);
    // VAT switched off: no VAT amounts, the rates stay.
    r->setVatMode(0);
    // The recalculation brings the existing lines in step with the header; the checks on them
    // follow it each time.
    r->ReCalcTablCena();
    QSqlRecord l = lineOf(*r, bolts);
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 0);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 18);
    // Another price type and VAT inside.
    r->setRef(QStringLiteral("id_typeCena"), retail, QStringLiteral("Розничная"));
    r->setValue(QStringLiteral("ndsInSumma"), 1);
    r->setVatMode(1);
    r->ReCalcTablCena();
    l = lineOf(*r, bolts);
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 15);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 30);
    // With VAT inside, 30 * 18 / 118 = 4.576, rounded to 4.58. The 18 is the rate that stayed on
    // the line while VAT was off.
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 4.58);
    EXPECT_TRUE(r->isChanged());
}

TEST_F(ReturnToSupplierRecordTest, FilledFromAReceiptWithItsLinesAndHeader) {
    const int receipt =
        b.receipt(daysAgo(5), other, supplier, {{bolts, 3, 10.005, 5.40}, {delivery, 1, 50}},
                  {{"id_typeCena", retail}, {"ndsInSumma", 1}, {"ndsSummaDoc", 5.40}, {"id_proect", project}});
    // The stored return differs from the receipt in warehouse, quantity and price, so each value
    // checked after the fill can only have come from the receipt.
    const int stored = b.returnToSupplier(daysAgo(3), sklad, supplier, {{varnish, 1, 118}, {bolts, 2, 10}});
    ReturnToSupplierRecord r;
    ASSERT_TRUE(r.load(stored));
    EXPECT_EQ(r.vatMode(), 0);
    // A stored line removed first, then all of them replaced by the fill:
    // each stored line is deleted once.
    r.removeLine(key(r, varnish));
    ASSERT_TRUE(r.setBaseReceipt(receipt, true));
    // The varnish was removed by hand and the bolts by the fill, which makes two. Listing the
    // varnish again during the fill would give three.
    EXPECT_EQ(r.deletedLines().size(), 2);
    EXPECT_EQ(r.lineCount(), 2);
    const QSqlRecord l = lineOf(r, bolts);
    EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 30.015);
    // The amount is taken over from the receipt's line and not worked out again: 30.015 with 18 %
    // inside would give 4.58.
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 5.40);
    EXPECT_EQ(r.refId("id_sklad"), other);
    EXPECT_EQ(r.refName("id_sklad"), QStringLiteral("Второй склад"));
    // The header now names the retail type, yet the bolts keep the receipt's 10.005 and not the
    // retail 15, as the sum of 30.015 shows.
    EXPECT_EQ(r.priceType(), retail);
    EXPECT_EQ(r.vatInSum(), 1);
    EXPECT_EQ(r.vatMode(), 1);
    EXPECT_TRUE(r.isChanged());
    EXPECT_TRUE(r.baseText().startsWith(QStringLiteral("ОСН.: Док.пост. № "))) << r.baseText().toStdString();

    ASSERT_TRUE(r.save().ok());
    // The receipt's two lines have replaced the two old ones; had the save only added them, there
    // would be more rows.
    EXPECT_EQ(rowCount("tTabVzrPost", QStringLiteral("id_doc=%1").arg(stored)), 2);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocOsn FROM tDocVzrPost WHERE ID=%1").arg(stored)).toInt(), receipt);
    r.close();

    // Deleted meanwhile, the base receipt is dropped when the return opens.
    db::exec(QStringLiteral("DELETE FROM tDocPrichod WHERE ID=%1").arg(receipt));
    ReturnToSupplierRecord again;
    ASSERT_TRUE(again.load(stored));
    EXPECT_EQ(again.baseReceipt(), 0);
    EXPECT_EQ(again.baseText(), QString());
    // A receipt that is not there is refused, and the refusal comes before any line is touched:
    // even with filling asked for, both lines remain.
    EXPECT_FALSE(again.setBaseReceipt(receipt, true));
    EXPECT_EQ(again.lineCount(), 2);
    again.close();
}

TEST_F(ReturnToSupplierRecordTest, AnEmptyReceiptStillGivesItsHeaderAndNoVatKeepsTheMode) {
    // The receipt has a header but no lines, and its price type and VAT sum are 0, so the test can
    // see which zeros are taken over and which are not.
    const int empty = b.document(kind::Prichod, daysAgo(4),
                                 {{"id_kontra", supplier},
                                  {"id_sklad", other},
                                  {"id_proect", project},
                                  {"id_typeCena", 0},
                                  {"ndsInSumma", 1},
                                  {"ndsSummaDoc", 0.0}});
    auto r = newReturn(1);
    r->addGoods(bolts);
    ASSERT_TRUE(r->setBaseReceipt(empty, true));
    // The bolts line is gone: filling from an empty receipt still clears what was there.
    EXPECT_EQ(r->lineCount(), 0);
    EXPECT_EQ(r->refId("id_sklad"), other);
    // A zero price type replaces the purchase type, unlike the zero VAT sum, which leaves the mode
    // alone.
    EXPECT_EQ(r->priceType(), 0);
    EXPECT_EQ(r->vatMode(), 1); // the receipt counted no VAT: the mode stays
    EXPECT_EQ(r->vatInSum(), 1);

    // Named without filling, the lines and the header stay.
    auto kept = newReturn();
    kept->addGoods(bolts);
    ASSERT_TRUE(kept->setBaseReceipt(empty, false));
    EXPECT_EQ(kept->lineCount(), 1);
    EXPECT_EQ(kept->refId("id_sklad"), sklad);
    EXPECT_EQ(kept->baseReceipt(), empty);
}

TEST_F(ReturnToSupplierRecordTest, AFillNeverTakesTheRowsOfAnotherWindow) {
    // Two new returns drew the same temporary number; the first wrote a line.
    std::vector<double> draws{0.5, 0.5, 0.25};
    size_t next = 0;
    // The first two draws give both returns the same number, and 0.25 is left for the new number
    // that the fill needs. A fourth draw would make at() throw, so the test also limits how often
    // a number is drawn.
    DocumentRecord::setRandomSource([&] { return draws.at(next++); });
    auto first = newReturn();
    auto second = newReturn();
    // The rest of the test means something only if the numbers really collide, so it stops here
    // otherwise.
    ASSERT_EQ(first->id(), second->id());
    first->addGoods(bolts);
    const int receipt = b.receipt(daysAgo(5), sklad, supplier, {{varnish, 1, 118}});
    ASSERT_TRUE(second->setBaseReceipt(receipt, true));
    // The second return has moved to another number before filling. Had it kept the shared one,
    // clearing its lines would have deleted the first return's bolts.
    EXPECT_NE(second->id(), first->id());
    EXPECT_EQ(first->lineCount(), 1);
    EXPECT_EQ(second->lineCount(), 1);
}

TEST_F(ReturnToSupplierRecordTest, PaymentDeskDefaultsAndTheSaverBecomesTheUser) {
    const int desk = b.cashDesk(QStringLiteral("Касса 2"));
    // The default desk has to be set before newReturn, because startNew reads it when it fills the
    // header.
    gDefKassa = desk;
    auto r = newReturn();
    EXPECT_EQ(r->cashDesk(), desk);
    EXPECT_EQ(r->refName("id_kassa"), QStringLiteral("Касса 2"));
    r->addGoods(bolts);
    r->setValue(QStringLiteral("SumOplata"), 10.0);
    ASSERT_TRUE(r->save().ok());
    const int id = r->id();
    r->close();
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT SumOplata FROM tDocVzrPost WHERE ID=%1").arg(id)).toDouble(),
                     10);

    // A stored return without a desk takes the workstation's; its save
    // records the user who saved it.
    db::exec(QStringLiteral("UPDATE tDocVzrPost SET id_kassa=0, id_user=77 WHERE ID=%1").arg(id));
    // No desk has the id 99. The record still takes and saves the number, but its name stays
    // empty.
    gDefKassa = 99;
    ReturnToSupplierRecord again;
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.cashDesk(), 99);
    EXPECT_EQ(again.refName("id_kassa"), QString()); // no such desk: the window says so
    ASSERT_TRUE(again.save().ok());
    // The row was set to user 77 above, so finding the current user here shows that the save wrote
    // it.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_user FROM tDocVzrPost WHERE ID=%1").arg(id)).toInt(), gUser.ID);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_kassa FROM tDocVzrPost WHERE ID=%1").arg(id)).toInt(), 99);
    again.close();
}

TEST_F(ReturnToSupplierRecordTest, ANewReturnTakesTheUsersDefaultsAndTheDatabasesVat) {
    // The defaults come from two groups: warehouse and project from the Raschod options,
    // counterparty and price type from the Prichod ones.
    setUserDefault(gUser.ID, defopt::SkladRaschod, other);
    setUserDefault(gUser.ID, defopt::KontraPrichod, supplier);
    setUserDefault(gUser.ID, defopt::ProectRaschod, project);
    setUserDefault(gUser.ID, defopt::TypeCenaPrichod, purchase);
    SetParApl(par::UseNds, 1);
    // The record is started directly, since newReturn would overwrite the very fields whose
    // defaults are checked.
    ReturnToSupplierRecord r;
    r.startNew();
    EXPECT_EQ(r.refId("id_sklad"), other);
    EXPECT_EQ(r.refId("id_kontra"), supplier);
    EXPECT_EQ(r.refId("id_proect"), project);
    EXPECT_EQ(r.priceType(), purchase);
    EXPECT_EQ(r.vatText(), QStringLiteral("НДС - сверху"));
    // Values filled in by startNew do not count as a change; only later edits do.
    EXPECT_FALSE(r.isChanged());
}

} // namespace
} // namespace lv::test
