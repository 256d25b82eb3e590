// Labels and price tags in the report layer: cut lines around the cells,
// barcodes painted in vectors, pictures fitted into their place, cells that
// keep to their height, and the preview and PDF over many labels with
// barcodes and a picture.
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportProject.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/ReportHook.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::ui;

namespace {

// A project file of its own reports in a temporary folder.
class Project {
public:
    explicit Project(const QString& reports) : m_rep(m_dir.filePath(QStringLiteral("Tags.html"))) {
        QFile f(m_rep.projectFile());
        f.open(QIODevice::WriteOnly);
        f.write(
            (QStringLiteral("<style> body { font-family: 'DejaVu Sans'; font-size: 8pt } p { margin: 0 } </style>") +
             reports)
                .toUtf8());
    }
    ReportProject& rep() { return m_rep; }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    ReportProject m_rep;
};

void addTags(ReportData& d, int count, const QString& code = QStringLiteral("4600000000010")) {
    d.declareColumns(QStringLiteral("RvCustData"), {{QStringLiteral("NameTov"), 50}, {QStringLiteral("StrihTov"), 15}});
    for (int i = 0; i < count; ++i)
        d.addRow(QStringLiteral("RvCustData"), {QStringLiteral("Товар %1").arg(i + 1), code});
}

bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 100;
}

// A thin line passes the point: a pixel of it within one of the point.
bool lineAt(const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (qGray(img.pixel(x + dx, y + dy)) < 200)
                return true;
    return false;
}

TEST(ReportLabels, CutLinesFrameEveryLabelOfTheGrid) {
    Project p(QStringLiteral(
        R"(<report name="T" label="60x35" margins="8.5 15 8.5 15" frame="0.3"><p>{{NameTov}}</p></report>)"
        R"(<report name="N" label="60x35" margins="8.5 15 8.5 15"><p>{{NameTov}}</p></report>)"));
    addTags(p.rep().data(), 30);
    p.rep().selectReport(QStringLiteral("T"));
    const auto r = p.rep().render();
    // 180 x 280 mm of paper: 3 columns by 8 rows of 60 x 35 mm.
    EXPECT_EQ(r->pageCount(), 2);
    const QImage page = r->pageImage(0, 96);
    const auto px = [](double mm) { return qRound(mm / 25.4 * 96); };
    // The line between the first two labels of the first row, and under the
    // last row of the page; no line where the grid ends on the right.
    EXPECT_TRUE(lineAt(page, px(75), px(20)));
    EXPECT_TRUE(lineAt(page, px(45), px(288.5)));
    EXPECT_FALSE(lineAt(page, px(200), px(20)));
    // The second page holds the six labels left, framed; the rest is blank.
    const QImage second = r->pageImage(1, 96);
    EXPECT_TRUE(lineAt(second, px(135), px(43.5)));
    EXPECT_FALSE(lineAt(second, px(135), px(100)));
    p.rep().selectReport(QStringLiteral("N"));
    EXPECT_FALSE(lineAt(p.rep().render()->pageImage(0, 96), px(75), px(20)));
}

TEST(ReportLabels, BarcodeBarsAreSharpAtAnySizeAndItsDigitsAreText) {
    Project p(QStringLiteral(R"(<report name="B" label="58x30" page="roll">)"
                             R"(<p><img src="ean13:{{StrihTov}}" width="38mm" height="15mm"></p></report>)"));
    addTags(p.rep().data(), 2, QStringLiteral("590123412345"));
    p.rep().selectReport(QStringLiteral("B"));
    const auto r = p.rep().render();
    // The check digit completed and the digits printed as text.
    const QString digits = test::pdfText(*r).simplified();
    EXPECT_TRUE(digits.startsWith(QStringLiteral("5 901234 123457"))) << digits.toStdString();
    // At a label printer's 203 dots per inch: 30 bars, each edge a clean
    // step from white to black.
    const QImage img = r->pageImage(0, 203);
    const int y = qRound(3.0 / 25.4 * 203);
    int bars = 0;
    bool inBar = false;
    int grey = 0;
    for (int x = 0; x < img.width(); ++x) {
        const int g = qGray(img.pixel(x, y));
        if (g > 40 && g < 215)
            ++grey;
        const bool d = g < 128;
        if (d && !inBar)
            ++bars;
        inBar = d;
    }
    EXPECT_EQ(bars, 30);
    EXPECT_LT(grey, 62); // at most an edge pixel per bar side
    // A code that is no EAN-13 leaves the place blank.
    ReportData& d = p.rep().data();
    d.declareColumns(QStringLiteral("RvCustData"), {{QStringLiteral("NameTov")}, {QStringLiteral("StrihTov")}});
    d.addRow(QStringLiteral("RvCustData"), {QStringLiteral("x"), QStringLiteral("12345")});
    const QImage blank = p.rep().render()->pageImage(0, 96);
    int darkPixels = 0;
    for (int yy = 0; yy < blank.height(); ++yy)
        for (int x = 0; x < blank.width(); ++x)
            darkPixels += dark(blank, x, yy);
    EXPECT_EQ(darkPixels, 0);
}

TEST(ReportLabels, PicturesFitTheirLimitsInTheirOwnProportions) {
    Project p(QStringLiteral(
        R"(<report name="P" label="60x35" margins="0"><p><img src="pic:Shop" style="max-width: 100%; max-height: 8mm"></p>)"
        R"(<p><img src="pic:Shop" style="max-width: 50%"></p></report>)"));
    // A wide picture (3:1) and a tall one (1:2), both far larger than a tag.
    QImage wide(1200, 400, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(p.file(QStringLiteral("wide.png"))));
    addTags(p.rep().data(), 1);
    p.rep().setPicture(QStringLiteral("Shop"), p.file(QStringLiteral("wide.png")));
    p.rep().selectReport(QStringLiteral("P"));
    const QImage img = p.rep().render()->pageImage(0, 96);
    const auto redIn = [&](int y) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60;
        return n;
    };
    // First: 8 mm high, so 24 mm wide; second: half of 60 mm wide, 10 mm high.
    const auto px = [](double mm) { return mm / 25.4 * 96; };
    EXPECT_NEAR(redIn(int(px(4))), px(24), 3);
    EXPECT_NEAR(redIn(int(px(13))), px(30), 3);
    EXPECT_EQ(redIn(int(px(19.5))), 0);
}

TEST(ReportLabels, CellWithMaxHeightEndsWithItsLastWholeLine) {
    Project p(QStringLiteral(
        R"(<report name="C" label="40x30" margins="0"><table width="100%" cellspacing="0" cellpadding="0">)"
        R"(<tr><td style="max-height: 8mm; font-size: 8pt">{{NameTov}}</td></tr><tr><td>ЦЕНА</td></tr></table></report>)"));
    ReportData& d = p.rep().data();
    d.declareColumns(QStringLiteral("RvCustData"), {{QStringLiteral("NameTov")}});
    d.addRow(QStringLiteral("RvCustData"), {QStringLiteral("первое второе третье четвертое пятое шестое седьмое "
                                                           "восьмое девятое десятое одиннадцатое двенадцатое")});
    p.rep().selectReport(QStringLiteral("C"));
    const QString pdf = test::pdfText(*p.rep().render());
    // 8 mm hold two lines of 8 pt: the rest of the name is dropped whole, the
    // price below keeps its place.
    EXPECT_TRUE(pdf.contains(QStringLiteral("первое")));
    EXPECT_FALSE(pdf.contains(QStringLiteral("двенадцатое")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("ЦЕНА")));
    const QStringList lines = pdf.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int nameLines = 0;
    for (const QString& l : lines)
        nameLines += l.contains(QRegularExpression(QStringLiteral("[а-я]{4}")));
    EXPECT_EQ(nameLines, 2);
}

// A table whose frame and head leave no room for a row, on a small page: the
// pages end, each taking a piece of the row (they went on without end).
TEST(ReportLabels, TableThatCannotFitAPageStillEnds) {
    Project p(QStringLiteral(R"(<report name="F" page="40x30" margins="10"><table border="40" cellspacing="0">)"
                             R"({{#RvCustData}}<tr><td>{{NameTov}}</td></tr>{{/RvCustData}}</table></report>)"));
    addTags(p.rep().data(), 3);
    p.rep().selectReport(QStringLiteral("F"));
    const auto r = p.rep().render();
    auto pages = r->pages(r->pageLayout());
    pages->reach(100);
    EXPECT_TRUE(pages->complete());
    EXPECT_LT(pages->known(), 100);
}

// Many labels with barcodes and a picture, through the preview (laid out and
// drawn as the user pages through them) and saved from it as PDF on the
// worker thread while the preview goes on drawing.
TEST(ReportLabels, PreviewAndPdfOfManyTagsWithBarcodesAndAPicture) {
    Project p(QStringLiteral(
        R"(<report name="M" label="50x20" margins="8.5 5 8.5 5" frame="0.2" source="RvCustData">)"
        R"(<table width="100%" cellspacing="0" cellpadding="1"><tr><td><img src="pic:Shop" style="max-height: 4mm"></td>)"
        R"(<td align="right">{{DatePRN}}</td></tr><tr><td colspan="2" style="max-height: 7mm">{{NameTov}}</td></tr>)"
        R"(<tr><td><img src="ean13:{{StrihTov}}" width="22mm" height="8mm"></td><td align="right"><b>{{CenaTov}}</b></td></tr>)"
        R"(</table></report>)"));
    QImage shop(300, 100, QImage::Format_ARGB32);
    shop.fill(QColor(0, 0, 200));
    ASSERT_TRUE(shop.save(p.file(QStringLiteral("shop.bmp"))));
    ReportData& d = p.rep().data();
    d.declareColumns(QStringLiteral("RvCustData"),
                     {{QStringLiteral("NameTov")}, {QStringLiteral("StrihTov")}, {QStringLiteral("CenaTov")}});
    for (int i = 0; i < 1200; ++i)
        d.addRow(QStringLiteral("RvCustData"),
                 {QStringLiteral("Товар с длинным названием номер %1 для ценника").arg(i),
                  QStringLiteral("2%1").arg(i % 97, 11, 10, QLatin1Char('0')), QStringLiteral("%1,50").arg(i)});
    d.setPicture(QStringLiteral("Shop"), p.file(QStringLiteral("shop.bmp")));
    d.setParam(QStringLiteral("DatePRN"), QStringLiteral("01.10.2024"));
    p.rep().selectReport(QStringLiteral("M"));
    const auto report = p.rep().render();

    ReportPreview preview(report, 100);
    preview.resize(900, 700);
    preview.show();
    ReportPageView* view = preview.view();
    EXPECT_TRUE(view->pagesComplete());
    EXPECT_EQ(view->pageCount(), 22); // 56 tags a page
    for (int page : {1, 2, 22, 11, 3}) {
        view->setCurrentPage(page);
        view->viewport()->repaint();
    }
    test::MessageHook hook;
    hook.answerFile(p.file(QStringLiteral("tags.pdf")));
    preview.saveToFile();
    EXPECT_EQ(hook.texts(), QStringList{QStringLiteral("Сохранить отчет")}); // the file dialog, no error
    const QString pdf = test::pdfText(p.file(QStringLiteral("tags.pdf")));
    EXPECT_EQ(pdf.count(QStringLiteral("01.10.2024")), 1200);
    EXPECT_TRUE(pdf.contains(QStringLiteral("1199,50")));
}

// Characters the face lacks are drawn by Qt's own text: at the size of the
// rest of the line on a printer's resolution too (they came out many times
// larger on paper than on the screen).
TEST(ReportLabels, TextInAFallbackFaceKeepsItsSizeOnPaper) {
    Project p(QStringLiteral(R"(<report name="X"><p style="font-size: 10pt">Abc &#x2C00;&#x4E2D; xyz</p></report>)"));
    p.rep().selectReport(QStringLiteral("X"));
    const auto r = p.rep().render();
    auto pages = r->pages(r->pageLayout());
    const double dpi = 300;
    QImage img(r->pageLayout().fullRectPixels(int(dpi)).size(), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        painter.translate(r->pageLayout().paintRectPixels(int(dpi)).topLeft());
        r->paintPage(painter, *pages, 0, dpi / 96, 0);
    }
    int top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); x += 2)
            if (qGray(img.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = y;
                break;
            }
    // 10 pt at 300 dots per inch: some 42 dots from the top of a letter to
    // the bottom of another.
    EXPECT_GT(bottom - top, 20);
    EXPECT_LT(bottom - top, 70);
}

} // namespace
