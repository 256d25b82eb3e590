#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The choices of the stock report window, read off its controls.
struct RepOstOptions {
    QDateTime date; // the report day: the stock at its close
    int sklad = 0;  // warehouse, 0 all
    QString skladName;
    int tovar = 0; // goods item, minus a goods group, 0 all
    QString tovarName;
    int typeCen = 0;     // price type, 0: receipt prices
    QString typeCenText; // the price-type edit's text
    int post = 0;        // supplier, 0 all
    QString postName;
    bool dataPost = false; // only batches received up to datePost
    QDate datePost;
    std::array<int, 3> sv{0, 0, 0}; // goods property values
    bool showSV = false;            // print the property values
    bool rasprSclads = false;       // break down by warehouse
    bool raspPost = false;          // break down by supplier
};

// The two reports of the stock window, without the window: each stages the
// stock, selects from it and returns the report ready to run, or nothing
// when there is nothing to show (after telling the user why, where the
// user must be told).
class RepOstLogic {
public:
    // The report project file beside the program.
    static QString projectFile();

    // "Сформировать": the stock report in the variant the options choose.
    static std::unique_ptr<ui::ReportProject> stockReport(const RepOstOptions& o);
    // "Сравнить цены": receipt prices against the prices of the chosen type.
    static std::unique_ptr<ui::ReportProject> priceComparison(const RepOstOptions& o);

    // The report the options choose ("RepOstAll", "RepOstPoScl", ...).
    static QString reportName(const RepOstOptions& o);

    // Texts shown by the window.
    static QString noStockText();
    static QString noPriceTypeText();
    static QString queryErrorText();
};

} // namespace lv::reports
