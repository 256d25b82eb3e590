/*
 * Shows the movement of one goods item as a chart, with receipts and sales as bars and the stock
 * as a line, and saves it as an SVG picture. The constructor creates the series once; FillChart
 * empties and refills them and builds new axes to fit the data. The title is a text item of its
 * own inside the chart, and its height decides the chart's top margin, so placeTitle runs after a
 * change of title or size. The export paints the same scene that the window shows.
 */
#include "reports/UnitDTG.h"

#include "core/app/AplConf.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace lv::reports {

namespace {

// Shared by the bars and the legend squares, so a colour changed here changes in both places.
const QColor kPrihod(Qt::green);
const QColor kRashod(Qt::red);
const QColor kOst(0, 0, 128); // navy

// A colour square and its caption for the legend below the chart.
QWidget* legendItem(const QColor& colour, const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 12, 0);
    auto* square = new QLabel(w);
    square->setFixedSize(12, 12);
    square->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
    lay->addWidget(square);
    lay->addWidget(new QLabel(text, w));
    return w;
}

} // namespace

TfrmDTG::TfrmDTG(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDTG"));
    setWindowTitle(QStringLiteral("Отчет по движению ТМЦ"));
    resize(900, 560);

    ChartTMC = new QChart;
    ChartTMC->setObjectName(QStringLiteral("ChartTMC"));
    ChartTMC->legend()->hide();
    // Numbers on the axes as the program writes them (decimal comma).
    ChartTMC->setLocalizeNumbers(true);
    ChartTMC->setBackgroundBrush(palette().button());

    sPrihod = new QBarSet(QStringLiteral("prihod"));
    sPrihod->setObjectName(QStringLiteral("sPrihod"));
    sPrihod->setColor(kPrihod);
    // Bars of a long period are a pixel or two wide: no light border over them.
    sPrihod->setBorderColor(kPrihod);
    sRashod = new QBarSet(QStringLiteral("rashod"));
    sRashod->setObjectName(QStringLiteral("sRashod"));
    sRashod->setColor(kRashod);
    sRashod->setBorderColor(kRashod);
    sBars = new QBarSeries;
    sBars->setObjectName(QStringLiteral("sBars"));
    sBars->append(sPrihod);
    sBars->append(sRashod);
    // Each of the two bars takes 35 per cent of its day.
    sBars->setBarWidth(0.7);
    sBars->setLabelsVisible(false);

    sOst = new QLineSeries;
    sOst->setObjectName(QStringLiteral("sOst"));
    sOst->setName(QStringLiteral("ostatok"));
    sOst->setColor(kOst);
    QPen pen(Qt::blue);
    pen.setWidth(2);
    sOst->setPen(pen);
    sOst->setPointsVisible(false);

    // The chart takes ownership of both series. They live as long as it does, which is why
    // FillChart clears them instead of creating new ones.
    ChartTMC->addSeries(sBars);
    ChartTMC->addSeries(sOst);

    // As a child of the chart the title belongs to its scene, so exportSvg paints it without
    // further work.
    m_titleItem = new QGraphicsTextItem(ChartTMC);
    QFont f = m_titleItem->font();
    f.setBold(true);
    m_titleItem->setFont(f);
    setTitleLines({QStringLiteral("ДВИЖЕНИЕ ТМЦ")});

    chartView = new QChartView(ChartTMC, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(legendItem(kPrihod, QStringLiteral("- ПРИХОД"), this));
    bottom->addWidget(legendItem(kRashod, QStringLiteral("- РАСХОД"), this));
    bottom->addWidget(legendItem(kOst, QStringLiteral("- ОСТАТОК"), this));
    bottom->addStretch();
    btnExportBMP = new QPushButton(QStringLiteral("Экспорт в файл"), this);
    btnExportBMP->setObjectName(QStringLiteral("btnExportBMP"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnExportBMP);
    bottom->addWidget(btnClose);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(chartView, 1);
    lay->addLayout(bottom);

    connect(btnExportBMP, &QPushButton::clicked, this, &TfrmDTG::btnExportBMPClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDTG::setTitleLines(const QStringList& lines) {
    m_title = lines;
    m_titleItem->setPlainText(lines.join(QLatin1Char('\n')));
    placeTitle();
}

void TfrmDTG::placeTitle() {
    // The title stands at the top left; the plot keeps clear of it.
    m_titleItem->setPos(8, 4);
    // The margin is the title's height rounded up plus 8 pixels: 4 above the text, as placed, and
    // about 4 below. A title 24.2 pixels high gives 25 + 8 = 33.
    const int top = int(std::ceil(m_titleItem->boundingRect().height())) + 8;
    ChartTMC->setMargins(QMargins(10, top, 16, 10));
}

void TfrmDTG::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    placeTitle();
}

// Can be called again for new data. With no days it returns at once and leaves the former chart
// standing. Otherwise bars, line and axes are rebuilt together, because all three count days by
// the same index.
void TfrmDTG::FillChart(const TDGraphAr& days) {
    if (days.empty())
        return;
    sPrihod->remove(0, sPrihod->count());
    sRashod->remove(0, sRashod->count());
    sOst->clear();
    // removeAxis hands the axis back to the caller, so it has to be deleted here. Left in place,
    // the old axes would pile up beside the new ones with each call.
    for (QAbstractAxis* a : ChartTMC->axes()) {
        ChartTMC->removeAxis(a);
        delete a;
    }
    const std::vector<TDGraphPoint> points = RepDvigLogic::chartPoints(days);
    // A line of one point is no line: a one-day chart marks its stock.
    sOst->setPointsVisible(points.size() == 1);
    double top = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TDGraphPoint& p = points[i];
        sPrihod->append(p.prihod);
        sRashod->append(p.rashod);
        // The day's index is its x position. Bar groups are centred on whole numbers too, so the
        // point for day 3 stands over the middle of that day's bars.
        sOst->append(double(i), p.ost);
        top = std::max({top, p.prihod, p.rashod, p.ost});
    }

    // Days along the bottom: every day for a short span, every few days for a
    // long one, so that the dates stay readable.
    auto* x = new QCategoryAxis;
    x->setObjectName(QStringLiteral("axisDays"));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int n = int(points.size());
    // Keeps the labels to 24 at most. For 24 days the step is 1; for 60 days 60 / 24 = 2.5 is
    // rounded up to 3, which gives labels at 0, 3 and so on to 57, 20 in all.
    const int step = std::max(1, int(std::ceil(n / 24.0)));
    for (int i = 0; i < n; i += step)
        x->append(formatDate(points[size_t(i)].day), i);
    // Half a day is added on each side so that the first and last bars are not cut: ten days run
    // from -0.5 to 9.5.
    x->setRange(-0.5, n - 0.5);
    x->setLabelsAngle(n > 8 ? -90 : 0);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    y->setObjectName(QStringLiteral("axisKolvo"));
    y->setTitleText(QStringLiteral("к о л и ч е с т в о"));
    y->setLabelFormat(QStringLiteral("%.6g"));
    // Leaves 5 per cent of room above the highest value. If no value is above zero, the range 0 to
    // 1 is used, since an axis from 0 to 0 has no extent.
    y->setRange(0, top > 0 ? top * 1.05 : 1);
    y->applyNiceNumbers();
    ChartTMC->addAxis(x, Qt::AlignBottom);
    ChartTMC->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to axes the chart already has, so this follows the two addAxis
    // calls.
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(sBars), static_cast<QAbstractSeries*>(sOst)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failed export
// leaves an existing picture untouched. The file is opened before the background is changed, so
// the early return has nothing to restore.
bool TfrmDTG::exportSvg(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // On white paper; the window keeps its own colour.
    const QBrush was = ChartTMC->backgroundBrush();
    ChartTMC->setBackgroundBrush(Qt::white);
    const QRectF area = ChartTMC->sceneBoundingRect();
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(area.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), area.size()));
    svg.setTitle(m_title.value(0));
    {
        // The painter lives in a block of its own: its end completes the SVG text, which must be
        // in the file before commit().
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        ChartTMC->scene()->render(&p, QRectF(QPointF(0, 0), area.size()), area);
    }
    ChartTMC->setBackgroundBrush(was);
    return file.commit();
}

void TfrmDTG::btnExportBMPClick() {
    QString path = messages().saveFileName(QStringLiteral("Экспорт в файл"), gExportDir,
                                           QStringLiteral("Рисунок SVG (*.svg);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    // The suffix is added only when there is none: "chart" becomes "chart.svg", while "chart.txt"
    // keeps its name although the content is SVG.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".svg");
    if (!exportSvg(path))
        ShowError(QStringLiteral("Не удалось сохранить рисунок в файл\r") + path);
}

} // namespace lv::reports
