// The stock report's first page read from the goods it shows: the same rows
// the whole report begins with, the whole report the same rows and totals as
// the movements give, and the preview that shows the first page and takes
// the whole report while it counts the pages.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"
#include "datakit/Builders.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportProject.h"
#include "reports/RepOst.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/reports/FirstPageImage.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::reports;

namespace {

const QDateTime kFirstPageDate(QDate(2024, 9, 30), QTime(23, 59, 59));
const QDateTime kFirstPageClosing(QDate(2024, 4, 1), QTime(0, 0));

class RepOstFirstPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::installReportProject(QStringLiteral("RepSklad.html"));
        db::Transaction tr(db::current());
        test::Builder b;
        for (int i = 1; i <= 3; ++i)
            sklads << b.warehouse(QStringLiteral("Склад %1").arg(i));
        const int supplier = b.counterparty(QStringLiteral("ООО «Поставщик»"));
        group = b.goodsGroup(QStringLiteral("Посуда"));
        // More goods than a page holds, some of one name (told by their ID),
        // some of names that differ in letter case alone, some without stock.
        for (int i = 0; i < 150; ++i) {
            const QString name = i % 25 == 0   ? QStringLiteral("Чашка")
                                 : i % 7 == 0  ? QStringLiteral("тарелка %1").arg(i % 40, 3, 10, QLatin1Char('0'))
                                               : QStringLiteral("Тарелка %1").arg(i % 60, 3, 10, QLatin1Char('0'));
            goods << b.goods(name, {{"ParentID", i % 3 == 0 ? group : 0}});
        }
        int doc = 0;
        const auto move = [&](const QDateTime& at, int part, int sklad, int tovar, double kolvo, double cena) {
            ++doc;
            for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
                b.insert(QLatin1String(reg), {{"dt_record", at},
                                              {"num_part", part},
                                              {"id_sklad", sklad},
                                              {"id_tovar", tovar},
                                              {"kod_vid_doc", kolvo > 0 ? kind::Prichod : kind::Raschod},
                                              {"id_doc", doc},
                                              {"kolvo", kolvo},
                                              {"cena", cena},
                                              {"summa", roundTo(kolvo * cena, 2)},
                                              {"NDS_summa", 0.0},
                                              {"NDSinSumma", 0}});
        };
        // Batches in several warehouses at several prices, before and after
        // the closing, part of them sold, some whole.
        for (int i = 0; i < goods.size(); ++i) {
            if (i % 11 == 5)
                continue; // never received
            for (int n = 0; n <= i % 3; ++n) {
                const QDateTime at(QDate(2024, 2, 1).addDays(40 * n + i % 9), QTime(9, 0));
                const int part = b.batch(supplier, at);
                const int sklad = sklads[(i + n) % 3];
                const double cena = 10 + (i % 5) + n * 2.5;
                move(at, part, sklad, goods[i], 10 + i % 4, cena);
                if ((i + n) % 4 == 0)
                    move(at.addDays(20), part, sklad, goods[i], -(10 + i % 4), cena); // sold whole
                else if ((i + n) % 4 == 1)
                    move(at.addDays(10), part, sklad, goods[i], -2.5, cena);
            }
        }
        // The closing: the balance register's rows before it summed into
        // opening rows; the movements keep theirs.
        db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, "
                                "id_doc, kolvo, cena, summa, NDS_summa, NDSinSumma) SELECT :pClosing, num_part, "
                                "id_sklad, id_tovar, %1, 0, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), NDSinSumma "
                                "FROM tRegDvigToROL WHERE dt_record<:pClosing GROUP BY num_part, id_sklad, id_tovar, "
                                "cena, NDSinSumma")
                     .arg(kind::Opening),
                 {{":pClosing", kFirstPageClosing}});
        db::exec(QStringLiteral("DELETE FROM tRegDvigToROL WHERE dt_record<:pClosing"),
                 {{":pClosing", kFirstPageClosing}});
        SetParApl(par::DateZapret, kFirstPageClosing);
        tr.commit();
    }

    // The report's rows as the movements give them: the goods-movement
    // register's rows before the report's day ended, summed by batch as the
    // snapshot sums them, then by goods and price, in the report's order.
    std::vector<QVariantList> rowsFromMovements(const RepOstOptions& o) {
        QString filter;
        if (o.sklad > 0)
            filter += QStringLiteral(" AND M.id_sklad=%1").arg(o.sklad);
        if (o.tovar < 0)
            filter += QStringLiteral(" AND T.ParentID=%1").arg(-o.tovar);
        if (o.tovar > 0)
            filter += QStringLiteral(" AND T.ID=%1").arg(o.tovar);
        if (o.dataPost)
            filter += QStringLiteral(" AND M.num_part IN (SELECT P.NumPart FROM tPart P WHERE P.DatePart<:pPost)");
        // By warehouse: each warehouse's rows in the warehouses' order.
        const bool bySklad = o.rasprSclads;
        db::Query q(QStringLiteral("SELECT %3 T.kod, T.name, M.cena, SUM(M.kolvo), SUM(M.cena*M.kolvo) FROM (SELECT "
                                   "num_part, id_sklad, id_tovar, cena, ROUND(SUM(kolvo), 4) AS kolvo FROM tRegDvigTMC "
                                   "WHERE dt_record<:pEnd GROUP BY num_part, id_sklad, id_tovar, cena, NDSinSumma "
                                   "HAVING ROUND(SUM(kolvo), 4)<>0) M, tTovar T, tSklad W WHERE M.id_tovar=T.ID AND "
                                   "W.ID=M.id_sklad%1 GROUP BY %4 T.ID, T.kod, T.name, M.cena ORDER BY %5 %2, T.ID, "
                                   "M.cena")
                        .arg(filter, db::ci(QStringLiteral("T.name")), bySklad ? QStringLiteral("M.id_sklad,") : QString(),
                             bySklad ? QStringLiteral("W.ID, W.name, M.id_sklad,") : QString(),
                             bySklad ? QStringLiteral("W.name, W.ID,") : QString()));
        if (o.dataPost)
            q.exec({{":pEnd", db::periodEnd(o.date.date())}, {":pPost", db::periodEnd(o.datePost)}});
        else
            q.exec({{":pEnd", db::periodEnd(o.date.date())}});
        std::vector<QVariantList> rows;
        const int at = bySklad ? 1 : 0;
        while (q.next()) {
            QVariantList r{q.value(at).toInt(), q.value(at + 1).toString(), q.value(at + 2).toDouble(),
                           roundTo(q.value(at + 3).toDouble(), 4), roundTo(q.value(at + 4).toDouble(), 4)};
            if (bySklad)
                r.prepend(q.value(0).toInt());
            rows.push_back(r);
        }
        return rows;
    }

    // The rows a report holds: (the warehouse,) kod, name, price, quantity,
    // value.
    static std::vector<QVariantList> rowsOf(const ui::ReportProject& rep, bool bySklad) {
        const auto* c = rep.data().connection(bySklad ? QStringLiteral("RvDSConSlave") : QStringLiteral("RvDSConMaster"));
        std::vector<QVariantList> rows;
        if (!c)
            return rows;
        const auto col = [&](const char* name) { return int(c->columns.indexOf(QLatin1String(name))); };
        for (const QVariantList& r : c->rows) {
            QVariantList row{r[col("kod")].toInt(), r[col("name")].toString(), r[col("Cena")].toDouble(),
                             roundTo(r[col("kt")].toDouble(), 4), roundTo(r[col("st")].toDouble(), 4)};
            if (bySklad)
                row.prepend(r[col("id_sklad")].toInt());
            rows.push_back(row);
        }
        return rows;
    }

    test::TestProgramFolder folder;
    QList<int> sklads, goods;
    int group = 0;
};

TEST_F(RepOstFirstPageTest, TheFirstPageIsTheWholeReportsBeginningAndTheWholeIsTheMovements) {
    const struct {
        const char* what;
        std::function<void(RepOstOptions&)> set;
        bool firstPart; // must be read as a first page: many more rows than a page holds
    } cases[] = {
        {"every warehouse", [](RepOstOptions&) {}, true},
        {"one warehouse", [&](RepOstOptions& o) { o.sklad = sklads[1]; }, false},
        {"a group", [&](RepOstOptions& o) { o.tovar = -group; }, false},
        {"one goods item of several batches", [&](RepOstOptions& o) { o.tovar = goods[2]; }, false},
        {"by warehouse", [](RepOstOptions& o) { o.rasprSclads = true; }, true},
        {"by warehouse, a group", [&](RepOstOptions& o) {
             o.rasprSclads = true;
             o.tovar = -group;
         }, false},
        {"by warehouse, received before a day", [](RepOstOptions& o) {
             o.rasprSclads = true;
             o.dataPost = true;
             o.datePost = QDate(2024, 3, 20);
         }, false},
        {"before the closing", [](RepOstOptions& o) { o.date = QDateTime(QDate(2024, 3, 20), QTime(23, 59, 59)); },
         false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        RepOstOptions o;
        o.date = kFirstPageDate;
        t.set(o);
        const std::vector<QVariantList> expected = rowsFromMovements(o);
        ASSERT_FALSE(expected.empty());

        test::MessageHook hook;
        auto rep = RepOstLogic::stockReport(o);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
        if (t.firstPart) {
            EXPECT_TRUE(rep->isFirstPart());
        }
        // A first part holds more rows than a page; a report read whole, all.
        if (rep->isFirstPart()) {
            const std::vector<QVariantList> first = rowsOf(*rep, o.rasprSclads);
            ASSERT_LE(first.size(), expected.size());
            EXPECT_GE(first.size(), 60u);
            EXPECT_EQ(first, std::vector<QVariantList>(expected.begin(), expected.begin() + first.size()));
        }

        const std::shared_ptr<const ui::RenderedReport> shown = rep->render();
        const std::shared_ptr<const ui::RenderedReport> whole = shown->whole();
        EXPECT_EQ(test::firstPageOf(*shown), test::firstPageOf(*whole));
        rep->bindWhole();
        EXPECT_FALSE(rep->isFirstPart());
        EXPECT_EQ(rowsOf(*rep, o.rasprSclads), expected);
        double total = 0;
        for (const QVariantList& r : expected)
            total += r.last().toDouble();
        EXPECT_TRUE(whole->html().contains(formatFloat(QStringLiteral("#,##0.00"), total)));
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")).toInt(), 0);
    }
}

// The preview shows the first page at once, then takes the whole report
// while it counts the pages: every page of it, the count in the footer, and
// printing and saving from the whole report.
TEST_F(RepOstFirstPageTest, ThePreviewShowsTheFirstPageThenCountsTheWholeReport) {
    RepOstOptions o;
    o.date = kFirstPageDate;
    auto rep = RepOstLogic::stockReport(o);
    ASSERT_TRUE(rep);
    ASSERT_TRUE(rep->isFirstPart());
    const std::shared_ptr<const ui::RenderedReport> shown = rep->render();
    const int wholePages = shown->whole()->pageCount();
    ASSERT_GT(wholePages, 1);

    ui::ReportPreview preview(rep->render(), 100);
    ui::ReportPageView* view = preview.view();
    EXPECT_TRUE(view->report()->isFirstPart());
    EXPECT_EQ(view->pageCount(), 1);
    EXPECT_FALSE(view->pagesComplete());
    test::layOutAllPages(*view);
    EXPECT_FALSE(view->report()->isFirstPart());
    EXPECT_EQ(view->pageCount(), wholePages);

    // A page past the first, asked for at once, is the whole report's.
    ui::ReportPreview second(rep->render(), 100);
    second.view()->setCurrentPage(2);
    EXPECT_FALSE(second.view()->report()->isFirstPart());
    EXPECT_EQ(second.view()->currentPage(), 2);
}

} // namespace
