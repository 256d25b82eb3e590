// The sales and receipts reports on a generated period: every variant's
// totals and groups against the registers summed with the same filters.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "reports/RepSaleLogic.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <functional>

using namespace lv;
using namespace lv::reports;
using lv::test::PeriodData;

namespace {

// The expected figures are summed in memory from the fixture's generated rows (data.real for
// sales, data.moves for stock moves), through the predicates salesRow and receiptRow. The reports
// get the same options and must arrive at the same sums, so a filter added to RepSaleOptions needs
// its counterpart in those predicates.
class RepSaleTest : public test::PeriodTest {
protected:
    // Options over the whole generated period with no filter chosen. Each case narrows them
    // afterwards.
    RepSaleOptions base(int kind) const {
        RepSaleOptions o;
        o.beg = beg();
        o.end = end();
        o.kind = kind;
        o.typeCenText = QStringLiteral("По поступлению на склад");
        return o;
    }
};

// The filters a case sets, applied to the options.
using Filter = std::function<void(RepSaleOptions&, const PeriodData&)>;
// The text names the case in a failure trace, and the function edits options already filled by
// base().
struct FilterCase {
    const char* what;
    Filter set;
};

// Filters every kind shares: the period, a warehouse, a counterparty or its
// group, goods or a goods group.
std::vector<FilterCase> commonFilters() {
    // The sign of tovar picks its meaning: a positive value is one goods item, a negative one is a
    // group's ID negated, and zero leaves goods unfiltered. Both the sales and the receipts test
    // run these cases and assert a total above zero, so a case added here must select rows in both
    // registers.
    return {
        {"everything", [](RepSaleOptions&, const PeriodData&) {}},
        {"a stretch of the period",
         [](RepSaleOptions& o, const PeriodData&) {
             // Moves the bounds relative to those base() set, 20 days in from the start and 30
             // from the end, so it only works on options that already have a period.
             o.beg = o.beg.addDays(20);
             o.end = o.end.addDays(-30);
         }},
        {"one warehouse", [](RepSaleOptions& o, const PeriodData& d) { o.sklad = d.sklads[1]; }},
        {"goods group with subgroups",
         [](RepSaleOptions& o, const PeriodData& d) { o.tovar = -d.goodsGroup(QStringLiteral("Продукты")); }},
        {"goods group at the bottom",
         [](RepSaleOptions& o, const PeriodData& d) { o.tovar = -d.goodsGroup(QStringLiteral("Сыры")); }},
        {"one goods item", [](RepSaleOptions& o, const PeriodData& d) { o.tovar = d.real[3].tovar; }},
        {"warehouse and goods group",
         [](RepSaleOptions& o, const PeriodData& d) {
             // Both conditions must hold at once, which would expose a report that lets one filter
             // replace the other.
             o.sklad = d.sklads[0];
             o.tovar = -d.goodsGroup(QStringLiteral("Молочные"));
         }},
    };
}

// Decides whether a generated sales row belongs in the expected sums. Both period bounds are
// inclusive, and a warehouse of zero or less means any warehouse.
bool salesRow(const PeriodData& d, const RepSaleOptions& o, const PeriodData::Real& r) {
    if (r.dt < o.beg || r.dt > o.end || (o.sklad > 0 && r.sklad != o.sklad) || !d.kontraMatch(r.ka, o.ka) ||
        !d.goodsMatch(r.tovar, o.tovar))
        return false;
    // A project narrows the rows only when proect is set and proectId is positive; proect alone
    // merely groups them. The lookup key holds the document kind in the upper 32 bits and its ID
    // in the lower ones, since IDs can repeat between kinds: kind 10 with document 5 gives 10 ×
    // 4294967296 + 5 = 42949672965. The cast comes before the shift because a 32-bit int can't be
    // shifted by 32.
    return !(o.proect && o.proectId > 0) || d.docProject.value(quint64(r.kind) << 32 | quint64(r.doc)) == o.proectId;
}

// Expected sums are keyed by text because sumsBy returns its groups under text keys.
QString key(int id) {
    return QString::number(id);
}

// Runs 10 filters against 9 variants, 90 reports in all. Each pass sums the register rows first,
// then checks the layout name and the datasets that layout fills.
TEST_F(RepSaleTest, SalesTotalsEqualTheRegisterForEveryFilterAndVariant) {
    std::vector<FilterCase> filters = commonFilters();
    // ka follows the same sign rule as tovar: positive for one counterparty, negative for a group.
    filters.push_back({"one buyer", [](RepSaleOptions& o, const PeriodData& d) { o.ka = d.real[0].ka; }});
    filters.push_back({"buyer group with subgroups", [](RepSaleOptions& o, const PeriodData& d) {
                           o.ka = -d.kontraGroup(QStringLiteral("Оптовики"));
                       }});
    filters.push_back({"buyer group at the bottom", [](RepSaleOptions& o, const PeriodData& d) {
                           o.ka = -d.kontraGroup(QStringLiteral("Крупные"));
                       }});

    // Pairs a set of switches with the layout they must lead to. A layout may appear twice,
    // because different switches can end in the same one.
    struct Variant {
        const char* report;
        std::function<void(RepSaleOptions&, const PeriodData&)> set;
    };
    const Variant variants[] = {
        {"RepSaleTMC", [](RepSaleOptions&, const PeriodData&) {}},
        {"RepSaleDate_F3", [](RepSaleOptions& o, const PeriodData&) { o.extra = repsale::ByDates; }},
        {"RepSaleKA_F4", [](RepSaleOptions& o, const PeriodData&) { o.extra = repsale::ByBuyers; }},
        {"RepSaleTov_F6", [](RepSaleOptions& o, const PeriodData&) { o.extra = repsale::ByGoods; }},
        {"RepSalePrib", [](RepSaleOptions& o, const PeriodData&) { o.showPrib = true; }},
        {"RepSale_F2", [](RepSaleOptions& o, const PeriodData&) { o.proect = true; }},
        {"RepSaleSKD", [](RepSaleOptions& o, const PeriodData&) { o.skidka = true; }},
        {"RepSaleTMC",
         [](RepSaleOptions& o, const PeriodData& d) {
             // With a project chosen, the report goes back to the plain RepSaleTMC layout; proect
             // without an ID gives RepSale_F2, grouped by project.
             o.proect = true;
             o.proectId = d.projects[1];
             o.proectText = QStringLiteral("Опт");
         }},
        {"RepSaleSKD",
         [](RepSaleOptions& o, const PeriodData& d) {
             // The discount layout must stay in force when a project filter is added.
             o.proect = o.skidka = true;
             o.proectId = d.projects[0];
         }},
    };
    // Collects messages over the whole loop; the check after it demands that no combination raised
    // one.
    test::MessageHook hook;
    for (const FilterCase& f : filters)
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(f.what) + " / " + v.report);
            RepSaleOptions o = base(repsale::Sales);
            // Both setters have to run before the expected sums, because salesRow reads the
            // finished options, including the project that a variant may set.
            f.set(o, data);
            v.set(o, data);

            double total = 0, profit = 0;
            QHash<QString, double> byDay, byBuyer, byGoods, byProject;
            QSet<QString> lines; // kod/price pairs: one line each
            QSet<QString> returns;
            for (const auto& r : data.real) {
                if (!salesRow(data, o, r))
                    continue;
                const double s = r.kolvo * r.cenaR;
                total += s;
                // Profit is quantity times the gap between sale price and cost: 3 pieces at 120
                // that cost 100 add 60.
                profit += r.kolvo * (r.cenaR - r.cenaP);
                byDay[r.dt.date().toString(Qt::ISODate)] += s;
                byBuyer[key(r.ka)] += s;
                byGoods[key(r.tovar)] += s;
                byProject[key(data.docProject.value(quint64(r.kind) << 32 | quint64(r.doc)))] += s;
                // Kind 10 marks a return. The set keeps one entry per document and goods item, so
                // a return that lists the same item in several rows counts once, as it does in the
                // report.
                if (r.kind == 10)
                    returns << key(r.doc) + QLatin1Char('/') + key(r.tovar);
            }
            // Without this, an empty selection would match an empty report and the case would
            // prove nothing.
            ASSERT_GT(total, 0) << "the case selects no sales";

            auto rep = RepSaleLogic::salesReport(o);
            ASSERT_TRUE(rep);
            // Every row, as printed: a long report's preview shows its first
            // page first.
            rep->bindWhole();
            // Stops here on a wrong layout, since the branches below read columns that belong to
            // particular layouts.
            ASSERT_EQ(rep->reportName(), QString::fromLatin1(v.report));
            const QString report = rep->reportName();
            const QString detail = QStringLiteral("RvDSSale");
            const QString master = QStringLiteral("RvDataMaster");
            if (report == QLatin1String("RepSaleDate_F3")) {
                // Headings and detail rows are summed separately, so a lost or doubled detail row
                // shows up even where the heading is right.
                test::expectSums(
                    test::sumsBy(*rep, master, {QStringLiteral("MastDateREAL")}, QStringLiteral("SummaDay")), byDay);
                test::expectSums(test::sumsBy(*rep, detail, {QStringLiteral("DateREAL")}, QStringLiteral("SummaR")),
                                 byDay);
            } else if (report == QLatin1String("RepSaleKA_F4")) {
                test::expectSums(test::sumsBy(*rep, master, {QStringLiteral("id_KA")}, QStringLiteral("SummaKA")),
                                 byBuyer);
                test::expectSums(test::sumsBy(*rep, detail, {QStringLiteral("id_KA")}, QStringLiteral("SummaR")),
                                 byBuyer);
            } else if (report == QLatin1String("RepSaleTov_F6")) {
                // Rounded to kopecks per goods item and per document.
                test::expectSums(test::sumsBy(*rep, master, {QStringLiteral("TovarID")}, QStringLiteral("SummaDOCUM")),
                                 byGoods, 0.0051);
                // The heading is rounded once, so half a kopeck covers it, but the document sums
                // add up one rounding each. At no more than 0.005 apiece, the allowance of 0.40
                // covers 80 documents of one item.
                const auto docs = test::sumsBy(*rep, detail, {QStringLiteral("id_tovar")}, QStringLiteral("SummaDOC"));
                for (auto it = byGoods.begin(); it != byGoods.end(); ++it)
                    EXPECT_NEAR(docs.value(it.key()), it.value(), 0.01 * 40);
                // A return is its own line, marked, under its own number.
                const auto& rows = test::rowsOf(*rep, detail);
                int marked = 0;
                for (const QVariantList& r : rows.rows)
                    marked += r[test::columnOf(rows, QStringLiteral("Vozvrat"))].toInt() == 1;
                EXPECT_EQ(marked, returns.size());
            } else {
                // The remaining layouts list the sales without day, buyer or goods headings, so
                // the whole detail column must add up to the total.
                EXPECT_NEAR(test::columnSum(*rep, detail, QStringLiteral("SummaR")), total, 0.005);
                if (report == QLatin1String("RepSalePrib")) {
                    EXPECT_NEAR(test::columnSum(*rep, detail, QStringLiteral("SumPrib")), profit, 0.005);
                }
                if (report == QLatin1String("RepSale_F2")) {
                    test::expectSums(
                        test::sumsBy(*rep, detail, {QStringLiteral("id_proect")}, QStringLiteral("SummaR")), byProject);
                    // One heading per project that has sales in the selection; a project without
                    // any must not get an empty section.
                    EXPECT_EQ(rep->data().rowCount(master), byProject.size());
                }
                // The printed grand total is the same figure.
                if (report == QLatin1String("RepSaleTMC") || report == QLatin1String("RepSale_F2")) {
                    EXPECT_TRUE(test::showsMoney(rep->renderHtml(), total));
                }
            }
        }
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
}

// showPrib stays true throughout, so each change of layout comes from the user's level or the
// stored setting, not from the request.
TEST_F(RepSaleTest, ProfitOnlyForUsersBelowLevelTwoWithoutTheBan) {
    RepSaleOptions o = base(repsale::Sales);
    o.showPrib = true;
    EXPECT_EQ(RepSaleLogic::reportName(o), QStringLiteral("RepSalePrib"));
    gUser.Level = 2;
    EXPECT_EQ(RepSaleLogic::reportName(o), QStringLiteral("RepSaleTMC"));
    gUser.Level = 1;
    EXPECT_EQ(RepSaleLogic::reportName(o), QStringLiteral("RepSalePrib"));
    // Any existing row is removed first so that the inserted value is the only one for this user
    // and element.
    db::exec(QStringLiteral("DELETE FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=13").arg(gUser.ID));
    db::exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (%1, 13, 1)")
                 .arg(gUser.ID));
    auto rep = RepSaleLogic::salesReport(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->reportName(), QStringLiteral("RepSaleTMC"));
    // The profit column must be absent from the data too, not just from the printed layout.
    EXPECT_FALSE(test::rowsOf(*rep, QStringLiteral("RvDSSale")).columns.contains(QStringLiteral("SumPrib")));
}

// Only moves of kind 1 count as receipts. A move doesn't carry its supplier here, so it is looked
// up by batch number.
bool receiptRow(const PeriodData& d, const RepSaleOptions& o, const PeriodData::Move& m) {
    return m.kind == 1 && m.dt >= o.beg && m.dt <= o.end && (o.sklad <= 0 || m.sklad == o.sklad) &&
           d.kontraMatch(d.partSupplier.value(m.part), o.ka) && d.goodsMatch(m.tovar, o.tovar);
}

TEST_F(RepSaleTest, ReceiptsTotalsEqualTheRegisterForEveryFilterAndLayout) {
    std::vector<FilterCase> filters = commonFilters();
    filters.push_back(
        {"one supplier", [](RepSaleOptions& o, const PeriodData& d) { o.ka = d.partSupplier.value(d.moves[0].part); }});
    filters.push_back({"supplier group", [](RepSaleOptions& o, const PeriodData& d) {
                           o.ka = -d.kontraGroup(QStringLiteral("Поставщики"));
                       }});
    // With a price type set, quantities are valued at that type's price at the moment of receipt
    // instead of the recorded purchase price.
    filters.push_back({"retail prices at each receipt", [](RepSaleOptions& o, const PeriodData& d) {
                           o.typeCen = d.idByName(QStringLiteral("tTypeCena"), QStringLiteral("Розничная"));
                       }});
    struct Layout {
        const char* report;
        bool byDates, byGoods, byDocs;
    };
    // The two RepPostDate_F5 entries differ only in row order, so their totals must agree.
    const Layout layouts[] = {{"RepPostTMC", false, false, false},
                              {"RepPostDate_F5", true, false, false},
                              {"RepPostDate_F5", true, true, false},
                              {"RepPost_F7", false, false, true}};
    test::MessageHook hook;
    for (const FilterCase& f : filters)
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(f.what) + " / " + l.report);
            RepSaleOptions o = base(repsale::Receipts);
            f.set(o, data);
            // Receipts reuse the sales switches with other meanings: showPrib lays out by dates,
            // skidka puts goods first within that, and proect lays out by documents.
            o.showPrib = l.byDates;
            o.skidka = l.byGoods;
            o.proect = l.byDocs;

            double total = 0;
            QHash<QString, double> bySupplier;
            for (const auto& m : data.moves) {
                if (!receiptRow(data, o, m))
                    continue;
                double price = m.cena;
                // A receipt whose goods have no price of the chosen type at that moment is left
                // out of the sums altogether, rather than counted at its purchase price.
                if (o.typeCen > 0 && !data.price(m.tovar, o.typeCen, m.dt, &price))
                    continue;
                total += m.kolvo * price;
                bySupplier[key(data.partSupplier.value(m.part))] += m.kolvo * price;
            }
            ASSERT_GT(total, 0) << "the case selects no receipts";

            auto rep = RepSaleLogic::receiptsReport(o);
            EXPECT_TRUE(rep);
            rep->bindWhole(); // every row, as printed
            EXPECT_EQ(rep->reportName(), QString::fromLatin1(l.report));
            test::expectSums(
                test::sumsBy(*rep, QStringLiteral("RvDSSale"), {QStringLiteral("ID_KA")}, QStringLiteral("SummaP")),
                bySupplier);
            // Every supplier with receipts heads a section.
            for (auto it = bySupplier.begin(); it != bySupplier.end(); ++it)
                EXPECT_TRUE(
                    test::sumsBy(*rep, QStringLiteral("RvDataMaster"), {QStringLiteral("ID")}, QStringLiteral("ID"))
                        .contains(it.key()));
            EXPECT_TRUE(test::showsMoney(rep->renderHtml(), total));
        }
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
}

TEST_F(RepSaleTest, ReceiptsByDatesOrderedByDateOrByGoods) {
    RepSaleOptions o = base(repsale::Receipts);
    o.showPrib = true;
    // Builds the report in one of the two orders and tells whether its rows really follow it.
    const auto order = [&](bool goodsFirst) {
        o.skidka = goodsFirst;
        auto rep = RepSaleLogic::receiptsReport(o);
        rep->bindWhole(); // every row, in the order printed
        const auto& rows = test::rowsOf(*rep, QStringLiteral("RvDSSale"));
        const int sup = test::columnOf(rows, QStringLiteral("ID_KA"));
        const int day = test::columnOf(rows, QStringLiteral("DatePost"));
        const int name = test::columnOf(rows, QStringLiteral("NameTov"));
        // Within a supplier: by the moment of receipt (so by day), or by goods
        // and then by day.
        bool sorted = rows.rows.size() > 1;
        // Compares neighbouring rows only, and skips a pair where the supplier changes because the
        // order restarts there. Fewer than two rows count as a failure, since they would show no
        // order.
        for (int i = 1; i < rows.rows.size(); ++i) {
            const auto& a = rows.rows[i - 1];
            const auto& b = rows.rows[i];
            if (a[sup] != b[sup])
                continue;
            // Without goods first, the key is the day alone and its second half stays empty. Equal
            // keys pass, so several rows of one day may come in any order.
            const auto k = [&](const QVariantList& r) {
                return goodsFirst ? std::pair(r[name].toString(), r[day].toString())
                                  : std::pair(r[day].toString(), QString());
            };
            sorted = sorted && !(k(b) < k(a));
        }
        return sorted;
    };
    EXPECT_TRUE(order(false));
    EXPECT_TRUE(order(true));
}

TEST_F(RepSaleTest, GroupThatNoLongerExistsStopsWithAMessage) {
    test::MessageHook hook;
    RepSaleOptions o = base(repsale::Sales);
    // The group ID is taken while the group still exists; the delete then leaves the options
    // pointing at nothing.
    o.ka = -data.kontraGroup(QStringLiteral("Крупные"));
    db::exec(QStringLiteral("DELETE FROM tGroupKontra WHERE ID=%1").arg(-o.ka));
    EXPECT_FALSE(RepSaleLogic::report(o));
    // The buyer filter is cleared so that the second refusal can only come from the goods group.
    o.ka = 0;
    o.kind = repsale::Movement;
    o.tovar = -data.goodsGroup(QStringLiteral("Сыры"));
    db::exec(QStringLiteral("DELETE FROM tGroupTovar WHERE ID=%1").arg(-o.tovar));
    EXPECT_FALSE(RepSaleLogic::report(o));
    // One message for each refused report.
    EXPECT_EQ(hook.texts().size(), 2);
    // The refused movement report must leave no staged stock rows behind.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")).toInt(), 0);
}

} // namespace

namespace {

// Adds a second sale of an existing row's item, with the same document, buyer, batch and warehouse
// but a price 10 higher. Merging by item alone would give one line.
TEST_F(RepSaleTest, OneGoodsItemAtTwoPricesTakesTwoLines) {
    const auto& r = data.real[0];
    db::exec(QStringLiteral("INSERT INTO tRegRealTov (dt_record, id_doc, id_KA, num_part, id_sklad, id_tovar, kolvo, "
                            "cena_P, cena_R, kod_vid_doc) VALUES (:d, %1, %2, %3, %4, %5, 2, :p, :r, 4)")
                 .arg(r.doc)
                 .arg(r.ka)
                 .arg(r.part)
                 .arg(r.sklad)
                 .arg(r.tovar),
             {{":d", r.dt}, {":p", r.cenaP}, {":r", r.cenaR + 10}});
    RepSaleOptions o = base(repsale::Sales);
    // Narrowed to this item, the report must hold just the two prices, so its other sales in the
    // period have to share the first price.
    o.tovar = r.tovar;
    auto rep = RepSaleLogic::salesReport(o);
    ASSERT_TRUE(rep);
    const auto& rows = test::rowsOf(*rep, QStringLiteral("RvDSSale"));
    ASSERT_EQ(rows.rows.size(), 2);
    const int price = test::columnOf(rows, QStringLiteral("cena_R"));
    // The sign matters: the cheaper line must come first.
    EXPECT_NEAR(rows.rows[1][price].toDouble() - rows.rows[0][price].toDouble(), 10, 1e-9);
}

} // namespace
