#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

namespace repprod {
// The pages of the production report window.
enum Page : int { Production = 0, Sales = 1, Stock = 2 };
// The two reports of the production page.
enum Type : int { Made = 0, Materials = 1 };
// How the stock page values the made goods.
enum StockPrice : int { SalePrice = 0, CostPrice = 1 };
} // namespace repprod

// The choices of the production report window, read off its controls.
struct RepProdOptions {
    int page = repprod::Production;
    QDateTime beg; // the first day of the period (its time is not read)
    QDateTime end; // its last day, whole
    int type = repprod::Made;
    int priceType = 0; // materials valued by this price type; 0 at their recorded cost
    QString priceTypeText;
    int proect = 0; // project, 0 all
    QString proectText;
    int ka = 0; // buyer (sales), 0 all
    QString kaText;
    bool showParams = false; // the lines' parameters shown (production, stock)
    QDateTime stockDate;     // the stock page's day: the stock at its close
    int stockPrice = repprod::SalePrice;
    QString stockPriceText;
    int sklad = 0; // warehouse (stock), 0 all
    QString skladText;
};

// The four reports of the production report window, without the window. Each
// reads the product registers with the production orders' lines and returns
// the report ready to run.
class RepProdLogic {
public:
    static QString projectFile();
    // "Сформировать": the report of the options' page (and type).
    static std::unique_ptr<ui::ReportProject> report(const RepProdOptions& o);

    // What was made in the period, with the cost of its materials and services.
    static std::unique_ptr<ui::ReportProject> madeReport(const RepProdOptions& o);
    // The materials production consumed, at their batch prices or a price type
    // valid on each movement's day.
    static std::unique_ptr<ui::ReportProject> materialsReport(const RepProdOptions& o);
    // The made goods sold (returns from buyers count against them).
    static std::unique_ptr<ui::ReportProject> salesReport(const RepProdOptions& o);
    // The made goods in stock at the close of a day.
    static std::unique_ptr<ui::ReportProject> stockReport(const RepProdOptions& o);
};

} // namespace lv::reports
