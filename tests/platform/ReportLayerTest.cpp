// The report layer: project files, parameters, master/detail data with sums,
// formats, blocks, labels and the PDF a report becomes.
#include "core/db/Query.h"
#include "platform/report/Ean13.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportProject.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::ui;

namespace {

// A project file in a temporary folder.
class ReportFile {
public:
    // Writes the text as UTF-8 when the object is made. The local QFile closes at the end of the
    // constructor, so a project opened on path() afterwards finds the whole text on disk.
    explicit ReportFile(const QString& text, const QString& name = QStringLiteral("Test.html")) {
        m_path = m_dir.filePath(name);
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    const QString& path() const { return m_path; }
    // Ends with a slash, so a file name can be appended directly.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    // Removes the folder and what is in it when destroyed. The tests declare the ReportFile before
    // the ReportProject, so the file outlives the project that reads it.
    QTemporaryDir m_dir;
    QString m_path;
};

// "1_234,50": thousands are grouped by a no-break space, which the plain
// text of a document shows as a space.
QString nb(const char* s) {
    // An underscore in the expected text stands for the group separator: "1_234,50" becomes "1
    // 234,50". Expected text passed through here therefore cannot hold a real underscore.
    return QString::fromUtf8(s).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Text without markup and with single spaces, for comparing rendered output.
QString text(const RenderedReport& r) {
    // simplified() turns line breaks, paragraph ends and no-break spaces alike into one plain
    // space, so headings and paragraphs read as one line and expected strings need no layout.
    return r.plainText().simplified();
}

// The section names M, D, A, B, C and their fields must match the datasets the tests declare. A
// sum takes the format of its column and the scope it stands in: {{D_sum.st}} inside {{#M}} adds
// up the details of that master row, and after {{/M}} it gives the grand total.
const char* kGroups = R"(
<style> td { padding: 2px } </style>
<formats>st=#,##0.00 | kt=#0.000</formats>
<report name="Groups">
{{#M}}[{{name}}:{{#D}}({{code}} {{kt}} {{st}}){{/D}} sum={{D_sum.st}} n={{D_count}}]{{/M}} total={{D_sum.st}}
</report>
<report name="Three">
{{#A}}(A {{a}}:{{#B}}(B {{b}}:{{#C}}{{c}}={{v}};{{/C}} B={{C_sum.v}}){{/B}} A={{C_sum.v}}){{/A}} T={{C_sum.v}}
</report>
<report name="Params" page-numbers="Страница %1 из %2">
<h1>{{NameOrg}}</h1><p>[{{Missing}}]</p><p>{{NameКА}}</p>{{#if.Flag}}FLAG{{/if.Flag}}{{^if.Flag}}NOFLAG{{/if.Flag}}
</report>
)";

TEST(ReportProject, UnknownReportAndMissingFileAreClearErrors) {
    ReportFile f(QString::fromUtf8(kGroups), QStringLiteral("RepSklad.html"));
    ReportProject rep(f.path());
    // The names come back sorted, not in file order: the file has Three before Params.
    EXPECT_EQ(rep.reportNames(), (QStringList{"Groups", "Params", "Three"}));
    try {
        // The failed choice must leave no report selected, since the render at the end of this
        // test has to fail too.
        rep.selectReport(QStringLiteral("RepOstNone"));
        FAIL() << "an unknown report was selected";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("RepOstNone")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("RepSklad.html")));
    }
    // Constructing a project on a file that does not exist raises nothing. The error comes when a
    // report is selected.
    ReportProject missing(f.folder() + QStringLiteral("NoSuch.html"));
    EXPECT_THROW(missing.selectReport(QStringLiteral("Groups")), ReportError);
    // Rendering before any report is chosen is an error too, not an empty page.
    EXPECT_THROW(rep.render(), ReportError);
}

TEST(ReportProject, ParametersSetReadTheirTextUnsetReadEmpty) {
    ReportFile f(QString::fromUtf8(kGroups));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("Params"));
    // Quotes, an ampersand and angle brackets have to come back unchanged in the plain text, so
    // the value must be escaped before the report is read as HTML. Otherwise "<1>" could be taken
    // for a tag.
    rep.setParam(QStringLiteral("NameOrg"), QStringLiteral("ООО \"Ромашка\" & Co <1>"));
    // QString compares a null and an empty string as equal, so this accepts either for a parameter
    // that was not set.
    EXPECT_EQ(rep.param(QStringLiteral("Missing")), QString());
    // Names may hold Cyrillic letters, as "NameКА" of the sale forms does.
    rep.setParam(QStringLiteral("NameКА"), QStringLiteral("Покупатель"));
    // Missing leaves nothing between its brackets, and Flag, not set yet, takes the inverted
    // {{^if.Flag}} branch.
    EXPECT_EQ(text(*rep.render()), QStringLiteral("ООО \"Ромашка\" & Co <1> [] Покупатель NOFLAG"));
    for (const auto& [value, shown] : {std::pair{"1", "FLAG"}, {"0", "NOFLAG"}, {"", "NOFLAG"}, {"да", "FLAG"}}) {
        rep.setParam(QStringLiteral("Flag"), QString::fromUtf8(value));
        EXPECT_TRUE(text(*rep.render()).endsWith(QString::fromUtf8(shown))) << value;
    }
    // Markup in a value is printed as text, a "\r" as a line break.
    rep.setParam(QStringLiteral("NameOrg"), QStringLiteral("Строка 1\rСтрока 2"));
    EXPECT_TRUE(rep.renderHtml().contains(QStringLiteral("Строка 1<br/>Строка 2")));
    EXPECT_TRUE(rep.renderHtml().contains(QStringLiteral("&lt;")) == false);
}

// Master rows 30, 10, 20; detail rows in another order, one master without any.
void bindGroups(ReportData& d) {
    // Dataset and column names are those the Groups report in kGroups refers to, so the two have
    // to change together.
    d.declareColumns(QStringLiteral("M"), {{QStringLiteral("id"), 5}, {QStringLiteral("name"), 20}});
    d.addRow(QStringLiteral("M"), {30, QStringLiteral("Склад В")});
    d.addRow(QStringLiteral("M"), {10, QStringLiteral("Склад А")});
    d.addRow(QStringLiteral("M"), {20, QStringLiteral("Пустой")});
    d.declareColumns(
        QStringLiteral("D"),
        {{QStringLiteral("mid")}, {QStringLiteral("code")}, {QStringLiteral("kt")}, {QStringLiteral("st")}});
    d.addRow(QStringLiteral("D"), {10, QStringLiteral("a1"), 1.5, 1000.0});
    d.addRow(QStringLiteral("D"), {30, QStringLiteral("b1"), 2.0, 0.126});
    d.addRow(QStringLiteral("D"), {10, QStringLiteral("a2"), 0.25, 234.5});
    d.addRow(QStringLiteral("D"), {30, QStringLiteral("b2"), 1.0, 10.0});
    // Key 99 has no master row. Its 7.0 must stay out of the grand total as well as out of the
    // groups: 1244.63 is expected, not 1251.63.
    d.addRow(QStringLiteral("D"), {99, QStringLiteral("orphan"), 7.0, 7.0});
    // The arguments are the detail dataset, its master, then the key column on the detail side and
    // the one on the master side.
    d.link(QStringLiteral("D"), QStringLiteral("M"), QStringLiteral("mid"), QStringLiteral("id"));
}

// Sums are taken from the raw values and rounded when printed: 0.126 + 10.0 = 10.126 shows as
// 10,13, and with 1234.5 of the other group the total 1244.626 shows as 1 244,63. A master without
// details still prints its line, with a sum of 0,00 and a count of 0.
TEST(ReportProject, MasterDetailByKeyNotInMasterOrderWithGroupSums) {
    ReportFile f(QString::fromUtf8(kGroups));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("Groups"));
    bindGroups(rep.data());
    // Each master row gets its own details in their own order; sums use the
    // column's format; a detail row without a master row is not printed.
    EXPECT_EQ(text(*rep.render()), nb("[Склад В:(b1 2,000 0,13)(b2 1,000 10,00) sum=10,13 n=2]"
                                      "[Склад А:(a1 1,500 1_000,00)(a2 0,250 234,50) sum=1_234,50 n=2]"
                                      "[Пустой: sum=0,00 n=0] total=1_244,63"));
}

// The value 1 occurs in two master rows for w, and 7 in two for g. Matching on one column alone
// would print details under a wrong master, so the expected text holds only if both are compared.
TEST(ReportProject, CompositeKeyMatchesOnEveryColumn) {
    ReportFile f(QStringLiteral(R"(<report name="R">{{#M}}{{w}}/{{g}}:{{#D}}{{q}},{{/D}};{{/M}}</report>)"));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("R"));
    ReportData& d = rep.data();
    d.declareColumns(QStringLiteral("M"), {{QStringLiteral("w")}, {QStringLiteral("g")}});
    d.addRow(QStringLiteral("M"), {1, 7});
    d.addRow(QStringLiteral("M"), {2, 7});
    d.addRow(QStringLiteral("M"), {1, 8});
    d.declareColumns(QStringLiteral("D"),
                     {{QStringLiteral("sklad")}, {QStringLiteral("tovar")}, {QStringLiteral("q")}});
    // Keys as the database and a hand-made row give them: 1, 1.0 and "1" are one key.
    d.addRow(QStringLiteral("D"), {2, 7, QStringLiteral("x")});
    d.addRow(QStringLiteral("D"), {1.0, 8, QStringLiteral("y")});
    d.addRow(QStringLiteral("D"), {QStringLiteral("1"), 7, QStringLiteral("z")});
    d.addRow(QStringLiteral("D"), {1, 7, QStringLiteral("w")});
    // Key columns pair up by their place in the two lists, sklad with w and tovar with g, as their
    // names differ.
    d.link(QStringLiteral("D"), QStringLiteral("M"), {QStringLiteral("sklad"), QStringLiteral("tovar")},
           {QStringLiteral("w"), QStringLiteral("g")});
    // Under 1/7 the details keep the order in which they were added, z before w, although one key
    // came as text and the other as a number.
    EXPECT_EQ(text(*rep.render()), QStringLiteral("1/7:z,w,;2/7:x,;1/8:y,;"));
}

// The same {{C_sum.v}} is read in three scopes. Under B it gives y = 2 and z = 1 + 8 = 9, under A
// it gives 2 + 9 = 11 and 4, and outside all sections 15.
TEST(ReportProject, ThreeLevelsCarrySumsAtEveryLevel) {
    ReportFile f(QString::fromUtf8(kGroups));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("Three"));
    ReportData& d = rep.data();
    d.declareColumns(QStringLiteral("A"), {{QStringLiteral("a")}});
    d.addRow(QStringLiteral("A"), {QStringLiteral("1")});
    d.addRow(QStringLiteral("A"), {QStringLiteral("2")});
    d.declareColumns(QStringLiteral("B"), {{QStringLiteral("a")}, {QStringLiteral("b")}});
    d.addRow(QStringLiteral("B"), {QStringLiteral("2"), QStringLiteral("x")});
    d.addRow(QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("y")});
    d.addRow(QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("z")});
    d.declareColumns(QStringLiteral("C"), {{QStringLiteral("b")}, {QStringLiteral("c")}, {QStringLiteral("v")}});
    d.addRow(QStringLiteral("C"), {QStringLiteral("z"), QStringLiteral("c1"), 1});
    d.addRow(QStringLiteral("C"), {QStringLiteral("y"), QStringLiteral("c2"), 2});
    d.addRow(QStringLiteral("C"), {QStringLiteral("x"), QStringLiteral("c3"), 4});
    d.addRow(QStringLiteral("C"), {QStringLiteral("z"), QStringLiteral("c4"), 8});
    // The links form a chain, C to B and B to A, so rows of C reach their A through B and need no
    // column of A themselves.
    d.link(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("a"));
    d.link(QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("b"));
    EXPECT_EQ(text(*rep.render()), QStringLiteral("(A 1:(B y:c2=2; B=2)(B z:c1=1;c4=8; B=9) A=11)"
                                                  "(A 2:(B x:c3=4; B=4) A=4) T=15"));
    // A fourth level is refused with a clear error, as is a key the data lacks.
    d.declareColumns(QStringLiteral("E"), {{QStringLiteral("c")}});
    // E has no rows, so it is the link that makes the report fail. The link calls themselves are
    // expected to pass, and the errors come from render().
    d.link(QStringLiteral("E"), QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("c"));
    EXPECT_THROW(rep.render(), ReportError);
    d.link(QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("nosuch"), QStringLiteral("a"));
    EXPECT_THROW(rep.render(), ReportError);
}

TEST(ReportProject, QueryRowsAreMaterialisedAndFormattedRussianStyle) {
    // Declared first, so it is destroyed after the query and the project below.
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("INSERT INTO tPart (NumPart, DatePart, id_ka) VALUES (1, :d1, 5), (2, :d2, 6)"),
             {{":d1", QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
              {":d2", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))}});
    ReportFile f(QStringLiteral(R"(<report name="R" formats="DatePart2=dd.MM.yyyy HH:mm | x=#,##0.00">)"
                                R"({{#Q}}{{NumPart}} {{DatePart}} {{DatePart2}} {{x}} {{y}};{{/Q}}</report>)"));
    ReportProject rep(f.path());
    // DatePart is selected twice under two names to compare both ways of printing: without a
    // format a date shows no time, while DatePart2 follows its own format. 23:59:59 prints as
    // 23:59, cut rather than rounded up. The unformatted y shows no trailing zeros: 2/4.0 gives
    // 0,5.
    db::Query q(QStringLiteral("SELECT NumPart, DatePart, DatePart AS DatePart2, NumPart*1234.5 AS x, "
                               "NumPart/4.0 AS y FROM tPart ORDER BY NumPart"));
    q.exec();
    // The query must have been executed before it is bound. Binding has to copy the rows out,
    // because the table is emptied before the report is selected and rendered.
    rep.bindQuery(QStringLiteral("Q"), q);
    db::exec(QStringLiteral("DELETE FROM tPart"));
    rep.selectReport(QStringLiteral("R"));
    EXPECT_EQ(text(*rep.render()), nb("1 05.03.2024 05.03.2024 10:30 1_234,50 0,25;"
                                      "2 31.12.2024 31.12.2024 23:59 2_469,00 0,5;"));
}

TEST(ReportProject, TextBlocksAreReplacedByName) {
    ReportFile f(QStringLiteral(R"(<report name="R"><p><!--block:MemoGP-->Грузополучатель<!--/block--></p>)"
                                R"(<p><!--block:MemoPlat-->{{NameKA}}<!--/block--></p></report>)"));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("R"));
    // Blocks are looked up in the selected report, so the selection comes first.
    EXPECT_TRUE(rep.hasBlock(QStringLiteral("MemoGP")));
    EXPECT_FALSE(rep.hasBlock(QStringLiteral("MemoMyFRM")));
    rep.setParam(QStringLiteral("NameKA"), QStringLiteral("Покупатель"));
    // A block that was not replaced prints what the template holds between its marks, with the
    // fields in it filled in.
    EXPECT_EQ(text(*rep.render()), QStringLiteral("Грузополучатель Покупатель"));
    // Block text is plain text like a parameter value: <Альфа> must be printed, not read as a tag.
    // The other block keeps its content.
    rep.setBlockText(QStringLiteral("MemoGP"), QStringLiteral("ООО <Альфа>, ИНН 123"));
    EXPECT_EQ(text(*rep.render()), QStringLiteral("ООО <Альфа>, ИНН 123 Покупатель"));
}

TEST(ReportProject, PdfHoldsTheRowsOnNumberedPages) {
    ReportFile f(QStringLiteral(R"(<report name="R" page-numbers="Страница %1 из %2" formats="st=#,##0.00">)"
                                R"(<h2>Остатки на {{DateReport}}</h2><table border="1" cellspacing="0">)"
                                R"(<thead><tr><th>Код</th><th>Наименование</th><th>Сумма</th></tr></thead>)"
                                R"({{#M}}<tr><td>{{kod}}</td><td>{{name}}</td><td>{{st}}</td></tr>{{/M}})"
                                R"(<tr><td></td><td>Итого</td><td>{{M_sum.st}}</td></tr></table></report>)"));
    // While the hook exists, execute() hands the report to it. RunWithoutHookOpensThePreview shows
    // what happens without one.
    test::ReportHook hook;
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("R"));
    rep.setParam(QStringLiteral("DateReport"), QStringLiteral("31.03.2024"));
    rep.data().declareColumns(QStringLiteral("M"),
                              {{QStringLiteral("kod")}, {QStringLiteral("name")}, {QStringLiteral("st")}});
    // The amounts are 10, 20 and so on to 1200, which add up to 10 * 120 * 121 / 2 = 72600, the
    // total looked for in the PDF.
    for (int i = 1; i <= 120; ++i)
        rep.data().addRow(QStringLiteral("M"), {i, QStringLiteral("Молоко %1").arg(i), i * 10.0});
    rep.execute(nullptr, 74);
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.shown()[0].zoom, 74);
    const RenderedReport& r = hook.last();
    const int pages = r.pageCount();
    // The exact number depends on the layout and is left open, but with a single page the checks
    // of numbering and of the repeated header would prove little.
    EXPECT_GE(pages, 2);
    const QString pdf = test::pdfText(r);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Остатки на 31.03.2024")));
    // The space after the number tells row 1 from rows 10 to 19 and 100 to 120.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Молоко 1 ")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Молоко 120")));
    // Text taken from a PDF may give the group separator as a no-break space or as a plain one, so
    // both are accepted.
    EXPECT_TRUE(pdf.contains(QStringLiteral("72\u00A0600,00")) || pdf.contains(QStringLiteral("72 600,00")));
    // arg() replaces both %1 marks with the same number, which makes the text of the last page,
    // such as "Страница 3 из 3".
    EXPECT_TRUE(pdf.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
    // The table header repeats on every page.
    EXPECT_EQ(pdf.count(QStringLiteral("Наименование")), pages);
}

TEST(ReportProject, LabelsFillA4CellsOrOneRollPageEach) {
    ReportFile f(QStringLiteral(R"(<report name="A4" label="30x20" margins="10">{{name}} {{price}}</report>)"
                                R"(<report name="Roll" label="58x30" page="roll">{{name}}</report>)"));
    ReportProject rep(f.path());
    // Neither report names a dataset or a section, so the labels take their rows from RvCustData,
    // one label a row. The rows are added before a report is selected and serve both, so selecting
    // another report must keep the data.
    rep.data().declareColumns(QStringLiteral("RvCustData"),
                              {{QStringLiteral("name"), 50}, {QStringLiteral("price"), 20}});
    for (int i = 0; i < 100; ++i)
        rep.data().addRow(QStringLiteral("RvCustData"), {QStringLiteral("Товар %1").arg(i), QStringLiteral("10,00")});
    rep.selectReport(QStringLiteral("A4"));
    auto a4 = rep.render();
    // 190 x 277 mm of paper: 6 columns by 13 rows of 30 x 20 mm.
    EXPECT_EQ(a4->labels().size(), 100);
    // A page holds 6 * 13 = 78 cells, so 100 labels fill one page and put 22 on the second.
    EXPECT_EQ(a4->pageCount(), 2);
    EXPECT_TRUE(test::pdfText(*a4).contains(QStringLiteral("Товар 99")));
    rep.selectReport(QStringLiteral("Roll"));
    auto roll = rep.render();
    EXPECT_EQ(roll->pageCount(), 100);
    const QSizeF page = roll->pageLayout().fullRect(QPageLayout::Millimeter).size();
    EXPECT_NEAR(page.width(), 58, 0.5);
    EXPECT_NEAR(page.height(), 30, 0.5);
}

TEST(ReportProject, PicturesAndBarcodesArePainted) {
    ReportFile f(QStringLiteral(R"(<report name="R"><img src="pic:Logo" width="96" height="96">)"
                                R"(<img src="ean13:{{code}}" width="200" height="60"></report>)"));
    // The picture has just 100 pixels. More than 6400 red ones on the page show that it was
    // stretched to the 96 by 96 place in the template, which is 9216 pixels at 96 dots per inch.
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString logo = f.folder() + QStringLiteral("logo.bmp");
    ASSERT_TRUE(red.save(logo));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("R"));
    rep.setParam(QStringLiteral("code"), QStringLiteral("4006381333931"));
    rep.setPicture(QStringLiteral("Logo"), logo);
    const QImage page = rep.render()->pageImage(0, 96);
    int redPixels = 0, darkPixels = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const QColor c = page.pixelColor(x, y);
            redPixels += c.red() > 200 && c.green() < 60;
            darkPixels += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(redPixels, 80 * 80);
    EXPECT_GT(darkPixels, 1000);
    // A missing picture leaves a blank place, not an error.
    rep.setPicture(QStringLiteral("Logo"), f.folder() + QStringLiteral("none.bmp"));
    EXPECT_NO_THROW(rep.render()->pageImage(0, 48));
}

// No ReportHook is made here, so execute() opens the real window. It must return while that window
// is open, since the test then searches the visible top-level windows for it.
TEST(ReportProject, RunWithoutHookOpensThePreview) {
    ReportFile f(
        QStringLiteral(R"(<report name="R" orientation="landscape">{{#M}}<p>Строка {{n}}</p>{{/M}}</report>)"));
    ReportProject rep(f.path());
    rep.selectReport(QStringLiteral("R"));
    rep.data().declareColumns(QStringLiteral("M"), {{QStringLiteral("n")}});
    for (int i = 0; i < 150; ++i)
        rep.data().addRow(QStringLiteral("M"), {i});
    rep.execute(nullptr, 74);
    ReportPreview* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ReportPreview*>(w); d && d->isVisible())
            dlg = d;
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Отчет"));
    auto* view = dlg->findChild<ReportPageView*>();
    ASSERT_TRUE(view);
    // The view may lay pages out as they are needed, so its count is compared with that of the
    // report only after all of them are done.
    test::layOutAllPages(*view);
    EXPECT_EQ(view->pageCount(), rep.render()->pageCount());
    EXPECT_NEAR(view->zoomFactor(), 0.74, 0.01);
    EXPECT_EQ(view->orientation(), QPageLayout::Landscape);
    // The preview saves the report as PDF or ODF text.
    test::MessageHook hook;
    // The answers are used up in order, one for each save, so the first trigger writes the PDF and
    // the second the ODF text.
    hook.answerFile(f.folder() + QStringLiteral("out.pdf")).answerFile(f.folder() + QStringLiteral("out.odt"));
    auto* save = dlg->findChild<QAction*>(QStringLiteral("actSaveReport"));
    ASSERT_TRUE(save);
    save->trigger();
    save->trigger();
    // Rows are numbered from 0, so 149 is the last one and its presence shows that the PDF reaches
    // the end of the data.
    EXPECT_TRUE(test::pdfText(f.folder() + QStringLiteral("out.pdf")).contains(QStringLiteral("Строка 149")));
    EXPECT_GT(QFileInfo(f.folder() + QStringLiteral("out.odt")).size(), 1000);
    dlg->close();
    // Carries out a deletion the close has posted while the project and its folder still exist.
    // The pointers dlg, view and save must not be used after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Twelve digits are completed and thirteen are checked. For 400638133393 the digits in odd places
// add up to 20 and those in even places to 23, so 20 + 3 * 23 = 89 and the check digit is 1. A
// wrong check digit, a wrong length, a letter or empty input gives an empty string.
TEST(Ean13, CheckDigitsAndModules) {
    struct Case {
        const char* in;
        const char* normal;
    } cases[] = {{"4006381333931", "4006381333931"},
                 {"400638133393", "4006381333931"},
                 {"5901234123457", "5901234123457"},
                 {"2900000000124", "2900000000124"},
                 {"4006381333932", ""},
                 {"40063813339", ""},
                 {"4006381A33931", ""},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ean13::normalize(QString::fromLatin1(c.in)), QString::fromLatin1(c.normal)) << c.in;
    // 95 modules are 3 for the start guard, 6 * 7 for the left half, 5 for the middle guard, 6 * 7
    // for the right half and 3 for the end guard. The first digit, 5, has no bars of its own: it
    // is told by the choice of codes in the left half.
    const QVector<bool> m = ean13::modules(QStringLiteral("5901234123457"));
    ASSERT_EQ(m.size(), 95);
    // Start guard, then digit 9 (first of the left half, L code 0001011).
    QString bits;
    // Ten modules cover the start guard 101 and the seven of the digit after it.
    for (int i = 0; i < 10; ++i)
        bits += m[i] ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(bits, QStringLiteral("1010001011"));
    // A code that is not valid gives no modules at all, so a caller can test for an empty result.
    EXPECT_TRUE(ean13::modules(QStringLiteral("123")).isEmpty());
}

} // namespace
