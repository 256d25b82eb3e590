// The till's readers of a period of days: the list of the cashier's sales
// and their sum, and the produced-item picker. A moment at each edge of March
// 2024 is in exactly one of March and April.
#include "tests/cashdesk/TillTestKit.h"
#include "tests/fixtures/PeriodBounds.h"

#include "cashdesk/UnitSprSelProd.h"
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

// The picker on a sale of April 8 at noon: its seven days begin with April's
// first day, whole, whatever the sale's time of day. It lists the orders made
// at the table's moments of April and none of March's.
TEST_F(TillPeriod, TheProducedItemPickerTakesItsFirstDayWhole) {
    for (const auto& edge : kPeriodBounds)
        b.orderItem(b.productionOrder(edge.at, w1, w1), productBase, QString::fromUtf8(edge.what), 1, {{"cena", 10.0}});
    cashdesk::TfrmSprSelProd picker;
    picker.setDateMax(QDateTime(test::kAprilFirst.addDays(7), QTime(12, 0)));
    const auto* rows = picker.grid()->rows();
    QStringList listed;
    for (int r = 0; r < rows->rowCount(); ++r)
        listed << rows->value(r, QStringLiteral("name_prod")).toString();
    for (const auto& edge : kPeriodBounds)
        EXPECT_EQ(listed.contains(QString::fromUtf8(edge.what)), edge.inApril) << edge.what;
    EXPECT_EQ(listed.size(), test::boundsInApril());
}

} // namespace
