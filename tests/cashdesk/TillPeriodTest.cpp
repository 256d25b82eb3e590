// The till's list of the cashier's sales and their sum over a period of days:
// a sale at each edge of March 2024 is in exactly one of March and April.
#include "tests/cashdesk/TillTestKit.h"
#include "tests/fixtures/PeriodBounds.h"

#include "platform/DataGrid.h"

using namespace lv;
using test::kPeriodBounds;

namespace {

class TillPeriod : public test::TillTest {};

TEST_F(TillPeriod, ListAndSumTakeEachEdgeInOnePeriod) {
    // Sums that tell the sales apart: 1, 2, 4, ...
    double march = 0, april = 0;
    double amount = 1;
    for (const auto& edge : kPeriodBounds) {
        b.sale(edge.at, w1, buyer, {{nails, 1, amount}}, {{"id_user", gUser.ID}});
        march += edge.inMarch ? amount : 0;
        april += edge.inApril ? amount : 0;
        amount *= 2;
    }
    cashdesk::TfrmKassa& w = open();
    const struct {
        QDate first, last;
        int rows;
        double sum;
    } periods[] = {{test::kMarchFirst, test::kMarchLast, test::boundsInMarch(), march},
                   {test::kAprilFirst, test::kAprilLast, test::boundsInApril(), april}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.first.toString(Qt::ISODate).toStdString());
        w.setPeriod(p.first, p.last);
        w.LoadDocList();
        EXPECT_EQ(w.docList()->rows()->rowCount(), p.rows);
        EXPECT_DOUBLE_EQ(w.GetUserSalesSum(), p.sum);
    }
}

} // namespace
