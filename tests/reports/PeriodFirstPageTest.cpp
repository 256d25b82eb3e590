// The period reports that show their first page before the whole period is
// read: the first part's rows are the whole report's first groups, row for
// row, page 1 is drawn the same, and the whole report is every row.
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

// A connection of a report and the column that says which group of the
// report's order its row stands in.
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

// The rows of a connection whose group is one of `keys` (all without keys),
// in their order.
QList<QVariantList> rowsIn(const ui::ReportProject& rep, const Grouped& g, const QSet<QString>& keys = {}) {
    const auto& c = test::rowsOf(rep, QString::fromLatin1(g.connection));
    const int k = test::columnOf(c, QString::fromLatin1(g.key));
    QList<QVariantList> out;
    for (const QVariantList& r : c.rows)
        if (keys.isEmpty() || keys.contains(r[k].toString()))
            out << rounded(r);
    return out;
}

QStringList keysOf(const ui::ReportProject& rep, const Grouped& g) {
    const auto& c = test::rowsOf(rep, QString::fromLatin1(g.connection));
    const int k = test::columnOf(c, QString::fromLatin1(g.key));
    QStringList out;
    for (const QVariantList& r : c.rows)
        out << r[k].toString();
    return out;
}

TEST_F(PeriodFirstPageTest, TheFirstPartIsTheWholeReportsFirstGroupsAndTheWholeIsEveryRow) {
    using Set = std::function<void(RepSaleOptions&, const PeriodData&)>;
    const struct {
        const char* what;
        Set set;
        Grouped groups;              // the groups of the report's order
        std::vector<Grouped> within; // their rows
        bool firstPart;              // more rows than a page holds in the first days
    } cases[] = {
        {"sales by dates", [](RepSaleOptions&, const PeriodData&) {}, {"RvDataMaster", "MastDateREAL"},
         {{"RvDSSale", "DateREAL"}}, true},
        {"sales by dates, one warehouse and a goods group",
         [](RepSaleOptions& o, const PeriodData& d) {
             o.sklad = d.sklads[0];
             o.tovar = -d.goodsGroup(QStringLiteral("Продукты"));
         },
         {"RvDataMaster", "MastDateREAL"}, {{"RvDSSale", "DateREAL"}}, true},
        {"sales by dates, a buyer group over a stretch",
         [](RepSaleOptions& o, const PeriodData& d) {
             o.ka = -d.kontraGroup(QStringLiteral("Оптовики"));
             o.beg = o.beg.addDays(10);
             o.end = o.end.addDays(-20);
         },
         {"RvDataMaster", "MastDateREAL"}, {{"RvDSSale", "DateREAL"}}, false},
        {"sales by dates, one goods item", [](RepSaleOptions& o, const PeriodData& d) { o.tovar = d.real[3].tovar; },
         {"RvDataMaster", "MastDateREAL"}, {{"RvDSSale", "DateREAL"}}, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        RepSaleOptions o;
        o.beg = beg();
        o.end = end();
        o.kind = repsale::Sales;
        o.extra = repsale::ByDates;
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
        const QStringList wholeKeys = keysOf(*whole, t.groups);
        ASSERT_FALSE(wholeKeys.isEmpty());

        // The first part's groups are the whole report's first ones, each
        // with every row of it.
        const QStringList firstKeys = keysOf(*rep, t.groups);
        ASSERT_FALSE(firstKeys.isEmpty());
        ASSERT_LE(firstKeys.size(), wholeKeys.size());
        EXPECT_EQ(firstKeys, wholeKeys.mid(0, firstKeys.size()));
        const QSet<QString> shownKeys(firstKeys.begin(), firstKeys.end());
        EXPECT_EQ(rowsIn(*rep, t.groups, shownKeys), rowsIn(*whole, t.groups, shownKeys));
        int firstRows = 0;
        for (const Grouped& g : t.within) {
            EXPECT_EQ(rowsIn(*rep, g, shownKeys), rowsIn(*whole, g, shownKeys)) << g.connection;
            firstRows += rep->data().rowCount(QString::fromLatin1(g.connection));
        }
        if (rep->isFirstPart()) {
            EXPECT_LT(firstKeys.size(), wholeKeys.size());
            EXPECT_GE(firstRows, 60);
        } else {
            EXPECT_EQ(firstKeys, wholeKeys);
        }

        // Page 1 the same, every page of the whole report printed from it.
        const auto shown = rep->render();
        EXPECT_EQ(test::firstPageOf(*shown), test::firstPageOf(*whole->render()));
        EXPECT_EQ(shown->whole()->pageCount(), whole->render()->pageCount());
        rep->bindWhole();
        EXPECT_FALSE(rep->isFirstPart());
        EXPECT_EQ(keysOf(*rep, t.groups), wholeKeys);
        EXPECT_EQ(rowsIn(*rep, t.groups), rowsIn(*whole, t.groups));
        for (const Grouped& g : t.within)
            EXPECT_EQ(rowsIn(*rep, g), rowsIn(*whole, g)) << g.connection;
    }
}

} // namespace
