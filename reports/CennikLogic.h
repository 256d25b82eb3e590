#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// Where the goods of the price tags come from (the window's "Источник ном:").
namespace cennik {
enum Source : int { Reference = 0, Receipt = 1, Order = 2, FreeList = 3 };
// The printed forms with something of their own: the one with the old price
// and its discount, and those that carry the shop's picture.
inline constexpr int OldPriceForm = 3;
} // namespace cennik

// The choices of the price-tag window, read off its controls.
struct CennikOptions {
    int source = cennik::Reference;
    int tovar = 0;             // the reference book: goods, minus a group, 0 all; documents: the document's ID
    int typeCen = 0;           // price type
    QDateTime date;            // the print date and time: prices valid then
    int form = 0;              // the printed form (index of the window's list)
    QString extraText;         // "плюс": tags added to every row
    bool countFromDoc = false; // a row's quantity gives its number of tags
    bool inStockOnly = false;  // the reference book: only goods in stock
    bool priceOnLabels = false;
    bool oldPrice = false; // the form with the old price
    QString discountText;  // its discount, percent
    bool printGroup = false;
    QString picturePath; // the shop's picture, once a form that carries it was built
};

// One row of the print data set: a goods item (or made product) with its
// price, and its quantity for the sources that have one.
struct TagRow {
    QString name, kod, artikul, shtrich, edIsm;
    double cena = 0;
    QString prorisv, sv1, sv2, sv3, group;
    double kolvo = 0;
};

// Price tags and labels without their window: the rows of the chosen source
// with their prices, the number of tags of each, and the report of the
// chosen form with a row for every tag.
class CennikLogic {
public:
    static QString projectFile();
    // The shop's picture of the forms that carry one.
    static QString pictureFile();

    // The printed forms as the window lists them.
    static const QStringList& formNames();
    // The report of a form; the old-price form has a second one.
    static QString reportName(int form, bool oldPrice);
    static bool formHasPicture(int form);
    // Names longer than this are cut for the form (0: never).
    static int nameLimit(int form);

    // The rows of the source, in its order; nothing (after saying why) when
    // the choices cannot give any.
    static std::optional<std::vector<TagRow>> rows(const CennikOptions& o);
    // The number of tags of a row: the extra ones, plus one or, where the
    // quantity counts, plus its quantity in whole pieces.
    static qint64 tagCount(const TagRow& r, const CennikOptions& o, int extra);
    // The price after the discount of the old-price form.
    static double discounted(double cena, double percent);
    // A price as the tags print it: two decimals, no grouping ("1234,50").
    static QString priceText(double cena);

    // The report ready to run, or nothing after saying why.
    static std::unique_ptr<ui::ReportProject> build(const CennikOptions& o);

    // More than this at once is refused: a quantity typed in error must not
    // make the program lay out millions of labels.
    static constexpr int kMaxTags = 100000;

    static QString noPriceTypeText();
    static QString noDocumentText();
    static QString emptyListText();
    static QString nothingToPrintText();
    static QString badExtraText(const QString& text);
    static QString badDiscountText(const QString& text);
    static QString tooManyText(qint64 tags);
};

} // namespace lv::reports
