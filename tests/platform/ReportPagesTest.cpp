// The report layer page by page: the first page laid out alone, any page
// laid out again as it first was, tables over many pages, the PDF stream,
// styles and templates as the layout reads them, and the preview.
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportProject.h"
#include "platform/report/ReportStyle.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::ui;

namespace {

// A report project in a temporary folder, its report "R" chosen.
class Report {
public:
    // The body goes inside the report element, `attributes` is spliced as it stands into its
    // opening tag, and `outside` follows the element, which is where the template tests put their
    // partials. Passing other attributes replaces the default, so such a report has no page-number
    // text.
    explicit Report(const QString& body,
                    const QString& attributes = QStringLiteral("page-numbers=\"Страница %1 из %2\""),
                    const QString& outside = QString())
        : m_project(m_dir.filePath(QStringLiteral("Test.html"))) {
        QFile f(m_project.projectFile());
        f.open(QIODevice::WriteOnly);
        f.write(
            (QStringLiteral("<style> body { font-family: 'DejaVu Sans'; font-size: 8pt } td.n { text-align: right } "
                            "</style><report name=\"R\" ") +
             attributes + QStringLiteral(">") + body + QStringLiteral("</report>") + outside)
                .toUtf8());
        // Closing flushes the buffered text to disk, so the project file is whole before the
        // report in it is chosen.
        f.close();
        m_project.selectReport(QStringLiteral("R"));
    }
    ReportProject& project() { return m_project; }
    ReportData& data() { return m_project.data(); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    // Must stay declared before m_project: members are built in this order, and the project's path
    // is taken from this folder. Destruction runs the other way, so the folder outlives the
    // project.
    QTemporaryDir m_dir;
    ReportProject m_project;
};

// Rows n, kod, name of connection M.
void addRows(ReportData& d, int count, const std::function<QVariantList(int)>& row) {
    // The columns are declared before the rows, and `row` must return its values in this same
    // order: n, kod, name, g. It is called with numbers from 1 to count, not from 0.
    d.declareColumns(QStringLiteral("M"),
                     {{QStringLiteral("n")}, {QStringLiteral("kod")}, {QStringLiteral("name")}, {QStringLiteral("g")}});
    for (int i = 1; i <= count; ++i)
        d.addRow(QStringLiteral("M"), row(i));
}

// The template most tests here share. The section M repeats one table row per data row; the text
// before and after the table lets a test see that the start and the end of the report are printed.
const char* kTable = R"(<h3>Остатки</h3>
<table width="100%" border="1" cellspacing="0" cellpadding="2">
<thead><tr><th width="10%">№</th><th width="15%">Код</th><th>Наименование</th></tr></thead>
{{#M}}<tr><td class="n">{{n}}</td><td>{{kod}}</td><td>{{name}}</td></tr>{{/M}}
</table><p>Конец отчета</p>)";

// The text of each page of the report's PDF.
QStringList pdfPages(const RenderedReport& r) {
    // Pages are parted by form feeds. One after the last page leaves an empty piece, as "a\fb\f"
    // splits into "a", "b" and "", and that piece is dropped so that the size of the list is the
    // number of pages.
    QStringList pages = test::pdfText(r).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// One page of `pages` alone in a PDF, as the preview would show it.
QString pageText(const RenderedReport& r, ReportPages& pages, int index, int count) {
    // Uses the caller's `pages`, so whatever has been laid out there so far decides whether this
    // page is at hand or has to be laid out again. `index` counts from 0; a `count` of 0 stands
    // for a total not yet known and prints as "…".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        // The inner block ends the painter first and the writer after it, which finishes the PDF.
        // Reading the text inside the block would meet an incomplete file.
        QPdfWriter w(path);
        w.setPageLayout(r.pageLayout());
        QPainter p(&w);
        // The scale turns layout pixels, 96 to the inch, into the writer's dots: at 1200 dots per
        // inch it is 12.5.
        r.paintPage(p, pages, index, w.logicalDpiX() / 96.0, count);
    }
    return test::pdfText(path).remove(QLatin1Char('\f'));
}

TEST(ReportPages, FirstPageIsLaidOutAloneTheCountComesLater) {
    Report rep(QString::fromUtf8(kTable));
    addRows(rep.data(), 3000, [](int i) { return QVariantList{i, 1000 + i, QStringLiteral("Товар %1").arg(i), 0}; });
    const auto r = rep.project().render();
    auto pages = r->pages(r->pageLayout());
    // Asking for index 0 must lay out that page and stop there, hence one known page and an
    // incomplete set below. Calling count() before these checks would lay out everything and spoil
    // them.
    ASSERT_TRUE(pages->reach(0));
    EXPECT_EQ(pages->known(), 1);
    EXPECT_FALSE(pages->complete());
    const QString first = pageText(*r, *pages, 0, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("Страница 1 из …"))) << first.toStdString();
    // The lookahead keeps "Товар 1" from being found in "Товар 10" or "Товар 1000".
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Товар 1(?![0-9])"))));

    // The count needs the whole report, so this call lays out the remaining pages and the set
    // becomes complete.
    const int total = pages->count();
    EXPECT_TRUE(pages->complete());
    EXPECT_GT(total, 40);
    EXPECT_EQ(total, r->pageCount());
    const QStringList pdf = pdfPages(*r);
    ASSERT_EQ(pdf.size(), total);
    for (int k = 0; k < total; ++k)
        EXPECT_TRUE(pdf[k].contains(QStringLiteral("Страница %1 из %2").arg(k + 1).arg(total))) << k;
    // Every row once, the head of the table on every page, the end once.
    const QString all = pdf.join(QLatin1Char('\n'));
    // The first two, a middle and the last two rows: a count of 0 would mean a row lost at a page
    // break, 2 a row printed on both sides of it.
    for (int i : {1, 2, 1500, 2999, 3000})
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Товар %1(?![0-9])").arg(i))), 1) << i;
    // One column heading per page also means that the table still reaches the last page, so the
    // closing paragraph doesn't stand on a page of its own.
    EXPECT_EQ(all.count(QStringLiteral("Наименование")), total);
    EXPECT_EQ(all.count(QStringLiteral("Конец отчета")), 1);
}

TEST(ReportPages, AnyPageLaidOutAgainIsThePageOfTheStream) {
    Report rep(QString::fromUtf8(kTable));
    // Long names wrap, so rows differ in height and pages in row count.
    addRows(rep.data(), 900, [](int i) {
        // The name is repeated 1 to 9 times: row 8 gets nine copies, row 9 one, row 10 two.
        return QVariantList{i, i, QStringLiteral("Товар %1 ").arg(i).repeated(1 + i % 9), 0};
    });
    const auto r = rep.project().render();
    auto pages = r->pages(r->pageLayout());
    // Counting runs the layout to the end first, so the early pages asked for below come from a
    // second layout and not from the first pass.
    const int total = pages->count();
    const QStringList stream = pdfPages(*r);
    ASSERT_EQ(stream.size(), total);
    // The pages kept are the last ones; these are laid out again.
    for (int k : {0, 1, total / 2, total - 8})
        EXPECT_EQ(pageText(*r, *pages, k, total).simplified(),
                  QString(stream[k]).remove(QLatin1Char('\f')).simplified())
            << k;
}

TEST(ReportPages, HeadRowsRepeatAndRowsJoinedBySpanStayTogether) {
    Report rep(QStringLiteral(R"(<table width="100%" border="1" cellspacing="0">
<thead><tr><th rowspan="2">Группа</th><th colspan="2">Товар</th></tr><tr><th>Код</th><th>Имя</th></tr></thead>
{{#M}}<tr>{{#g}}<td rowspan="3">Г{{g}}</td>{{/g}}<td>{{kod}}</td><td>Строка {{n}}</td></tr>{{/M}}
</table>)"));
    // Every third row starts a group of three that spans its first cell.
    addRows(rep.data(), 600, [](int i) {
        // Only rows 1, 4, 7 and so on carry a group number: row 4 gives (4 + 2) / 3 = 2, row 598
        // gives 200. In the other rows g is null, the section {{#g}} yields nothing, and the row
        // has no first cell because the span above covers it.
        return QVariantList{i, i, QString(), (i - 1) % 3 == 0 ? QVariant(QString::number((i + 2) / 3)) : QVariant()};
    });
    const auto r = rep.project().render();
    const QStringList pages = pdfPages(*r);
    // Several pages are needed, or there would be no page breaks for the groups and the heading to
    // be tested against.
    ASSERT_GT(pages.size(), 3);
    for (int k = 0; k < pages.size(); ++k) {
        // The two words come from different heading rows, so both rows must be repeated, not just
        // the first.
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Группа"))) << k;
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Код"))) << k;
    }
    // Index of the first page that holds the row, or -1 if none does.
    const auto pageOf = [&](int row) {
        const QRegularExpression re(QStringLiteral("Строка %1(?![0-9])").arg(row));
        for (int k = 0; k < pages.size(); ++k)
            if (re.match(pages[k]).hasMatch())
                return k;
        return -1;
    };
    for (int group = 1; group <= 200; ++group) {
        // Group g holds rows 3g - 2 to 3g: group 200 is rows 598, 599 and 600.
        const int at = pageOf(group * 3 - 2);
        // Without this check a group missing altogether would pass, since -1 equals -1 in the
        // comparisons below.
        ASSERT_GE(at, 0) << group;
        EXPECT_EQ(pageOf(group * 3 - 1), at) << group;
        EXPECT_EQ(pageOf(group * 3), at) << group;
    }
}

TEST(ReportPages, ValuesWiderThanTheFirstRowsStayWhole) {
    // The columns are set from the first rows; later, longer numbers are
    // narrowed into their column rather than broken.
    Report rep(QStringLiteral(R"(<table border="1" cellspacing="0" width="100%">
{{#M}}<tr><td width="40" class="n">{{n}}</td><td>{{name}}</td></tr>{{/M}}</table>)"));
    // Row 1399 prints 1399 and row 1400 prints 101400, so the six-digit numbers first appear long
    // after the rows the column widths are taken from.
    addRows(rep.data(), 1500, [](int i) {
        return QVariantList{i < 1400 ? i : 100000 + i, 0, QStringLiteral("Товар %1").arg(i), 0};
    });
    const QString text = test::pdfText(*rep.project().render());
    // A number broken over two lines would not be found as one run of digits.
    for (int i : {101400, 101450, 101500})
        EXPECT_TRUE(text.contains(QString::number(i))) << i;
}

// "out.pdf" in the report's folder, holding "old".
QString oldPdf(const Report& rep) {
    const QString path = rep.folder() + QStringLiteral("out.pdf");
    QFile old(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. The file is closed when `old` goes out of scope, so "old" is on
    // disk once the caller has the path.
    EXPECT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    return path;
}

TEST(ReportPages, StoppedOrFailedPdfLeavesTheFileAsItWas) {
    Report rep(QString::fromUtf8(kTable));
    addRows(rep.data(), 2000, [](int i) { return QVariantList{i, i, QStringLiteral("Товар %1").arg(i), 0}; });
    const auto r = rep.project().render();
    const QString path = oldPdf(rep);
    QFile old(path);
    int painted = 0;
    bool counted = false;
    // The callback's result decides whether the export goes on. Calls made while counting return
    // true; those made while painting return true for 1 and 2 and false at 3, so the export stops
    // during painting, with output already under way.
    EXPECT_FALSE(r->exportPdf(path, [&](int done, int total, bool counting) {
        counted = counted || counting;
        if (!counting) {
            painted = done;
            EXPECT_GT(total, 0);
        }
        return counting || done < 3;
    }));
    EXPECT_TRUE(counted);
    // Exactly 3 also shows that no further painting was reported after the callback said stop.
    EXPECT_EQ(painted, 3);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // A folder that doesn't exist gives false, not an exception.
    EXPECT_FALSE(r->exportPdf(rep.folder() + QStringLiteral("no/such/folder/out.pdf")));
    // The same rendered report can be exported again after a stopped and a failed attempt, and
    // this time the old file is replaced.
    EXPECT_TRUE(r->exportPdf(path));
    EXPECT_TRUE(test::pdfText(path).contains(QStringLiteral("Товар 2000")));
}

TEST(ReportPreview, SavingOverAnExistingFileAsksOnceInTheSystemsWords) {
    Report rep(QString::fromUtf8(kTable));
    addRows(rep.data(), 3, [](int i) { return QVariantList{i, i, QStringLiteral("Товар %1").arg(i), 0}; });
    const auto r = rep.project().render();
    const QString path = oldPdf(rep);
    QFile old(path);

    test::MessageHook hook;
    // Reads the hook afresh on every call and keeps the texts of dialogs alone. Comparing the
    // whole list with one question proves that it was asked, and asked once.
    const auto questions = [&hook] {
        QStringList q;
        for (const auto& s : hook.shown())
            if (s.kind == QLatin1String("dialog"))
                q << s.text;
        return q;
    };
    // The name is given without its extension, yet the question about out.pdf must come: the
    // extension has to be added before looking whether the file exists. The answers are set
    // beforehand because the save asks for them while it runs.
    hook.answerFile(rep.folder() + QStringLiteral("out")).answer(MsgResult::No);
    saveReportToFile(r, nullptr);
    EXPECT_EQ(questions(), QStringList{QStringLiteral("Файл существует. Перезаписать?")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    // Drops the question of the first round, so that the list below holds the second round's
    // alone.
    hook.clear();
    hook.answerFile(path).answer(MsgResult::Yes);
    saveReportToFile(r, nullptr);
    EXPECT_EQ(questions(), QStringList{QStringLiteral("Файл существует. Перезаписать?")});
    EXPECT_TRUE(test::pdfText(path).contains(QStringLiteral("Товар 3")));
}

TEST(ReportPages, PlainTextIsWhatTheReaderSees) {
    Report rep(QStringLiteral(R"(<p>a&amp;b&nbsp;c &lt;d&gt;</p>
    <!-- {{комментарий}} --><div>е<br>ё</div><script>скрипт</script>
    <table><tr><td>x</td><td>y</td></tr><tr><td colspan="2">z&#1078;&#x436;</td></tr></table>
    <ul><li>один</li><li>два</li></ul>)"));
    // simplified() folds line breaks, and the no-break space too, into single spaces, so this
    // checks the words and their order, not the line layout. Both character references are the
    // same letter: hexadecimal 436 is 1078. The comment and the script leave nothing behind.
    EXPECT_EQ(rep.project().render()->plainText().simplified(), QStringLiteral("a&b c <d> е ё x y zжж • один • два"));
}

// Builds the nodes of a path of elements and returns the style of the last.
struct StyleCase {
    // Printed when the case fails, to tell which row of the table it was.
    const char* what;
    // Tags with their attributes, from the outermost element to the innermost; `check` sees the
    // style of the last one.
    std::vector<std::pair<const char*, QHash<QString, QString>>> path;
    std::function<bool(const report::Style&)> check;
};

TEST(ReportStyles, CascadeAttributesAndDefaults) {
    auto sheet = std::make_shared<report::StyleSheet>();
    sheet->parse(QStringLiteral(
        "body { font-size: 12pt } p { color: red } .big { font-size: 20px } td.n { text-align: right } "
        "tr.sum td { font-weight: bold } #x { color: blue } div > span { font-style: italic } "
        "h1 { margin-top: 3px } /* td { color: green } */ p:hover { color: green } .pad { padding: 1px 2px }"));
    report::Style root;
    // The cases build on these 10 pixels: an element without a body above it inherits them, while
    // the body rule's 12pt makes 12 * 96 / 72 = 16.
    root.fontPx = 10;
    root.baseFontPx = 10;
    using A = QHash<QString, QString>;
    // The sizes expected follow from the root's 10 pixels: 150% gives 15, font size 5 gives 15,
    // and a heading h1 gives 20. Margins and paddings are indexed from the top clockwise, so "1px
    // 2px" sets 0 to 1 and both 1 and 3 to 2. For h1 the sheet replaces the top margin alone and
    // the default of 12 below stays.
    const StyleCase cases[] = {
        {"tag rule", {{"body", {}}, {"p", {}}}, [](auto& s) { return s.color == QColor(Qt::red) && s.fontPx == 16; }},
        {"class adds to tag",
         {{"p", A{{"class", "big"}}}},
         [](auto& s) { return s.fontPx == 20 && s.color == QColor(Qt::red); }},
        {"tag.class",
         {{"table", {}}, {"tr", {}}, {"td", A{{"class", "n"}}}},
         [](auto& s) { return s.align == report::Align::Right; }},
        {"descendant",
         {{"table", {}}, {"tr", A{{"class", "sum"}}}, {"td", {}}},
         [](auto& s) { return s.weight == 700; }},
        {"descendant not met", {{"table", {}}, {"tr", {}}, {"td", {}}}, [](auto& s) { return s.weight == 400; }},
        {"id over tag", {{"p", A{{"id", "x"}}}}, [](auto& s) { return s.color == QColor(Qt::blue); }},
        {"own style over all",
         {{"p", A{{"id", "x"}, {"style", "color: #008000; font-size: 150%"}}}},
         [](auto& s) { return s.color == QColor(0, 128, 0) && s.fontPx == 15; }},
        {"child", {{"div", {}}, {"span", {}}}, [](auto& s) { return s.italic; }},
        {"child, not grandchild", {{"div", {}}, {"p", {}}, {"span", {}}}, [](auto& s) { return !s.italic; }},
        {"attributes",
         {{"td", A{{"align", "center"}, {"bgcolor", "#ff0000"}, {"width", "30%"}}}},
         [](auto& s) {
             // The width stays a percentage here; there is no table yet to take 30% of.
             return s.align == report::Align::Center && s.background == QColor(Qt::red) &&
                    s.width.unit == report::Length::Percent && s.width.value == 30;
         }},
        {"font tag",
         {{"font", A{{"color", "#00ff00"}, {"size", "5"}}}},
         [](auto& s) { return s.color == QColor(Qt::green) && s.fontPx == 15; }},
        {"heading",
         {{"h1", {}}},
         [](auto& s) { return s.weight == 700 && s.fontPx == 20 && s.margin[0] == 3 && s.margin[2] == 12; }},
        {"th", {{"th", {}}}, [](auto& s) { return s.weight == 700 && s.align == report::Align::Center; }},
        {"comments and pseudo-classes never match", {{"td", {}}}, [](auto& s) { return s.color == QColor(Qt::black); }},
        {"padding sides",
         {{"td", A{{"class", "pad"}}}},
         [](auto& s) { return s.padding[0] == 1 && s.padding[1] == 2 && s.padding[3] == 2; }},
        {"inherited into a row's cell",
         {{"tr", A{{"valign", "middle"}, {"align", "right"}}}, {"td", {}}},
         [](auto& s) { return s.valign == report::VAlign::Middle && s.align == report::Align::Right; }},
    };
    for (const StyleCase& c : cases) {
        // A new resolver per case, so no elements of one case are left for the next; the parsed
        // sheet is shared.
        report::StyleResolver styles(sheet, root);
        // Each element is made from the one before it, which is what lets descendant and child
        // selectors match and values be inherited.
        report::ElementRef el = styles.root();
        for (const auto& [tag, attrs] : c.path)
            el = styles.element(el, QString::fromLatin1(tag), attrs);
        EXPECT_TRUE(c.check(*el->style)) << c.what;
    }
}

TEST(ReportStyles, CellsDrawTheirOwnSidesSolidOrDashed) {
    // A table without lines whose cells draw their own: an underline, a box,
    // a dashed side, a cell that draws none; then a dashed rule (a cut line).
    Report r(
        QStringLiteral(R"(<table cellspacing="0" cellpadding="0" style="width: 300px">)"
                       R"(<tr><td style="width: 100px; height: 40px; border-bottom: 1px solid #000"></td>)"
                       R"(<td style="width: 100px; height: 40px; border: 1px solid #000"></td>)"
                       R"(<td style="width: 100px; height: 40px; border-left: 2px dashed #000"></td></tr>)"
                       R"(<tr><td style="height: 40px; border: none"></td><td style="height: 40px; border-width: 1px; )"
                       R"(border-style: solid none"></td><td style="height: 40px"></td></tr></table>)"
                       R"(<hr style="margin-top: 20px; border-top: 1px dashed black">)"),
        QStringLiteral("margins=\"10\""));
    // 192 dots per inch is twice the layout's 96, hence the factor 2 in the helpers below.
    const QImage page = r.project().render()->pageImage(0, 192);
    // The table's top left: the first dark row (the box's top) and column
    // (the underline's start), in device pixels, two to a layout pixel.
    QPoint o(page.width(), page.height());
    // The two minimums are taken apart, so the corner found need not be dark itself: its x may
    // come from one line and its y from another.
    for (int y = 0; y < page.height() / 2; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                o = QPoint(std::min(o.x(), x), std::min(o.y(), y));
    // The starting value is still there if nothing dark was found.
    ASSERT_LT(o.y(), page.height());
    // Dark within a pixel of a point given in layout pixels from there.
    const auto dark = [&](double x, double y) {
        // From layout pixels to device pixels; the search of 2 device pixels either way is the one
        // layout pixel of tolerance.
        const int px = o.x() + qRound(x * 2), py = o.y() + qRound(y * 2);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qGray(page.pixel(px + dx, py + dy)) < 128)
                    return true;
        return false;
    };
    // The dark stretches of a line from (x, y) to (x + dx*len, y + dy*len).
    const auto dashes = [&](double x, double y, int dx, int dy, int len) {
        // Counts the changes from light to dark, so a solid line gives 1 and a dashed one as many
        // as it has dashes.
        int runs = 0;
        bool in = false;
        for (int i = 0; i < len * 2; ++i) {
            // Steps one device pixel at a time along the line, hence len * 2 steps.
            const int px = o.x() + qRound(x * 2) + dx * i, py = o.y() + qRound(y * 2) + dy * i;
            bool d = false;
            // Looks up to 3 device pixels to both sides across the line: with dx = 0 and dy = 1
            // the offset goes to x, with dx = 1 and dy = 0 to y. The line is found even if it lies
            // slightly off the given coordinate.
            for (int k = -3; k <= 3; ++k)
                d = d || qGray(page.pixel(px + dy * k, py + dx * k)) < 128;
            runs += d && !in;
            in = d;
        }
        return runs;
    };
    EXPECT_TRUE(dark(50, 40)) << "the underline";
    EXPECT_FALSE(dark(50, 0)) << "no line above the underlined cell";
    EXPECT_FALSE(dark(0, 20)) << "nor beside it";
    // The box is the second cell, x from 100 to 200 and y from 0 to 40; its right side is left to
    // the next check, being shared with the dashed cell.
    EXPECT_TRUE(dark(150, 0) && dark(150, 40) && dark(100, 20)) << "the box";
    // Where the box meets the dashed side the wider line is drawn: dashes.
    EXPECT_GE(dashes(200, 3, 0, 1, 34), 2);
    EXPECT_FALSE(dark(300, 20)) << "the dashed cell draws no other side";
    // Below, a cell without lines: only the line above it, its neighbour's.
    EXPECT_FALSE(dark(0, 60));
    EXPECT_FALSE(dark(50, 80));
    // "solid none": lines above and below, none at the sides; its left
    // side meets the cell without lines, its right one the plain cell.
    EXPECT_TRUE(dark(150, 80));
    EXPECT_FALSE(dark(200, 70));
    // The rule: dashed, black.
    int y = 80;
    // Three columns 3 pixels apart are tried because a single one could fall into a gap between
    // dashes. They lie under the first cell, which has no lower line, so the middle cell's line at
    // y = 80 isn't taken for the rule.
    while (y < 140 && !dark(10, y) && !dark(13, y) && !dark(16, y))
        ++y;
    ASSERT_LT(y, 140) << "no rule under the table";
    // A solid rule would count as 1 over these 200 pixels.
    EXPECT_GE(dashes(0, y, 1, 0, 200), 10);
}

TEST(ReportPages, SoftHyphensPartAWordWithAHyphenOnlyWhereItMustBreak) {
    // The same text stands in a narrow and a wide cell, so one page shows both outcomes.
    Report r(QStringLiteral(R"(<table cellspacing="0" cellpadding="0"><tr>)"
                            R"(<td style="width: 38px">Нало&shy;говая ставка</td><td style="width: 20px"></td>)"
                            R"(<td style="width: 300px">Нало&shy;говая ставка</td></tr></table>)"),
             QStringLiteral("margins=\"10\""));
    const QString text = test::pdfText(*r.project().render());
    // The narrow cell parts the word where the hyphen allows, the wide one
    // keeps it whole; no soft hyphen is ever printed.
    EXPECT_TRUE(text.contains(QStringLiteral("Нало-"))) << text.toStdString();
    // The one whole word is the wide cell's; 2 would mean that the narrow cell didn't part it, 0
    // that the wide one did.
    EXPECT_EQ(text.count(QStringLiteral("Налоговая")), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x00AD))) << text.toStdString();
}

TEST(ReportTemplates, TagsOfTheTemplateLanguage) {
    struct Case {
        const char* body;
        const char* html;
    } cases[] = {
        {"{{#Name}}[{{.}}]{{/Name}}", "[Иван &amp; Co]"},
        {"{{{Name}}}|{{&Name}}", "Иван & Co|Иван & Co"},
        {"{{! a comment }}x{{^Missing}}нет{{/Missing}}{{#Missing}}да{{/Missing}}", "xнет"},
        {"{{=<% %>=}}<%Name%> {{Name}}", "Иван &amp; Co {{Name}}"},
        {"{{#M}}{{n}}{{#M_any}}*{{/M_any}}{{/M}}={{M_count}}/{{M_sum.n}}", "1*2*=2/3"},
        {"{{#if.Zero}}z{{/if.Zero}}{{#if.Name}}n{{/if.Name}}", "n"},
        {"{{> part}}", "(Иван &amp; Co)"},
    };
    // Name holds an ampersand to tell escaped output from raw, and Zero holds "0", which an `if.`
    // section must take as false although the parameter is set. M has the rows 1 and 2, so M_count
    // is 2 and M_sum.n is 3.
    for (const Case& c : cases) {
        Report rep(QString::fromUtf8(c.body), QString(), QStringLiteral("<partial name=\"part\">({{Name}})</partial>"));
        rep.project().setParam(QStringLiteral("Name"), QStringLiteral("Иван & Co"));
        rep.project().setParam(QStringLiteral("Zero"), QStringLiteral("0"));
        rep.data().declareColumns(QStringLiteral("M"), {{QStringLiteral("n")}});
        rep.data().addRow(QStringLiteral("M"), {1});
        rep.data().addRow(QStringLiteral("M"), {2});
        QString html = rep.project().renderHtml();
        // The 6 skips the length of "<body>" itself.
        html = html.mid(html.indexOf(QLatin1String("<body>")) + 6);
        html.chop(14); // </body></html>
        EXPECT_EQ(html, QString::fromUtf8(c.html)) << c.body;
    }
    // In order: a section never closed, a close without an open, a close of another name, a tag
    // without its end, and a delimiter change without its closing "=".
    for (const char* broken : {"{{#a}}x", "x{{/a}}", "{{#a}}{{/b}}", "{{x", "{{=<% %>"}) {
        Report rep(QString::fromUtf8(broken), QString());
        // The project is built outside the check, so the error has to come from rendering and not
        // from loading or choosing the report.
        EXPECT_THROW(rep.project().render(), ReportError) << broken;
    }
    // A partial that comes back to itself would never end.
    Report loop(
        QStringLiteral("{{> a}}"), QString(),
        QStringLiteral("<partial name=\"a\">[{{> b}}]</partial><partial name=\"b\">{{#x}}{{> a}}{{/x}}</partial>"));
    // x is never set, so going by the data the inner {{> a}} would be skipped; the loop must be
    // reported all the same.
    EXPECT_THROW(loop.project().render(), ReportError);
}

TEST(ReportPreview, ShowsTheFirstPageAndCountsTheRestBehindIt) {
    Report rep(QString::fromUtf8(kTable));
    addRows(rep.data(), 12000, [](int i) { return QVariantList{i, i, QStringLiteral("Товар %1").arg(i), 0}; });
    // Not deleted by hand: the dialog goes away through the close and the deferred delete at the
    // end of the test.
    auto* dlg = new ReportPreview(rep.project().render(), 100);
    dlg->show();
    ReportPageView* view = dlg->view();
    // The widgets are found by object name, so renaming them in the dialog breaks these tests.
    auto* of = dlg->findChild<QLabel*>(QStringLiteral("stPageCount"));
    auto* page = dlg->findChild<QSpinBox*>(QStringLiteral("edPage"));
    ASSERT_TRUE(of && page);
    // No events have been processed since show(), so the counting in the background has had no
    // chance to finish.
    EXPECT_FALSE(view->pagesComplete());
    EXPECT_GE(view->pageCount(), 1);
    EXPECT_TRUE(of->text().contains(QStringLiteral("…")));
    EXPECT_EQ(view->currentPage(), 1);

    // Going further than laid out lays out up to there.
    auto* edit = page->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    // With the old number selected the typed digits replace it instead of being added to it.
    edit->selectAll();
    for (const QChar c : QStringLiteral("40")) {
        // For digits Qt's key codes equal the character codes, so the cast gives Key_4 and Key_0.
        QKeyEvent key(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(page, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    EXPECT_EQ(view->currentPage(), 40);
    // At least 40, not exactly: the layout may already be further than the page asked for.
    EXPECT_GE(view->pageCount(), 40);

    // The rest is laid out while events are processed. The limit on rounds makes a count that
    // never ends fail at the next line instead of hanging the test.
    for (int i = 0; i < 100000 && !view->pagesComplete(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(view->pagesComplete());
    const int total = view->pageCount();
    EXPECT_EQ(of->text().trimmed(), QStringLiteral("из %1").arg(total));
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &end);
    EXPECT_EQ(view->currentPage(), total);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(view, &up);
    EXPECT_EQ(view->currentPage(), total - 1);
    // The page number box must follow the view when the page is changed by keys.
    EXPECT_EQ(page->value(), total - 1);
    const double zoom = view->zoomFactor();
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(view, &plus);
    // One press of plus enlarges by a quarter and, as checked next, keeps the current page.
    EXPECT_NEAR(view->zoomFactor(), zoom * 1.25, 1e-9);
    EXPECT_EQ(view->currentPage(), total - 1);
    view->viewport()->grab(); // the pages on the screen are drawn
    dlg->close();
    // No event loop runs here, and processEvents() leaves deferred deletes alone, so they are
    // delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ReportPreview, ClosesWhileThePageNumberIsBeingTyped) {
    // Closing takes the focus from the page number, which then asks for its
    // page: the view it would ask is gone by then, and nothing may reach it.
    Report rep(QString::fromUtf8(kTable));
    addRows(rep.data(), 40, [](int i) { return QVariantList{i, i, QStringLiteral("Товар %1").arg(i), 0}; });
    // The guarded pointer turns null when the dialog is destroyed, which the last check relies on.
    QPointer<ReportPreview> dlg = new ReportPreview(rep.project().render(), 100);
    dlg->show();
    // A widget reports focus only within the active window, so the dialog is activated before
    // setFocus().
    QApplication::setActiveWindow(dlg);
    auto* page = dlg->findChild<QSpinBox*>(QStringLiteral("edPage"));
    ASSERT_TRUE(page);
    page->setFocus();
    // Without the focus, closing would take nothing away and the test would pass without trying
    // the case it is for.
    ASSERT_TRUE(page->hasFocus());
    dlg->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
    // Carries out the deletion now; a late call from the page number to the view would happen in
    // here or in the trigger above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}

} // namespace
