#pragma once

#include "reports/RepDvigLogic.h"

#include <QDialog>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QGraphicsTextItem;
class QLineSeries;
class QPushButton;

namespace lv::reports {

// "Отчет по движению ТМЦ": the chart of one goods item over a period, the
// day's receipts and sales as bars beside each other and the stock after
// each day as a line, with a hand-made legend below. "Экспорт в файл" saves
// the chart as an SVG picture.
class TfrmDTG : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDTG(QWidget* parent = nullptr);

    // Draws every calendar day from the first day with movement to the last.
    void FillChart(const TDGraphAr& days);
    // The title's lines, left-aligned above the chart ("ДВИЖЕНИЕ ТМЦ: ...").
    void setTitleLines(const QStringList& lines);
    QStringList titleLines() const { return m_title; }

    // Saves the chart on white into `path` (replaced whole or left as it was).
    bool exportSvg(const QString& path);
    void btnExportBMPClick();

    QChart* ChartTMC;
    QChartView* chartView;
    QBarSeries* sBars; // the two bar series side by side
    QBarSet* sPrihod;
    QBarSet* sRashod;
    QLineSeries* sOst;
    QPushButton* btnExportBMP;
    QPushButton* btnClose;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeTitle();

    QGraphicsTextItem* m_titleItem;
    QStringList m_title;
};

} // namespace lv::reports
