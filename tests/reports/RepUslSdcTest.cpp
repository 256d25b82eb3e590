// The services and discount reports on a generated period, against the
// services register and the sale headers.
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "reports/RepSDCLogic.h"
#include "reports/RepUSLLogic.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <functional>

using namespace lv;
using namespace lv::reports;
using lv::test::PeriodData;

namespace {

// Each test asks for a report, then works out the same rows and totals on its own, from the
// fixture's service list or from tDocRaschod, and compares the two.
class RepUslSdcTest : public test::PeriodTest {};

TEST_F(RepUslSdcTest, ServicesEqualTheRegisterForEveryFilter) {
    struct Case {
        const char* what;
        // Runs after beg and end are filled in, because the counterparty case reads the period to
        // choose whom to filter by.
        std::function<void(RepUSLOptions&, const PeriodData&)> set;
    };
    // A positive tovar means one item and a negative one a group, hence the minus before
    // goodsGroup in the last case.
    const Case cases[] = {
        {"every document", [](RepUSLOptions&, const PeriodData&) {}},
        {"sales", [](RepUSLOptions& o, const PeriodData&) { o.type = repusl::Sales; }},
        {"production", [](RepUSLOptions& o, const PeriodData&) { o.type = repusl::Production; }},
        {"one counterparty",
         [](RepUSLOptions& o, const PeriodData& d) {
             // Takes the counterparty of the first kind 4 service inside the period; once ka is
             // set, the last condition stops later rows from replacing it. Looking only inside the
             // period keeps the expected total above zero, which this case is checked for.
             for (const auto& s : d.services)
                 if (s.kind == 4 && s.dt >= o.beg && s.dt <= o.end && o.ka == 0)
                     o.ka = s.ka;
         }},
        {"one project", [](RepUSLOptions& o, const PeriodData& d) { o.proect = d.projects[0]; }},
        {"one service", [](RepUSLOptions& o, const PeriodData& d) { o.tovar = d.services[0].tovar; }},
        {"a group without services",
         [](RepUSLOptions& o, const PeriodData& d) { o.tovar = -d.goodsGroup(QStringLiteral("Продукты")); }},
    };
    test::MessageHook hook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepUSLOptions o;
        o.beg = beg(5);
        o.end = end(65);
        c.set(o, data);
        double total = 0;
        // The key joins item and price, so one service sold at 100 and at 120 makes two entries.
        // Only the number of entries is compared, with the number of report lines.
        QHash<QString, double> byPrice; // service and price
        for (const auto& s : data.services) {
            // The expected side of the filter: both ends of the period are included, and a zero ka
            // or proect lets every row through.
            if (s.dt < o.beg || s.dt > o.end || (o.ka > 0 && s.ka != o.ka) || (o.proect > 0 && s.proect != o.proect) ||
                !data.goodsMatch(s.tovar, o.tovar) || (o.type == repusl::Sales && s.kind != 4) ||
                (o.type == repusl::Production && s.kind != 12))
                continue;
            total += s.kolvo * s.cena;
            byPrice[QString::number(s.tovar) + QLatin1Char('|') + QString::number(s.cena)] += s.kolvo * s.cena;
        }
        auto rep = RepUSLLogic::report(o);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->reportName(), QStringLiteral("RepSaleUSL"));
        EXPECT_NEAR(test::columnSum(*rep, QStringLiteral("RvDSSaleUSL"), QStringLiteral("SumUSL")), total, 0.005);
        // A service takes one line per price.
        EXPECT_EQ(rep->data().rowCount(QStringLiteral("RvDSSaleUSL")), byPrice.size());
        // The comparison goes through std::string so that the text is compared and not the
        // pointer. This is the one case where an empty report is right, and it must then say so in
        // words.
        if (c.what == std::string("a group without services"))
            EXPECT_TRUE(rep->render()->plainText().contains(QStringLiteral("За период услуг нет.")));
        else
            EXPECT_GT(total, 0);
        EXPECT_EQ(rep->param(QStringLiteral("ProectFiltr")), o.proect > 0 ? o.proectText : QStringLiteral("По всем"));
    }
    // One hook watches all the cases, so a message from any of them, the empty one included, fails
    // here.
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(RepUslSdcTest, DiscountsListPostedSalesWithADiscountOrTheCard) {
    // One sale with a discount is not posted (any more).
    const int unposted = db::scalar(QStringLiteral("SELECT MIN(ID) FROM tDocRaschod WHERE SummSk>0")).toInt();
    // Has to come before the picks below: the buyer is sought among sales that are still posted,
    // and the report must leave this sale out.
    db::exec(QStringLiteral("UPDATE tDocRaschod SET fl_proved=0 WHERE ID=%1").arg(unposted));
    const QString card =
        db::scalar(QStringLiteral("SELECT NumDiskCard FROM tDocRaschod WHERE SummSk>0 AND ID<>%1").arg(unposted))
            .toString();
    // A sale made with the card but without a discount still counts for the card.
    const int noDiscount =
        db::scalar(QStringLiteral("SELECT MAX(ID) FROM tDocRaschod WHERE SummSk IS NULL OR SummSk=0")).toInt();
    // This sale now has the card but no discount, so it belongs to the card case and to neither of
    // the others.
    db::exec(QStringLiteral("UPDATE tDocRaschod SET NumDiskCard=:c WHERE ID=%1").arg(noDiscount), {{":c", card}});

    struct Case {
        const char* what;
        QString cardText;
        int card;
        int ka;
    };
    // Taken from a posted sale with a discount, so the buyer case has at least one row to find.
    const int buyer =
        db::scalar(QStringLiteral("SELECT id_kontra FROM tDocRaschod WHERE SummSk>0 AND fl_proved=1")).toInt();
    const Case cases[] = {{"every discount", QStringLiteral("По всем"), 0, 0},
                          {"one buyer", QStringLiteral("По всем"), 0, buyer},
                          {"one card", card, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepSDCOptions o;
        o.beg = beg();
        o.end = end();
        o.card = c.card;
        o.cardText = c.cardText;
        o.ka = c.ka;
        o.kaText = c.ka ? data.kontraName.value(c.ka) : QStringLiteral("По всем");
        QSet<int> want;
        double total = 0;
        // Reads the sales without any date condition, so the expected set equals the report only
        // while beg() to end() spans every generated sale.
        db::Query q(QStringLiteral("SELECT ID, numdoc, fl_proved, SummSk, NumDiskCard, id_kontra, summadoc FROM "
                                   "tDocRaschod"));
        q.exec();
        while (q.next()) {
            const bool posted = q.value(2).toInt() == 1;
            // With a card the number alone decides, whatever the discount; without one the
            // discount must be above zero. A NULL SummSk converts to 0 and is not picked.
            const bool picked = c.card ? q.value(4).toString() == card : q.value(3).toDouble() > 0;
            if (posted && picked && (c.ka == 0 || q.value(5).toInt() == c.ka)) {
                want << q.value(1).toInt();
                total += q.value(6).toDouble();
            }
        }
        // Stops a case that selects nothing, where an empty report would match an empty
        // expectation.
        ASSERT_FALSE(want.isEmpty());
        auto rep = RepSDCLogic::report(o);
        ASSERT_TRUE(rep);
        const auto& rows = test::rowsOf(*rep, QStringLiteral("RvDSSkidka"));
        QSet<int> got;
        for (const QVariantList& r : rows.rows)
            got << r[test::columnOf(rows, QStringLiteral("numdoc"))].toInt();
        EXPECT_EQ(got, want);
        EXPECT_NEAR(test::columnSum(*rep, QStringLiteral("RvDSSkidka"), QStringLiteral("summadoc")), total, 0.005);
        EXPECT_EQ(rep->param(QStringLiteral("FiltrKA")), QStringLiteral("Контрагент: ") + o.kaText);
        if (c.card) {
            EXPECT_TRUE(got.contains(
                db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(noDiscount)).toInt()));
        }
        EXPECT_FALSE(got.contains(
            db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(unposted)).toInt()));
    }
}

} // namespace
