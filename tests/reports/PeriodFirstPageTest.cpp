// The period reports that show their first page before the whole period is
// read: the first part's rows are the whole report's first rows, in the
// order shown, page 1 is drawn the same, and the whole report is every row.
#include "core/db/Query.h"
#include "core/util/Rounding.h"
#include "reports/RepSaleLogic.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/FirstPageImage.h"
#include "tests/reports/PeriodTest.h"

#include <functional>

using namespace lv;
using namespace lv::reports;
using lv::test::PeriodData;

namespace {

class PeriodFirstPageTest : public test::PeriodTest {};

// A connection of a report and the column that links its rows to their
// group.
struct Grouped {
    const char* connection;
    const char* key;
};

// A row with its sums to a ten-thousandth: a server adds the same values in
// an order of its own.
QVariantList rounded(QVariantList r) {
    for (QVariant& v : r)
        if (v.typeId() == QMetaType::Double)
            v = roundTo(v.toDouble(), 4);
    return r;
}

// The rows of a connection, in their order.
QList<QVariantList> rowsIn(const ui::ReportProject& rep, const char* connection) {
    QList<QVariantList> out;
    for (const QVariantList& r : test::rowsOf(rep, QString::fromLatin1(connection)).rows)
        out << rounded(r);
    return out;
}

// The rows of a report in the order it shows them: each group's row, then
// the rows of the group (linked by its key); a group without rows is not
// shown.
QList<QVariantList> shownRows(const ui::ReportProject& rep, const Grouped& groups, const Grouped& within) {
    const auto& master = test::rowsOf(rep, QString::fromLatin1(groups.connection));
    const auto& detail = test::rowsOf(rep, QString::fromLatin1(within.connection));
    const int mk = test::columnOf(master, QString::fromLatin1(groups.key));
    const int dk = test::columnOf(detail, QString::fromLatin1(within.key));
    QList<QVariantList> out;
    for (const QVariantList& m : master.rows) {
        QList<QVariantList> rows;
        for (const QVariantList& d : detail.rows)
            if (d[dk].toString() == m[mk].toString())
                rows << rounded(d);
        if (!rows.isEmpty())
            out << rounded(m) << rows;
    }
    return out;
}

TEST_F(PeriodFirstPageTest, TheFirstPartIsTheWholeReportsBeginningAndTheWholeIsEveryRow) {
    using Set = std::function<void(RepSaleOptions&, const PeriodData&)>;
    const Grouped days{"RvDataMaster", "MastDateREAL"}, daysRows{"RvDSSale", "DateREAL"};
    const Grouped suppliers{"RvDataMaster", "ID"}, suppliersRows{"RvDSSale", "ID_KA"};
    const auto byDates = [](RepSaleOptions& o) {
        o.kind = repsale::Sales;
        o.extra = repsale::ByDates;
    };
    const struct {
        const char* what;
        Set set;
        Grouped groups; // the groups of the report's order
        Grouped within; // their rows
        bool firstPart; // more rows than a page holds in the first groups
    } cases[] = {
        {"sales by dates", [&](RepSaleOptions& o, const PeriodData&) { byDates(o); }, days, daysRows, true},
        {"sales by dates, one warehouse and a goods group",
         [&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.sklad = d.sklads[0];
             o.tovar = -d.goodsGroup(QStringLiteral("Продукты"));
         },
         days, daysRows, true},
        {"sales by dates, a buyer group over a stretch",
         [&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.ka = -d.kontraGroup(QStringLiteral("Оптовики"));
             o.beg = o.beg.addDays(10);
             o.end = o.end.addDays(-20);
         },
         days, daysRows, false},
        {"sales by dates, one goods item",
         [&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.tovar = d.real[3].tovar;
         },
         days, daysRows, false},
        {"receipts", [](RepSaleOptions& o, const PeriodData&) { o.kind = repsale::Receipts; }, suppliers,
         suppliersRows, true},
        {"receipts by dates",
         [](RepSaleOptions& o, const PeriodData&) {
             o.kind = repsale::Receipts;
             o.showPrib = true;
         },
         suppliers, suppliersRows, true},
        {"receipts by documents, one warehouse, at a price type",
         [](RepSaleOptions& o, const PeriodData& d) {
             o.kind = repsale::Receipts;
             o.proect = true;
             o.sklad = d.sklads[0];
             o.typeCen = db::scalar(QStringLiteral("SELECT MIN(Id_TypeCen) FROM tCena")).toInt();
         },
         suppliers, suppliersRows, false},
        {"receipts of one supplier, a goods group",
         [](RepSaleOptions& o, const PeriodData& d) {
             o.kind = repsale::Receipts;
             o.ka = d.partSupplier.begin().value();
             o.tovar = -d.goodsGroup(QStringLiteral("Продукты"));
         },
         suppliers, suppliersRows, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        RepSaleOptions o;
        o.beg = beg();
        o.end = end();
        t.set(o, data);

        test::MessageHook hook;
        auto rep = RepSaleLogic::report(o);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
        if (t.firstPart) {
            EXPECT_TRUE(rep->isFirstPart());
        }
        // The whole report, read as it was before any first part: the same
        // statements over the whole period.
        auto whole = RepSaleLogic::report(o);
        ASSERT_TRUE(whole);
        whole->bindWhole();
        const QList<QVariantList> wholeRows = shownRows(*whole, t.groups, t.within);
        ASSERT_FALSE(wholeRows.isEmpty());

        // The first part shows the whole report's first groups and rows,
        // row for row; a group it holds no row of is the whole's next.
        const QList<QVariantList> firstRows = shownRows(*rep, t.groups, t.within);
        ASSERT_FALSE(firstRows.isEmpty());
        ASSERT_LE(firstRows.size(), wholeRows.size());
        EXPECT_EQ(firstRows, wholeRows.mid(0, firstRows.size()));
        const QList<QVariantList> groups = rowsIn(*rep, t.groups.connection);
        EXPECT_EQ(groups, rowsIn(*whole, t.groups.connection).mid(0, groups.size()));
        if (rep->isFirstPart()) {
            EXPECT_LT(firstRows.size(), wholeRows.size());
            EXPECT_GE(rep->data().rowCount(QString::fromLatin1(t.within.connection)), 60);
        } else {
            EXPECT_EQ(firstRows, wholeRows);
        }

        // Page 1 the same, every page of the whole report printed from it.
        const auto shown = rep->render();
        EXPECT_EQ(test::firstPageOf(*shown), test::firstPageOf(*whole->render()));
        EXPECT_EQ(shown->whole()->pageCount(), whole->render()->pageCount());
        rep->bindWhole();
        EXPECT_FALSE(rep->isFirstPart());
        EXPECT_EQ(rowsIn(*rep, t.groups.connection), rowsIn(*whole, t.groups.connection));
        EXPECT_EQ(rowsIn(*rep, t.within.connection), rowsIn(*whole, t.within.connection));
    }
}

} // namespace
