// The period reports that show their first page before the whole period is
// read: the first part's rows are the whole report's first rows, in the
// order shown, page 1 is drawn the same, and the whole report is every row.
#include "core/db/Query.h"
#include "core/util/Rounding.h"
#include "reports/RepDDSLogic.h"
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

// A level of a report's groups: its connection and the columns that link
// each of its rows to its group's row (none at the top).
struct Level {
    const char* connection;
    QStringList groupKeys, keys;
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
// the rows of the group (linked by its keys), level by level; a group without
// rows is not shown.
void appendShown(const ui::ReportProject& rep, const QList<Level>& levels, int at,
                 const ui::ReportData::Connection* group, const QVariantList* groupRow, QList<QVariantList>& out) {
    const Level& level = levels[at];
    const auto& rows = test::rowsOf(rep, QString::fromLatin1(level.connection));
    for (const QVariantList& r : rows.rows) {
        bool linked = true;
        for (qsizetype k = 0; group && k < level.keys.size(); ++k)
            linked = linked && r[test::columnOf(rows, level.keys[k])].toString() ==
                                   (*groupRow)[test::columnOf(*group, level.groupKeys[k])].toString();
        if (!linked)
            continue;
        if (at + 1 == levels.size()) {
            out << rounded(r);
            continue;
        }
        QList<QVariantList> within;
        appendShown(rep, levels, at + 1, &rows, &r, within);
        if (!within.isEmpty())
            out << rounded(r) << within;
    }
}

QList<QVariantList> shownRows(const ui::ReportProject& rep, const QList<Level>& levels) {
    QList<QVariantList> out;
    appendShown(rep, levels, 0, nullptr, nullptr, out);
    return out;
}

using MakeReport =
    std::function<std::unique_ptr<ui::ReportProject>(const QDateTime& beg, const QDateTime& end, const PeriodData&)>;

// A report of the period with the case's choices, made by the report's logic.
template <typename Options, typename Logic>
MakeReport periodReport(const std::function<void(Options&, const PeriodData&)>& set) {
    return [set](const QDateTime& beg, const QDateTime& end, const PeriodData& d) {
        Options o;
        o.beg = beg;
        o.end = end;
        set(o, d);
        return Logic::report(o);
    };
}

MakeReport sales(const std::function<void(RepSaleOptions&, const PeriodData&)>& set) {
    return periodReport<RepSaleOptions, RepSaleLogic>(set);
}

using SetSettlements = std::function<void(RepDDSOptions&, const PeriodData&)>;

MakeReport settlements(const SetSettlements& set) {
    return periodReport<RepDDSOptions, RepDDSLogic>(set);
}

MakeReport settlementsByDeskAndDay(const SetSettlements& set) {
    return settlements([set](RepDDSOptions& o, const PeriodData& d) {
        o.bank = o.tovar = false;
        o.byDate = o.groupKassa = true;
        set(o, d);
    });
}

// The settlements by document, and what else `set` chooses.
MakeReport settlementsByDocument(const SetSettlements& set) {
    return settlements([set](RepDDSOptions& o, const PeriodData& d) {
        o.docDvig = true;
        set(o, d);
    });
}

TEST_F(PeriodFirstPageTest, TheFirstPartIsTheWholeReportsBeginningAndTheWholeIsEveryRow) {
    const QList<Level> days{{"RvDataMaster"}, {"RvDSSale", {"MastDateREAL"}, {"DateREAL"}}};
    const QList<Level> suppliers{{"RvDataMaster"}, {"RvDSSale", {"ID"}, {"ID_KA"}}};
    const QList<Level> desksDays{{"RvDSMast"},
                                 {"RvDSMastD", {"ID"}, {"type_mhd"}},
                                 {"RvBABOS", {"type_mhd", "DateRec"}, {"type_mhd", "DateRec"}}};
    const QList<Level> documents{{"RvBABOS"}};
    const auto byDates = [](RepSaleOptions& o) {
        o.kind = repsale::Sales;
        o.extra = repsale::ByDates;
    };
    const struct {
        const char* what;
        MakeReport run;
        QList<Level> levels; // the groups of the report's order, down to their rows
        bool firstPart;      // more rows than a page holds in the first groups
    } cases[] = {
        {"sales by dates", sales([&](RepSaleOptions& o, const PeriodData&) { byDates(o); }), days, true},
        {"sales by dates, one warehouse and a goods group", sales([&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.sklad = d.sklads[0];
             o.tovar = -d.goodsGroup(QStringLiteral("Продукты"));
         }),
         days, true},
        {"sales by dates, a buyer group over a stretch", sales([&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.ka = -d.kontraGroup(QStringLiteral("Оптовики"));
             o.beg = o.beg.addDays(10);
             o.end = o.end.addDays(-20);
         }),
         days, false},
        {"sales by dates, one goods item", sales([&](RepSaleOptions& o, const PeriodData& d) {
             byDates(o);
             o.tovar = d.real[3].tovar;
         }),
         days, false},
        {"receipts", sales([](RepSaleOptions& o, const PeriodData&) { o.kind = repsale::Receipts; }), suppliers, true},
        {"receipts by dates", sales([](RepSaleOptions& o, const PeriodData&) {
             o.kind = repsale::Receipts;
             o.showPrib = true;
         }),
         suppliers, true},
        {"receipts by documents, one warehouse, at a price type", sales([](RepSaleOptions& o, const PeriodData& d) {
             o.kind = repsale::Receipts;
             o.proect = true;
             o.sklad = d.sklads[0];
             o.typeCen = db::scalar(QStringLiteral("SELECT MIN(Id_TypeCen) FROM tCena")).toInt();
         }),
         suppliers, false},
        {"receipts of one supplier, a goods group", sales([](RepSaleOptions& o, const PeriodData& d) {
             o.kind = repsale::Receipts;
             o.ka = d.partSupplier.begin().value();
             o.tovar = -d.goodsGroup(QStringLiteral("Продукты"));
         }),
         suppliers, false},
        {"settlements by cash desk and day", settlementsByDeskAndDay([](RepDDSOptions&, const PeriodData&) {}),
         desksDays, true},
        // Fewer rows than a page at the first desk: the part reads on into the next.
        {"settlements by cash desk and day, receipts and cash orders",
         settlementsByDeskAndDay(
             [](RepDDSOptions& o, const PeriodData&) { o.docs = {true, false, false, true, false, false}; }),
         desksDays, true},
        {"settlements by cash desk and day, cash orders alone, one user",
         settlementsByDeskAndDay([](RepDDSOptions& o, const PeriodData& d) {
             o.docs = {false, false, false, true, false, false};
             o.user = d.users[1];
         }),
         desksDays, false},
        {"settlements by cash desk and day, a counterparty group over a stretch",
         settlementsByDeskAndDay([](RepDDSOptions& o, const PeriodData& d) {
             o.ka = -d.kontraGroup(QStringLiteral("Оптовики"));
             o.beg = o.beg.addDays(10);
             o.end = o.end.addDays(-20);
         }),
         desksDays, false},
        {"settlements by document", settlementsByDocument([](RepDDSOptions&, const PeriodData&) {}), documents, true},
        {"settlements by document, sales alone", settlementsByDocument([](RepDDSOptions& o, const PeriodData&) {
             o.docs = {false, false, true, false, false, false};
         }),
         documents, true},
        {"settlements by document, one counterparty at the bank over a stretch",
         settlementsByDocument([](RepDDSOptions& o, const PeriodData& d) {
             o.kassa = o.tovar = false;
             o.ka = d.money[5].ka;
             o.beg = o.beg.addDays(10);
             o.end = o.end.addDays(-20);
         }),
         documents, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        test::MessageHook hook;
        auto rep = t.run(beg(), end(), data);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
        if (t.firstPart) {
            EXPECT_TRUE(rep->isFirstPart());
        }
        // The whole report, read as it was before any first part: the same
        // statements over the whole period.
        auto whole = t.run(beg(), end(), data);
        ASSERT_TRUE(whole);
        whole->bindWhole();
        const QList<QVariantList> wholeRows = shownRows(*whole, t.levels);
        ASSERT_FALSE(wholeRows.isEmpty());

        // The first part shows the whole report's first groups and rows,
        // row for row; a group it holds no row of is the whole's next.
        const QList<QVariantList> firstRows = shownRows(*rep, t.levels);
        ASSERT_FALSE(firstRows.isEmpty());
        ASSERT_LE(firstRows.size(), wholeRows.size());
        EXPECT_EQ(firstRows, wholeRows.mid(0, firstRows.size()));
        const QList<Level> groupLevels = t.levels.mid(0, t.levels.size() - 1);
        if (!groupLevels.isEmpty()) {
            const QList<QVariantList> groups = shownRows(*rep, groupLevels);
            EXPECT_EQ(groups, shownRows(*whole, groupLevels).mid(0, groups.size()));
        }
        if (rep->isFirstPart()) {
            EXPECT_LT(firstRows.size(), wholeRows.size());
            EXPECT_GE(rep->data().rowCount(QString::fromLatin1(t.levels.last().connection)), 60);
        } else {
            EXPECT_EQ(firstRows, wholeRows);
        }

        // Page 1 the same, every page of the whole report printed from it.
        const auto shown = rep->render();
        EXPECT_EQ(test::firstPageOf(*shown), test::firstPageOf(*whole->render()));
        EXPECT_EQ(shown->whole()->pageCount(), whole->render()->pageCount());
        rep->bindWhole();
        EXPECT_FALSE(rep->isFirstPart());
        for (const Level& level : t.levels)
            EXPECT_EQ(rowsIn(*rep, level.connection), rowsIn(*whole, level.connection)) << level.connection;
    }
}

} // namespace
