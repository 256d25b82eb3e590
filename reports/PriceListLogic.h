#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The choices of the price-list window, read off its controls.
struct PriceListOptions {
    QDateTime date;      // prices valid at this moment
    int tovar = 0;       // goods item, minus a goods group, 0 all
    QString tovarText;   // the goods edit's text
    int typeCen = 0;     // price type; none: no price list
    QString typeCenText; // the price-type edit's text
    bool inStockOnly = false;
    bool markedOnly = false; // only goods marked for the price list
    bool noPrintKop = false; // prices printed as they are, not to the kopeck
    int mode = 0;            // the printed form: 0, 1, 2
};

// The price list without its window: the goods with their prices of one
// type, under their groups, ready to run as the chosen form.
class PriceListLogic {
public:
    // The report project file beside the program.
    static QString projectFile();
    // The report of a printed form: 0 "SinglePrice", 1 "Rep_F1", 2 "Rep_F2".
    static QString reportName(int mode);

    // The price list, or nothing (after saying why) when there is no price
    // type or nothing to print.
    static std::unique_ptr<ui::ReportProject> build(const PriceListOptions& o);

    // The section of goods that belong to no group.
    static QString noGroupName();
    static QString noPriceTypeText();
    static QString emptyText();
};

} // namespace lv::reports
