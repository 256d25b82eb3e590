// The goods movement report and its chart on a generated period: each
// section's sums against the registers, the chart's days and series.
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"
#include "reports/RepDvigLogic.h"
#include "reports/RepSaleLogic.h"
#include "reports/UnitDTG.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QTemporaryDir>

#include <map>
#include <tuple>

using namespace lv;
using namespace lv::reports;
using lv::test::PeriodData;

namespace {

// Fixture for the goods movement tests on the generated period. base() leaves typeCen unset, and
// while that is not positive the stock is expected at the batch's own price.
class RepDvigTest : public test::PeriodTest {
protected:
    RepSaleOptions base() const {
        RepSaleOptions o;
        o.beg = beg(20);
        o.end = end(50);
        o.kind = repsale::Movement;
        o.typeCenText = QStringLiteral("По поступлению на склад");
        return o;
    }
};

// Makes a pair of ids into one hash key, so 3 and 17 give 3|17. The section sums use supplier and
// goods; the chart test puts the warehouse first instead.
QString key(int ka, int tovar) {
    return QString::number(ka) + QLatin1Char('|') + QString::number(tovar);
}

// The movement report worked out from the register rows.
struct Expected {
    QHash<QString, double> post, spis, real, ost; // sums by supplier and goods
    QSet<QString> goods;                          // the rows of RvDSSale
};

// Works out the sections in three steps: receipts and write-offs from the movements, sales from
// data.real, and closing stock from all movements up to the end of the period. The stock follows
// rules of its own, so it does not share the filter of the first two.
Expected expected(const PeriodData& d, const RepSaleOptions& o) {
    Expected e;
    // A movement knows only its batch, so the supplier is looked up through partSupplier. Values
    // of 0 or less switch off the supplier and warehouse filters; goodsMatch also gets negative
    // ids, which stand for groups.
    const auto filtered = [&](int part, int sklad, int tovar) {
        return (o.post <= 0 || d.partSupplier.value(part) == o.post) && (o.sklad <= 0 || sklad == o.sklad) &&
               d.goodsMatch(tovar, o.tovar);
    };
    QSet<int> movedGoods; // received or sold anywhere in the period
    for (const auto& m : d.moves) {
        const bool inPeriod = m.dt >= o.beg && m.dt <= o.end;
        // This is noted before the filters are applied. Goods received or sold in another
        // warehouse or from another supplier still allow their stock to be listed, and moving the
        // check below the filter would lose them.
        if (inPeriod && (m.kind == 1 || m.kind == 4))
            movedGoods << m.tovar;
        if (!inPeriod || !filtered(m.part, m.sklad, m.tovar))
            continue;
        const QString k = key(d.partSupplier.value(m.part), m.tovar);
        // Any movement in the period gives the goods a row, even when its kind adds to none of the
        // sums below. Kinds 3, 8 and 12 are subtracted, so a summa of -50 raises spis by 50.
        e.goods << k;
        if (m.kind == 1)
            e.post[k] += m.summa;
        else if (m.kind == 3 || m.kind == 8 || m.kind == 12)
            e.spis[k] -= m.summa;
    }
    // Sales are quantity times cenaR, not the summa of the movement. No goods row is added here:
    // rows come from the movements above and the stock below.
    for (const auto& r : d.real)
        if (r.dt >= o.beg && r.dt <= o.end && filtered(r.part, r.sklad, r.tovar))
            e.real[key(d.partSupplier.value(r.part), r.tovar)] += r.kolvo * r.cenaR;
    // The closing stock by batch, warehouse, goods, price and VAT mode.
    std::map<std::tuple<int, int, int, double, int>, std::pair<double, double>> stock;
    // There is no lower bound on the date, as closing stock is everything that ever came in or
    // went out up to o.end. The supplier filter waits until the sums are complete.
    for (const auto& m : d.moves)
        if (m.dt <= o.end && (o.sklad <= 0 || m.sklad == o.sklad) && d.goodsMatch(m.tovar, o.tovar)) {
            // Price and VAT mode are part of the key, so quantities of one batch held at different
            // prices are summed and valued apart.
            auto& s = stock[{m.part, m.sklad, m.tovar, m.cena, m.nds}];
            s.first += m.kolvo;
            s.second += m.summa;
        }
    for (const auto& [k, s] : stock) {
        const auto& [part, sklad, tovar, cena, nds] = k;
        // Rounding to four places drops stock that is used up but leaves a trace in floating
        // point: 0.3 - 0.1 - 0.2 is not exactly zero. Goods with no receipt or sale in the period
        // are passed over even if they are in stock.
        if (roundTo(s.first, 4) == 0 || !movedGoods.contains(tovar) ||
            (o.post > 0 && d.partSupplier.value(part) != o.post))
            continue;
        // The goods are listed; their stock is valued only where they have a price.
        const QString kk = key(d.partSupplier.value(part), tovar);
        e.goods << kk;
        // The batch's price holds unless a price type is chosen; then d.price supplies the one for
        // the batch's date. For example, 2.5 units at 40 add 100 to the section.
        double price = cena;
        if (o.typeCen > 0 && !d.price(tovar, o.typeCen, d.partDate.value(part), &price))
            continue;
        e.ost[kk] += roundTo(s.first, 4) * price;
    }
    return e;
}

// For every filter the four sections, the list of goods, the supplier rows and the printed sales
// total must agree with expected(), which gets the very same options.
TEST_F(RepDvigTest, SectionsEqualTheRegistersForEveryFilter) {
    struct Case {
        const char* what;
        std::function<void(RepSaleOptions&, const PeriodData&)> set;
    };
    const Case cases[] = {
        {"everything", [](RepSaleOptions&, const PeriodData&) {}},
        {"the whole period", [](RepSaleOptions& o, const PeriodData&) { o.beg = o.beg.addDays(-20); }},
        {"one warehouse", [](RepSaleOptions& o, const PeriodData& d) { o.sklad = d.sklads[2]; }},
        {"one supplier",
         [](RepSaleOptions& o, const PeriodData& d) { o.post = d.partSupplier.value(d.moves[0].part); }},
        {"goods group",
         [](RepSaleOptions& o, const PeriodData& d) { o.tovar = -d.goodsGroup(QStringLiteral("Молочные")); }},
        {"one goods item", [](RepSaleOptions& o, const PeriodData& d) { o.tovar = d.real[10].tovar; }},
        {"stock at retail prices of the batch's day, one warehouse",
         [](RepSaleOptions& o, const PeriodData& d) {
             // The id of the price type is looked up by name, so the case does not depend on the
             // order in which the types were created.
             o.typeCen = d.idByName(QStringLiteral("tTypeCena"), QStringLiteral("Розничная"));
             o.sklad = d.sklads[0];
         }},
    };
    test::MessageHook hook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepSaleOptions o = base();
        c.set(o, data);
        const Expected e = expected(data, o);
        // Receipts, sales and stock must all be present, since comparing empty sections would
        // prove nothing. Write-offs may be missing from a narrow case.
        ASSERT_FALSE(e.post.isEmpty() || e.real.isEmpty() || e.ost.isEmpty()) << "the case moves too little";

        auto rep = RepSaleLogic::movementReport(o);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->reportName(), QStringLiteral("RepDVIG_F1"));
        const QStringList k{QStringLiteral("id_ka"), QStringLiteral("id_tovar")};
        const QString sum = QStringLiteral("sSumma");
        test::expectSums(test::sumsBy(*rep, QStringLiteral("RvDSPost"), k, sum), e.post);
        test::expectSums(test::sumsBy(*rep, QStringLiteral("RvDSSpis"), k, sum), e.spis);
        test::expectSums(test::sumsBy(*rep, QStringLiteral("RvDSReal"), k, sum), e.real);
        test::expectSums(test::sumsBy(*rep, QStringLiteral("RvDSOst"), k, sum), e.ost);
        // Only the keys of this result matter; summing id_ka is just a way to collect the supplier
        // and goods pairs. A set hides repeated rows, which is why the row count is compared as
        // well.
        const auto goods = test::sumsBy(*rep, QStringLiteral("RvDSSale"), k, QStringLiteral("id_ka"));
        EXPECT_EQ(QSet<QString>(goods.keyBegin(), goods.keyEnd()), e.goods);
        // One section per supplier, each goods row once.
        EXPECT_EQ(rep->data().rowCount(QStringLiteral("RvDSSale")), e.goods.size());
        QSet<QString> suppliers;
        // The part before the bar is the supplier, and each distinct one must have exactly one
        // master row.
        for (const QString& g : e.goods)
            suppliers << g.section(QLatin1Char('|'), 0, 0);
        EXPECT_EQ(rep->data().rowCount(QStringLiteral("RvDataMaster")), suppliers.size());
        // The printed totals are the sections' sums.
        double real = 0;
        for (double v : e.real)
            real += v;
        EXPECT_TRUE(test::showsMoney(rep->renderHtml(), real));
        // The working table must be empty after each report, so that rows from one case cannot
        // reach the next.
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")).toInt(), 0);
    }
    EXPECT_TRUE(hook.texts().isEmpty());
}

// ----------------------------------------------------------------- chart

TEST(RepDvigChart, DaysMergeAndTheLineStaysLevelOnQuietDays) {
    using M = RepDvigLogic::Movement;
    const QDate d3(2024, 5, 3), d6(2024, 5, 6);
    // A receipt on 03.05 (two documents that day), a sale on 06.05.
    const std::vector<M> rows{{d3, 10, 0}, {d3, 5, 0}, {d6, 0, 4}};
    // Stands in for the stock query: buildGraph asks it for the balance of a day, and a day that
    // is not in the table would give 0.
    const QHash<QDate, double> balance{{d3, 15}, {d6, 11}};
    const TDGraphAr days = RepDvigLogic::buildGraph(rows, [&](const QDate& d) { return balance.value(d); });
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, d3);
    EXPECT_DOUBLE_EQ(days[0].prihod, 15);
    EXPECT_DOUBLE_EQ(days[0].ost, 15);
    EXPECT_DOUBLE_EQ(days[1].rashod, 4);
    EXPECT_DOUBLE_EQ(days[1].ost, 11);

    // buildGraph returns only the two days with movements, the receipts of 10 and 5 merged into
    // 15. chartPoints adds 4 and 5 May with empty columns and the stock still at 15, then 6 May
    // with 4 sold and 11 left.
    const auto points = RepDvigLogic::chartPoints(days);
    ASSERT_EQ(points.size(), 4u); // 03.05 to 06.05
    const double prihod[] = {15, 0, 0, 0}, rashod[] = {0, 0, 0, 4}, ost[] = {15, 15, 15, 11};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].day, d3.addDays(qint64(i)));
        EXPECT_DOUBLE_EQ(points[i].prihod, prihod[i]);
        EXPECT_DOUBLE_EQ(points[i].rashod, rashod[i]);
        EXPECT_DOUBLE_EQ(points[i].ost, ost[i]);
    }
    // No days must give no points, as there is no first or last day to count a span from.
    EXPECT_TRUE(RepDvigLogic::chartPoints({}).empty());
}

// Compares the chart of one goods item in one warehouse with the movements, first as data and then
// as the series drawn in the window.
TEST_F(RepDvigTest, ChartOfOneGoodsItemFromTheRegister) {
    // The goods item with the most receipts and sales in one warehouse.
    QHash<QString, int> count;
    // Returns from buyers come in as receipts do.
    // Receipts and sales, and returns from buyers, which bring goods in as receipts do.
    const auto charted = [](int k) { return k == kind::Prichod || k == kind::Raschod || k == kind::Vozwrat; };
    for (const auto& m : data.moves)
        if (charted(m.kind))
            ++count[key(m.sklad, m.tovar)];
    QString best;
    // On a tie the pair met first wins, and any of them will do. count[best] is read only once
    // best holds an existing key, so the lookup inserts nothing during the iteration.
    for (auto it = count.begin(); it != count.end(); ++it)
        if (best.isEmpty() || it.value() > count[best])
            best = it.key();
    RepSaleOptions o = base();
    // The expected columns below are gathered without a date check, so the report must run over
    // the whole generated period and not the shorter one from base().
    o.beg = beg();
    o.end = end();
    o.sklad = best.section(QLatin1Char('|'), 0, 0).toInt();
    o.tovar = best.section(QLatin1Char('|'), 1, 1).toInt();

    // A sorted map is needed because its days are compared with the chart's by position. The sign
    // of kolvo picks the column: 5 goes to receipts, -3 to sales as 3.
    std::map<QDate, std::pair<double, double>> moved; // receipts and sales by day
    for (const auto& m : data.moves)
        if (m.sklad == o.sklad && m.tovar == o.tovar && charted(m.kind))
            (m.kolvo > 0 ? moved[m.dt.date()].first : moved[m.dt.date()].second) += std::abs(m.kolvo);
    const auto stockAfter = [&](const QDate& day) {
        double s = 0; // every kind: write-offs, transfers and returns move the line
        for (const auto& m : data.moves)
            if (m.sklad == o.sklad && m.tovar == o.tovar && m.dt.date() <= day)
                s += m.kolvo;
        return s;
    };

    const TDGraphAr days = RepDvigLogic::chartData(o);
    // The sizes must agree before the loop, which indexes days by a counter that runs over moved.
    ASSERT_EQ(days.size(), moved.size());
    size_t i = 0;
    for (const auto& [day, q] : moved) {
        SCOPED_TRACE(day.toString().toStdString());
        EXPECT_EQ(days[i].day, day);
        EXPECT_NEAR(days[i].prihod, q.first, 1e-9);
        EXPECT_NEAR(days[i].rashod, q.second, 1e-9);
        EXPECT_NEAR(days[i].ost, stockAfter(day), 1e-6);
        ++i;
    }

    // The window draws every calendar day of the span.
    TfrmDTG w;
    w.FillChart(days);
    // Both end days count, hence the added one: 3 May to 6 May is three days apart but takes four
    // places on the axis.
    const int span = int(days.front().day.daysTo(days.back().day)) + 1;
    ASSERT_EQ(w.sPrihod->count(), span);
    ASSERT_EQ(w.sRashod->count(), span);
    ASSERT_EQ(w.sOst->count(), span);
    const auto points = RepDvigLogic::chartPoints(days);
    for (int d = 0; d < span; ++d) {
        const QDate day = days.front().day.addDays(d);
        const auto it = moved.find(day);
        EXPECT_NEAR(w.sPrihod->at(d), it == moved.end() ? 0 : it->second.first, 1e-9);
        EXPECT_NEAR(w.sRashod->at(d), it == moved.end() ? 0 : it->second.second, 1e-9);
        // On a day without receipts or sales the line keeps the last
        // movement day's level.
        EXPECT_NEAR(w.sOst->at(d).y(), points[size_t(d)].ost, 1e-9);
    }
    EXPECT_EQ(w.ChartTMC->axes(Qt::Horizontal).size(), 1);
    EXPECT_EQ(w.ChartTMC->axes(Qt::Vertical).first()->titleText(), QStringLiteral("к о л и ч е с т в о"));
    // The marks are off while the line has several points; the single-day window below must turn
    // them on.
    EXPECT_FALSE(w.sOst->pointsVisible());

    // One day: its stock is a mark, a line of one point being invisible.
    TfrmDTG one;
    one.FillChart({days.front()});
    ASSERT_EQ(one.sOst->count(), 1);
    EXPECT_TRUE(one.sOst->pointsVisible());
}

TEST_F(RepDvigTest, ChartNeedsOneGoodsItemAndExportsSvg) {
    test::MessageHook hook;
    RepSaleOptions o = base();
    o.tovar = -data.goodsGroup(QStringLiteral("Продукты"));
    EXPECT_TRUE(RepDvigLogic::chartData({}).empty());
    o.tovar = data.real[0].tovar;
    const TDGraphAr days = RepDvigLogic::chartData(o);
    ASSERT_FALSE(days.empty());

    TfrmDTG w;
    w.FillChart(days);
    // The title lines are set before the export because the file is searched for the first of
    // them.
    w.setTitleLines({QStringLiteral("ДВИЖЕНИЕ ТМЦ: Товар"), QStringLiteral("ПЕРИОД: 21.01.2024 - 20.02.2024")});
    w.resize(800, 500);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.svg"));
    // The answer to the file dialog has to be ready before the click, which opens the dialog and
    // returns only when the export is done. That is why the file can be read right after it.
    hook.answerFile(path);
    w.btnExportBMP->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is compared as raw bytes, so the Cyrillic title is converted to UTF-8 before the
    // search.
    const QByteArray svg = f.readAll();
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains(QStringLiteral("ДВИЖЕНИЕ ТМЦ").toUtf8()));
    // The window keeps its own colour after the export on white.
    EXPECT_NE(w.ChartTMC->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(hook.texts().size(), 1); // the file dialog, no error
}

} // namespace
