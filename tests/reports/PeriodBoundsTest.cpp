// The edges of a period of days through the readers of a period: a sale at
// each edge of March 2024, read by the sales report, the stock report at the
// close of the last day, the production report, the export of documents and
// its window's list, and the journal. Each sale is in exactly one of two
// periods that follow each other, so that two exports never carry one twice.
#include "tests/fixtures/PeriodBounds.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ExportDocs.h"
#include "core/kinds/Kinds.h"
#include "exchange/UnitExpImp.h"
#include "platform/DataGrid.h"
#include "reports/RepOstLogic.h"
#include "reports/RepProdLogic.h"
#include "reports/RepSaleLogic.h"
#include "shell/JournalQuery.h"
#include "tests/fixtures/PostingFixture.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/reports/PeriodTest.h"

#include <QSet>

using namespace lv;
using namespace lv::reports;
using test::kAprilFirst;
using test::kAprilLast;
using test::kMarchFirst;
using test::kMarchLast;
using test::kPeriodBounds;

namespace {

struct Days {
    QDate first, last;
};
const Days kMarch{kMarchFirst, kMarchLast};
const Days kApril{kAprilFirst, kAprilLast};

class PeriodBoundsTest : public test::PostingTest {
protected:
    void SetUp() override {
        for (const char* file : {"RepSaleTov.html", "RepSklad.html", "RepProizvod.html"})
            test::installReportProject(QString::fromLatin1(file));
        const int board = b.goods(QStringLiteral("Доска"));
        mustPost(kind::Prichod, b.receipt(QDateTime(QDate(2024, 1, 10), QTime(9, 0)), w1, supplier,
                                          {{goods, 100, 2}, {board, 100, 3}}));
        for (const auto& edge : kPeriodBounds) {
            const int sale = b.sale(edge.at, w1, buyer, {{goods, 1, 5}});
            mustPost(kind::Raschod, sale);
            sales << sale;
            const int order = b.productionOrder(edge.at, w1, w2);
            const int item =
                b.orderItem(order, productBase, QStringLiteral("Табурет"), 1, {{"cena", 10.0}, {"summa", 10.0}});
            b.orderMaterial(order, item, board, 1);
            mustPost(kind::ZakPro, order);
        }
    }

    // Whether the readers give the moments of the table that lie in `d`.
    static int expected(const Days& d) {
        return d.first == kMarchFirst ? test::boundsInMarch() : test::boundsInApril();
    }
    // A report window's period: the end picker holds 23:59:59 of the last day.
    template <typename Options> static Options over(const Days& d) {
        Options o;
        o.beg = QDateTime(d.first, QTime(0, 0));
        o.end = QDateTime(d.last, QTime(23, 59, 59));
        return o;
    }

    QList<int> sales;
};

TEST_F(PeriodBoundsTest, ReportsTakeEachEdgeInOnePeriod) {
    for (const Days& d : {kMarch, kApril}) {
        SCOPED_TRACE(d.first.toString(Qt::ISODate).toStdString());
        auto sold = over<RepSaleOptions>(d);
        sold.extra = repsale::ByGoods;
        auto rep = RepSaleLogic::report(sold);
        ASSERT_TRUE(rep);
        EXPECT_DOUBLE_EQ(test::columnSum(*rep, QStringLiteral("RvDataMaster"), QStringLiteral("KolvoR")), expected(d));

        auto made = over<RepProdOptions>(d);
        made.page = repprod::Production;
        EXPECT_EQ(RepProdLogic::report(made)->data().rowCount(QStringLiteral("RvDSMaster")), expected(d));
    }
}

TEST_F(PeriodBoundsTest, StockOnADayIsTakenAtItsClose) {
    // Sold before the close of March 31: the moment before the period and
    // every moment of March; the sale at April's first moment is not.
    const int soldByClose = 1 + test::boundsInMarch();
    RepOstOptions o;
    o.date = QDateTime(kMarchLast, QTime(23, 59, 59));
    o.tovar = goods;
    o.typeCenText = o.skladName = o.tovarName = o.postName = QStringLiteral("По всем");
    auto rep = RepOstLogic::stockReport(o);
    ASSERT_TRUE(rep);
    EXPECT_DOUBLE_EQ(test::columnSum(*rep, QStringLiteral("RvDSConMaster"), QStringLiteral("kt")), 100 - soldByClose);

    RepProdOptions made;
    made.page = repprod::Stock;
    made.stockDate = o.date;
    EXPECT_DOUBLE_EQ(
        test::columnSum(*RepProdLogic::report(made), QStringLiteral("RvDSMaster"), QStringLiteral("kolvo")),
        soldByClose);
}

TEST_F(PeriodBoundsTest, TwoExportsInARowCarryEachSaleOnce) {
    const QSet<int> ticked(sales.begin(), sales.end());
    QSet<int> exported;
    for (const Days& d : {kMarch, kApril}) {
        SCOPED_TRACE(d.first.toString(Qt::ISODate).toStdString());
        exchange::ExportRequest r;
        r.kind = exchange::ExportSales;
        r.begin = d.first;
        r.end = d.last;
        r.ticked = ticked;
        r.folder = folder.path();
        const exchange::ExportOutcome out = exchange::exportDocuments(r, c());
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        auto file = db::openSeparate(exchange::exportFilePath(folder.path()), db::OpenMode::ReadOnly);
        db::Query q(QStringLiteral("SELECT ID FROM tDocRaschod"), *file);
        q.exec();
        int n = 0;
        while (q.next()) {
            EXPECT_FALSE(exported.contains(q.value(0).toInt())) << "carried twice";
            exported << q.value(0).toInt();
            ++n;
        }
        EXPECT_EQ(n, expected(d));

        // The window lists what the export takes.
        exchange::TfrmExpImp w;
        w.SetVidDoc(exchange::ExportSales);
        w.setPeriod(d.first, d.last);
        EXPECT_EQ(w.TabDoc->rows()->rowCount(), expected(d));
    }
}

TEST_F(PeriodBoundsTest, TheJournalListsEachEdgeInOnePeriod) {
    for (const Days& d : {kMarch, kApril}) {
        SCOPED_TRACE(d.first.toString(Qt::ISODate).toStdString());
        shell::journal::Selection s;
        s.period = {QDateTime(d.first, QTime(0, 0)), QDateTime(d.last, QTime(0, 0))};
        s.mask = shell::journal::flagsToMask([] {
            shell::journal::KindFlags f{};
            f[kind::Raschod - 1] = true;
            return f;
        }());
        EXPECT_EQ(shell::journal::rowSource(s, c())(1000).size(), size_t(expected(d)));
    }
}

} // namespace
