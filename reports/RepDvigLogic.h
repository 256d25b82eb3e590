#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

struct RepSaleOptions;

// One day with movement of the chart's goods: what came in by receipts, what
// went out by sales, and the stock after the day.
struct TDGraphDay {
    double prihod = 0;
    double rashod = 0;
    double ost = 0;
    QDate day;
};
using TDGraphAr = std::vector<TDGraphDay>;

// One point of the drawn chart: every calendar day from the first day with
// movement to the last, a day without movement with zero bars and the stock
// of the day before.
struct TDGraphPoint {
    QDate day;
    double prihod = 0;
    double rashod = 0;
    double ost = 0;
};

// The goods movement report and its chart, without their windows.
class RepDvigLogic {
public:
    // Stages the closing stock and binds the report's six connections: the
    // suppliers (RvDataMaster), their goods (RvDSSale) and, for each supplier
    // and goods item, receipts (RvDSPost), other outgoings (RvDSSpis), sales
    // (RvDSReal) and the closing stock (RvDSOst). The snapshot is gone again
    // when this returns.
    static void fill(ui::ReportProject& rep, const RepSaleOptions& o);

    // A receipt or sale of the chart's goods: its moment's day and quantities.
    struct Movement {
        QDate day;
        double prihod = 0;
        double rashod = 0;
    };
    // The chart's days from movements in time order: movements of one day
    // make one element, closed with the stock after that day.
    static TDGraphAr buildGraph(const std::vector<Movement>& rows,
                                const std::function<double(const QDate&)>& stockAfter);
    // The receipts and sales of the options' goods item in the period, and
    // the stock after each day (nothing for no movement).
    static TDGraphAr chartData(const RepSaleOptions& o);
    // Every calendar day of the chart's span, in day order.
    static std::vector<TDGraphPoint> chartPoints(const TDGraphAr& days);

    // "Необходимо указать товар!"
    static QString noGoodsText();
};

} // namespace lv::reports
