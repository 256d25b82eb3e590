// The settlements report on a generated period: every layout's totals, day
// and desk subtotals and balances against the money register.
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "reports/RepDDSLogic.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <QRegularExpression>

#include <functional>

using namespace lv;
using namespace lv::reports;
using lv::test::PeriodData;

namespace {

// Fixture for the settlements tests. Each test starts from base() and changes only the options it
// is about, so whatever it leaves alone keeps the default of RepDDSOptions.
class RepDDSTest : public test::PeriodTest {
protected:
    RepDDSOptions base() const {
        RepDDSOptions o;
        o.beg = beg(10);
        o.end = end(60);
        return o;
    }
};

// Tells whether a register row's place is among the movement kinds switched on. A positive place
// is a cash desk id, -1 follows the bank flag, and any other value, 0 included, follows tovar.
// With kassaId at 0 or below every desk passes; with kassaId 7, place 7 passes and place 8 does
// not.
bool kindOf(const RepDDSOptions& o, int place) {
    if (place > 0)
        return o.kassa && (o.kassaId <= 0 || place == o.kassaId);
    return place == -1 ? o.bank : o.tovar;
}

// The position of a kind in kDdsDocKinds is also its index in o.docs, so the brace lists of flags
// in the tests below must follow the order of that array.
bool docOf(const RepDDSOptions& o, int kind) {
    for (size_t i = 0; i < kDdsDocKinds.size(); ++i)
        if (kDdsDocKinds[i] == kind)
            return o.docs[i];
    // A kind that is not in the table is never listed as a row. The balances are summed without
    // this check, so such a movement still counts there.
    return false;
}

// A register row the report lists.
bool listed(const PeriodData& d, const RepDDSOptions& o, const PeriodData::Money& m) {
    // Both ends of the period are inclusive. A user or project of 0 or less means no filter, while
    // the counterparty goes to kontraMatch, which also has to take the negative ids that stand for
    // groups.
    return m.dt >= o.beg && m.dt <= o.end && kindOf(o, m.place) && docOf(o, m.kind) &&
           (o.user <= 0 || m.user == o.user) && (o.proect <= 0 || m.proect == o.proect) && d.kontraMatch(m.ka, o.ka);
}

// Splits signed register amounts into two positive totals: add(100) followed by add(-30) leaves
// prihod at 100 and rashod at 30.
struct Sums {
    double prihod = 0, rashod = 0;
    void add(double summa) { (summa > 0 ? prihod : rashod) += std::abs(summa); }
};

// Runs every filter with every layout, 10 by 6. Each run works out the expected sums straight from
// data.money, builds the report from the same options and compares the two, so the report's own
// queries are never used to produce the expectation.
TEST_F(RepDDSTest, EveryLayoutEqualsTheMoneyRegister) {
    struct Case {
        const char* what;
        std::function<void(RepDDSOptions&, const PeriodData&)> set;
    };
    const Case filters[] = {
        {"everything", [](RepDDSOptions&, const PeriodData&) {}},
        {"cash desks only", [](RepDDSOptions& o, const PeriodData&) { o.bank = o.tovar = false; }},
        {"one cash desk",
         [](RepDDSOptions& o, const PeriodData& d) {
             // A desk id restricts only rows with a positive place. Bank and goods have to be
             // switched off as well, or their rows would still be listed beside the chosen desk.
             o.bank = o.tovar = false;
             o.kassaId = d.desks[1];
         }},
        {"bank and goods", [](RepDDSOptions& o, const PeriodData&) { o.kassa = false; }},
        {"one counterparty", [](RepDDSOptions& o, const PeriodData& d) { o.ka = d.money[5].ka; }},
        {"counterparty group",
         [](RepDDSOptions& o, const PeriodData& d) { o.ka = -d.kontraGroup(QStringLiteral("Оптовики")); }},
        {"one user", [](RepDDSOptions& o, const PeriodData& d) { o.user = d.users[1]; }},
        {"one project", [](RepDDSOptions& o, const PeriodData& d) { o.proect = d.projects[2]; }},
        {"sales and cash orders",
         [](RepDDSOptions& o, const PeriodData&) { o.docs = {false, false, true, true, false, false}; }},
        {"returns from buyers",
         [](RepDDSOptions& o, const PeriodData&) { o.docs = {false, false, false, false, false, true}; }},
    };
    struct Layout {
        const char* report;
        std::function<void(RepDDSOptions&)> set;
    };
    // The names are those expected when the split by desk is possible; the two layouts with
    // groupKassa fall back to another name where it is not. Layouts set other fields than the
    // filters do, so neither overwrites the other.
    const Layout layouts[] = {
        {"DDSRep", [](RepDDSOptions&) {}},
        {"DDSRep", [](RepDDSOptions& o) { o.docDvig = true; }},
        {"Rep_F3", [](RepDDSOptions& o) { o.byDate = true; }},
        {"Rep_F4", [](RepDDSOptions& o) { o.byDate = o.svertkaKA = true; }},
        {"DDSRep_F1", [](RepDDSOptions& o) { o.groupKassa = true; }},
        {"Rep_F2", [](RepDDSOptions& o) { o.byDate = o.groupKassa = true; }},
    };
    test::MessageHook hook;
    for (const Case& f : filters)
        for (const Layout& l : layouts) {
            // Options are built anew for each pair, since a flag left from the previous layout
            // would change the next report.
            RepDDSOptions o = base();
            f.set(o, data);
            l.set(o);
            // The desk split exists only for "Касса" alone without a desk.
            const bool desks = RepDDSLogic::splitByDesk(o);
            std::string name = l.report;
            // Without a desk split the grouped layouts are expected under the plain names: Rep_F2
            // becomes Rep_F3 and DDSRep_F1 becomes DDSRep. The filter "one cash desk" is such a
            // case.
            if (o.groupKassa && !desks)
                name = o.byDate ? "Rep_F3" : "DDSRep";
            SCOPED_TRACE(std::string(f.what) + " / " + name);

            // One pass over the register fills the grand total and the three groupings, so all of
            // them rest on the same set of rows.
            Sums total;
            QHash<QString, Sums> byDay, byDesk, byDeskDay;
            int rows = 0;
            for (const auto& m : data.money) {
                if (!listed(data, o, m))
                    continue;
                ++rows;
                total.add(m.summa);
                const QString day = m.dt.date().toString(Qt::ISODate);
                byDay[day].add(m.summa);
                byDesk[QString::number(m.place)].add(m.summa);
                // The key joins desk and ISO day, as in 5|2024-02-01. It has to match what sumsBy
                // returns for type_mhd and DateRec in that order, or expectSums would compare
                // unrelated keys.
                byDeskDay[QString::number(m.place) + QLatin1Char('|') + day].add(m.summa);
            }
            // With no rows every expected sum would be zero and an empty report would pass, so a
            // filter that selects nothing stops the test.
            ASSERT_GT(rows, 0) << "the case selects no movement";

            DdsBalances bal;
            auto rep = RepDDSLogic::report(o, &bal);
            ASSERT_TRUE(rep);
            rep->bindWhole(); // every row, as printed
            ASSERT_EQ(rep->reportName().toStdString(), name);
            const QString rowsConn = QStringLiteral("RvBABOS");
            const QString days = QStringLiteral("RvDSMastD");
            // Takes one side, prihod or rashod, out of the paired sums, because sumsBy adds up a
            // single column at a time.
            const auto split = [](const QHash<QString, Sums>& h, bool prihod) {
                QHash<QString, double> out;
                for (auto it = h.begin(); it != h.end(); ++it)
                    out[it.key()] = prihod ? it->prihod : it->rashod;
                return out;
            };
            // Only Rep_F4, with both byDate and svertkaKA set, skips the check of its detail rows;
            // its sums are checked through the day subtotals below.
            if (!o.byDate || !o.svertkaKA) {
                EXPECT_NEAR(test::columnSum(*rep, rowsConn, QStringLiteral("Prihod")), total.prihod, 0.005);
                EXPECT_NEAR(test::columnSum(*rep, rowsConn, QStringLiteral("Rashod")), total.rashod, 0.005);
            }
            if (o.docDvig) {
                EXPECT_EQ(rep->data().rowCount(rowsConn), rows); // one line per movement
            }
            if (o.byDate) {
                const QStringList k = desks ? QStringList{QStringLiteral("type_mhd"), QStringLiteral("DateRec")}
                                            : QStringList{QStringLiteral("DateRec")};
                const auto& want = desks ? byDeskDay : byDay;
                test::expectSums(test::sumsBy(*rep, days, k, QStringLiteral("Prihod")), split(want, true));
                test::expectSums(test::sumsBy(*rep, days, k, QStringLiteral("Rashod")), split(want, false));
                if (!o.svertkaKA) {
                    // The rows of each day add up to the day's subtotal.
                    test::expectSums(test::sumsBy(*rep, rowsConn, k, QStringLiteral("Prihod")), split(want, true));
                    test::expectSums(test::sumsBy(*rep, rowsConn, k, QStringLiteral("Rashod")), split(want, false));
                }
            }
            if (desks) {
                // Desk totals are read from the day rows when the layout has days, otherwise from
                // the detail rows. Either set must add up to the same sum for each desk.
                const QString conn = o.byDate ? days : rowsConn;
                test::expectSums(test::sumsBy(*rep, conn, {QStringLiteral("type_mhd")}, QStringLiteral("Prihod")),
                                 split(byDesk, true));
                // The master set is compared with the full list of desks, not with byDesk, so a
                // desk without movements in the period must have its row too.
                EXPECT_EQ(rep->data().rowCount(QStringLiteral("RvDSMast")), data.desks.size());
            }

            // The balances follow the counterparty and the movement kinds only.
            double before = 0, atEnd = 0, moved = 0;
            // A separate pass is needed because listed() also applies user, project and document
            // kinds. Opening takes movements strictly before o.beg and closing takes those up to
            // and including o.end: 100 before the period and -30 within it give 100 and 70.
            for (const auto& m : data.money) {
                if (!kindOf(o, m.place) || !data.kontraMatch(m.ka, o.ka))
                    continue;
                if (m.dt < o.beg)
                    before += m.summa;
                if (m.dt <= o.end)
                    atEnd += m.summa;
                if (m.dt >= o.beg && m.dt <= o.end)
                    moved += m.summa;
            }
            EXPECT_NEAR(bal.beg, before, 0.005);
            EXPECT_NEAR(bal.end, atEnd, 0.005);
            EXPECT_NEAR(bal.beg + moved, bal.end, 0.005);
            // The parameter counts the active filters that the balances ignore: 0 with neither
            // user nor project, 1 with one of them.
            EXPECT_EQ(rep->param(QStringLiteral("BegEndOst")), QString::number(int(o.user > 0) + int(o.proect > 0)));
            // The balances in fixed notation, thousands not grouped.
            for (auto [param, value] : {std::pair{"BegSumma", bal.beg}, {"EndSumma", bal.end}}) {
                // The pattern accepts -1234,50 and rejects 1 234,50 or 1234.5. Writing two
                // decimals can move the value by up to 0.005, which is why the comparison after it
                // allows 0.0051.
                const QString text = rep->param(QString::fromLatin1(param));
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+,\\d\\d$")).match(text).hasMatch())
                    << param << " " << text.toStdString();
                EXPECT_NEAR(parseNumber(text), value, 0.0051) << param;
            }
            // The printed totals.
            const QString html = rep->renderHtml();
            EXPECT_TRUE(test::showsMoney(html, total.prihod));
            // The closing balance is looked for in the print only without a user or project
            // filter, the case in which BegEndOst is 0.
            if (o.user <= 0 && o.proect <= 0) {
                EXPECT_TRUE(html.contains(QStringLiteral("Сальдо на конец периода: ") +
                                          rep->param(QStringLiteral("EndSumma"))));
            }
        }
    // None of the runs may have raised a message, so a report that was built but complained on the
    // way fails here.
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
}

// Checks the text of a document line and the two sort orders, which depend on how many document
// kinds are chosen.
TEST_F(RepDDSTest, DocumentsAreNamedAndOrdered) {
    RepDDSOptions o = base();
    o.docDvig = true;
    // One document kind: ordered by the register's time.
    o.docs = {false, false, false, true, false, false};
    auto rep = RepDDSLogic::report(o);
    ASSERT_TRUE(rep);
    const auto& rows = test::rowsOf(*rep, QStringLiteral("RvBABOS"));
    const int name = test::columnOf(rows, QStringLiteral("NameKA_DOC"));
    const int when = test::columnOf(rows, QStringLiteral("dt_record"));
    ASSERT_FALSE(rows.rows.isEmpty());
    // Neighbouring rows are compared as text, which follows time only while the text begins with
    // the year. Equal times are allowed.
    for (int i = 1; i < rows.rows.size(); ++i)
        EXPECT_LE(rows.rows[i - 1][when].toString(), rows.rows[i][when].toString());
    // The name is put together as date, four spaces, document title with its number, and something
    // closing with a bracket; each part is matched on its own, as number and date vary with the
    // data.
    const QString first = rows.rows[0][name].toString();
    EXPECT_TRUE(first.contains(QStringLiteral("    Кассовый ордер № "))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}    "))));
    EXPECT_TRUE(first.endsWith(QLatin1Char(')')));

    // Several kinds: ordered by the documents' dates.
    o.docs = {true, false, true, false, false, false};
    // The second report replaces the first in rep, so its rows and column positions are looked up
    // again.
    rep = RepDDSLogic::report(o);
    const auto& all = test::rowsOf(*rep, QStringLiteral("RvBABOS"));
    const int date = test::columnOf(all, QStringLiteral("DateDoc"));
    for (int i = 1; i < all.rows.size(); ++i)
        EXPECT_LE(all.rows[i - 1][date].toString(), all.rows[i][date].toString());
}

// Each refused call returns no report and leaves one message. The hook keeps them in order, so one
// refusal for the movement kind and two in each of the two loop passes make the five texts
// expected at the end.
TEST_F(RepDDSTest, RefusesWithoutAMovementKindOrADocument) {
    test::MessageHook hook;
    RepDDSOptions o = base();
    o.kassa = o.bank = o.tovar = false;
    EXPECT_FALSE(RepDDSLogic::report(o));
    // Starting again from base() restores the movement kinds, so that the missing documents are
    // the only reason left for refusing.
    o = base();
    o.docs = {false, false, false, false, false, false};
    for (bool byDate : {false, true}) {
        o.byDate = byDate;
        EXPECT_FALSE(RepDDSLogic::report(o));
        o.docDvig = true;
        EXPECT_FALSE(RepDDSLogic::report(o));
    }
    EXPECT_EQ(hook.texts(), (QStringList{RepDDSLogic::noMovementKindText(), RepDDSLogic::noDocumentText(),
                                         RepDDSLogic::noDocumentText(), RepDDSLogic::noDocumentText(),
                                         RepDDSLogic::noDocumentText()}));
}

TEST_F(RepDDSTest, FiltersAreNamedInTheHeading) {
    RepDDSOptions o = base();
    // With the bank off, FiltrMHD has to name just the two kinds that remain.
    o.bank = false;
    o.ka = data.money[0].ka;
    o.kaText = data.kontraName.value(o.ka);
    o.user = data.users[1];
    o.userText = QStringLiteral("Кассир");
    auto rep = RepDDSLogic::report(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->param(QStringLiteral("FiltrMHD")), QStringLiteral("Касса, Товар"));
    EXPECT_EQ(rep->param(QStringLiteral("FiltrKA")), QStringLiteral("Контрагент: ") + o.kaText);
    EXPECT_EQ(rep->param(QStringLiteral("FiltrUser")), QStringLiteral("Пользователь: Кассир"));
    EXPECT_EQ(rep->param(QStringLiteral("BegEndOst")), QStringLiteral("1"));
    // With a user filter the balances, which do not follow it, are not printed.
    EXPECT_FALSE(rep->renderHtml().contains(QStringLiteral("Сальдо")));
    // A group is not named.
    o.ka = -data.kontraGroup(QStringLiteral("Оптовики"));
    // kaText still holds the earlier counterparty's name here, so the empty heading must come from
    // the negative id and not from a missing text.
    EXPECT_TRUE(RepDDSLogic::report(o)->param(QStringLiteral("FiltrKA")).isEmpty());
}

} // namespace
