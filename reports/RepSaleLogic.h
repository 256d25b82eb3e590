#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The three kinds of the goods report window.
namespace repsale {
enum Kind : int { Sales = 0, Receipts = 1, Movement = 2 };
// The extra distributions of the sales report ("Дополнительные условия").
enum Extra : int { NoExtra = 0, ByDates = 1, ByBuyers = 2, ByGoods = 3 };
} // namespace repsale

// The choices of the goods report window, read off its controls.
struct RepSaleOptions {
    QDateTime beg; // the first day of the period (its time is not read)
    QDateTime end; // its last day, whole
    int kind = repsale::Sales;
    int sklad = 0; // warehouse, 0 all
    QString skladText;
    int ka = 0; // buyer or supplier, minus a counterparty group, 0 all
    QString kaText;
    int tovar = 0; // goods, minus a goods group, 0 all
    QString tovarText;
    int typeCen = 0; // price type, 0: receipt prices
    QString typeCenText;
    int post = 0; // the movement report's supplier, 0 all
    QString postText;
    // Sales: profit; receipts: by dates.
    bool showPrib = false;
    // Sales: by projects; receipts: by receipt documents.
    bool proect = false;
    int proectId = 0; // sales: the project chosen, 0 none
    QString proectText;
    // Sales: discounts shown; receipts by dates: ordered by goods first.
    bool skidka = false;
    int extra = repsale::NoExtra; // sales only
};

// The sales, receipts and movement reports of the goods report window,
// without the window: each reads the registers for the period and filters
// and returns the report ready to run, or nothing when there is nothing to
// run (after telling the user why).
class RepSaleLogic {
public:
    static QString projectFile();

    // "Сформировать": the report of the options' kind and variant.
    static std::unique_ptr<ui::ReportProject> report(const RepSaleOptions& o);
    // The report the options choose ("RepSaleTMC", "RepPostDate_F5", ...).
    static QString reportName(const RepSaleOptions& o);
    // Whether the current user may see profit: below level 2 and without the
    // ban on profit calculation.
    static bool profitAllowed();

    // The three kinds, each in the variant its options choose.
    static std::unique_ptr<ui::ReportProject> salesReport(const RepSaleOptions& o);
    static std::unique_ptr<ui::ReportProject> receiptsReport(const RepSaleOptions& o);
    static std::unique_ptr<ui::ReportProject> movementReport(const RepSaleOptions& o);

private:
    static void setCommonParams(ui::ReportProject& rep, const RepSaleOptions& o);
};

} // namespace lv::reports
