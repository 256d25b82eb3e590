// Every period report prints: its heading, its page numbers and its grand
// total reach the PDF. With LV_REPORT_DIR set the PDFs are kept there to be
// looked at.
#include "core/util/Format.h"
#include "platform/report/RenderedReport.h"
#include "reports/RepDDSLogic.h"
#include "reports/RepSDCLogic.h"
#include "reports/RepSaleLogic.h"
#include "reports/RepUSLLogic.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <QDir>

#include <functional>

using namespace lv;
using namespace lv::reports;

namespace {

// Runs a table of report variants over the generated period and checks what reaches the printed
// page. Each entry names a heading, a connection and a column, and carries a function that builds
// the report. For an entry the report is built, its whole data is bound, the column is summed from
// that data, and then the PDF is rendered and searched for the same sum. The expected total
// therefore comes from the report's own rows: the test proves that the total is printed, not that
// the rows are right.
class PeriodPrintTest : public test::PeriodTest {};

TEST_F(PeriodPrintTest, EveryVariantPrints) {
    // An unset variable gives an empty string, which switches off the export at the end of the
    // loop; the checks run either way.
    const QString keep = qEnvironmentVariable("LV_REPORT_DIR");
    test::MessageHook hook;
    // The common options are filled first and set runs last, so a variant can override any of
    // them. Days 30 to 44 make 15 full days, because end() gives 23:59:59 of its day.
    const auto sale = [&](int kind, const std::function<void(RepSaleOptions&)>& set) {
        RepSaleOptions o;
        o.beg = beg(30);
        o.end = end(44);
        o.kind = kind;
        o.skladText = o.kaText = o.tovarText = o.postText = QStringLiteral("По всем");
        o.typeCenText = QStringLiteral("По поступлению на склад");
        set(o);
        return RepSaleLogic::report(o);
    };
    const auto dds = [&](const std::function<void(RepDDSOptions&)>& set) {
        RepDDSOptions o;
        o.beg = beg(30);
        o.end = end(36);
        o.kaText = o.userText = o.proectText = QStringLiteral("По всем");
        set(o);
        return RepDDSLogic::report(o);
    };
    // Serves the failure message alone; showsMoney formats with its own copy of this pattern.
    const QString money = QStringLiteral("#,##0.00");
    // The report comes as a function, not as a ready object, so that each is built inside the loop
    // and a failure falls to its own entry.
    struct Variant {
        const char* title; // a line of the heading
        const char* total; // the column whose sum is printed
        const char* connection;
        std::function<std::unique_ptr<ui::ReportProject>()> run;
    };
    using O = RepSaleOptions;
    const std::vector<Variant> variants = {
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ", "SummaR", "RvDSSale", [&] { return sale(repsale::Sales, [](O&) {}); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (скидки)", "SummaR", "RvDSSale",
         [&] { return sale(repsale::Sales, [](O& o) { o.skidka = true; }); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (проекты)", "SummaR", "RvDSSale",
         [&] { return sale(repsale::Sales, [](O& o) { o.proect = true; }); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (прибыль)", "SumPrib", "RvDSSale",
         [&] { return sale(repsale::Sales, [](O& o) { o.showPrib = true; }); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по датам)", "SummaR", "RvDSSale",
         [&] { return sale(repsale::Sales, [](O& o) { o.extra = repsale::ByDates; }); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по покупателям)", "SummaR", "RvDSSale",
         [&] { return sale(repsale::Sales, [](O& o) { o.extra = repsale::ByBuyers; }); }},
        {"ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по товарам)", "SummaDOCUM", "RvDataMaster",
         [&] { return sale(repsale::Sales, [](O& o) { o.extra = repsale::ByGoods; }); }},
        {"ОТЧЕТ ПО ПОСТУПЛЕНИЮ ТМЦ", "SummaP", "RvDSSale", [&] { return sale(repsale::Receipts, [](O&) {}); }},
        {"ПОСТУПЛЕНИЕ ТМЦ (по датам)", "SummaP", "RvDSSale",
         [&] { return sale(repsale::Receipts, [](O& o) { o.showPrib = true; }); }},
        {"ПОСТУПЛЕНИЕ ТМЦ (по документам)", "SummaP", "RvDSSale",
         [&] { return sale(repsale::Receipts, [](O& o) { o.proect = true; }); }},
        {"ОТЧЕТ ПО ДВИЖЕНИЮ ТМЦ", "sSumma", "RvDSReal", [&] { return sale(repsale::Movement, [](O&) {}); }},
        {"ОТЧЕТ ПО ОКАЗАННЫМ УСЛУГАМ", "SumUSL", "RvDSSaleUSL",
         [&] {
             // Without arguments beg() and end() span the whole period: end's default of -1 stands
             // for the last day.
             RepUSLOptions o;
             o.beg = beg();
             o.end = end();
             o.kaText = o.tovarText = QStringLiteral("По всем");
             return RepUSLLogic::report(o);
         }},
        {"ОТЧЕТ ПО СКИДКАМ", "SummSk", "RvDSSkidka",
         [&] {
             RepSDCOptions o;
             o.beg = beg(30);
             o.end = end(44);
             o.cardText = o.kaText = QStringLiteral("По всем");
             return RepSDCLogic::report(o);
         }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Prihod", "RvBABOS", [&] { return dds([](RepDDSOptions&) {}); }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Rashod", "RvBABOS",
         [&] { return dds([](RepDDSOptions& o) { o.docDvig = true; }); }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Prihod", "RvDSMastD",
         [&] { return dds([](RepDDSOptions& o) { o.byDate = true; }); }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Prihod", "RvDSMastD",
         [&] { return dds([](RepDDSOptions& o) { o.byDate = o.svertkaKA = true; }); }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Prihod", "RvBABOS",
         [&] {
             // With bank and goods off, grouping by desk is asked under the same condition as in
             // the settlements window, which offers it for cash alone.
             return dds([](RepDDSOptions& o) {
                 o.bank = o.tovar = false;
                 o.groupKassa = true;
             });
         }},
        {"ВЗАИМОРАСЧЕТЫ С КОНТРАГЕНТАМИ", "Rashod", "RvDSMastD",
         [&] {
             return dds([](RepDDSOptions& o) {
                 o.bank = o.tovar = false;
                 o.groupKassa = o.byDate = true;
             });
         }},
    };
    for (const Variant& v : variants) {
        auto rep = v.run();
        // Fatal, since the lines below dereference the report; the remaining variants are then not
        // tried.
        ASSERT_TRUE(rep);
        SCOPED_TRACE(rep->reportName().toStdString());
        // The rows printed: every one, where a first part holds the first
        // page's alone.
        rep->bindWhole();
        // columnSum throws on an unknown connection or column, so a misspelt entry fails here and
        // does not pass as a sum of zero.
        const double total = test::columnSum(*rep, QString::fromLatin1(v.connection), QString::fromLatin1(v.total));
        // A zero total would prove little: the text is searched for a substring, and "0,00" is
        // also found inside "100,00".
        ASSERT_NE(total, 0);
        const auto rendered = rep->render();
        const QString pdf = test::pdfText(*rendered);
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(v.title)));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Страница 1 из")));
        EXPECT_TRUE(test::showsMoney(pdf, total)) << formatFloat(money, total).toStdString();
        // The checks above do not stop the test, so the PDF of a variant with a wrong heading or
        // total is kept too.
        if (!keep.isEmpty())
            rendered->exportPdf(QDir(keep).filePath(rep->reportName() + QStringLiteral("-") +
                                                    QString::fromLatin1(v.total) + QStringLiteral(".pdf")));
    }
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
}

} // namespace
