#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace lv::exchange {

// What the wizard imports.
enum ImportMode : int { ModeGoods = 0, ModeReceipt = 1 };

// Positions of the parameters of a row, in the order of each mode.
namespace goodsPar {
enum : int { Name = 0, Unit, Article, Group, Sv1, Sv2, Sv3, Maker, Comment, PricePost, PriceReal, Barcode, Count };
}
namespace receiptPar {
enum : int { Name = 0, Article, Barcode, Kolvo, Price, Count };
}

// How a row finds its goods item: 0 by name, 1 by article, 2 by the mode's
// third choice (goods: name and article together; receipt: barcode).
enum SearchMode : int { SearchName = 0, SearchArticle = 1, SearchThird = 2 };

// One imported row: a text per parameter of the mode.
using ImportRow = QStringList;

// ---------------------------------------------------------------------------
// Goods

// The goods group a path names ("Мебель\Столы/Кухонные": "\" and "/" both
// separate), made where missing: one name is a group at the top; with more,
// each name before the last is found anywhere in the tree, and from the first
// that is missing on, it and the rest are made one under the other; the last
// is found or made among the children of the one before. Below a fifth-level
// group the goods go into that group itself. 0 for an empty path.
int groupOfPath(const QString& path, db::Connection& c = db::current());

struct GoodsImportCounts {
    int created = 0;
    int found = 0;   // already in the book: left as it is
    int skipped = 0; // no name or unit, a taken barcode, a text too long
};

// Imports goods rows into the goods book, each row in a transaction of its
// own (a run stopped half-way leaves whole rows, and a second run finds them).
// A row is refused (AccessDenied) unless the user may save goods cards, and
// one that brings a price unless the user may set prices too.
class GoodsImporter {
public:
    // The price types the purchase and sale prices go to (0: not stored).
    GoodsImporter(int searchMode, int priceTypePost, int priceTypeReal, db::Connection& c = db::current());
    void importRow(const ImportRow& row);
    const GoodsImportCounts& counts() const { return m_counts; }

private:
    int findGoods(const QString& name, const QString& article);
    int unitOf(const QString& name);
    int propertyValue(int number, const QString& text);

    int m_searchMode;
    int m_priceTypePost;
    int m_priceTypeReal;
    db::Connection& m_c;
    GoodsImportCounts m_counts;
};

// ---------------------------------------------------------------------------
// Receipt

// The user's defaults a new receipt takes.
struct ReceiptDefaults {
    int sklad = 0;
    int kontra = 0;
    int proect = 0;
    int typeCena = 0;
    int ndsInSumma = 0;
    bool complete() const { return sklad > 0 && kontra > 0 && proect > 0; }
};
// Defaults 1, 3, 4, 5 of the user and application parameter 15.
ReceiptDefaults receiptDefaults(int userId, db::Connection& c = db::current());

struct ReceiptImportResult {
    int docId = 0; // 0: no receipt made
    int numdoc = 0;
    int lines = 0;
    int unknownGoods = 0;
    int badNumbers = 0; // quantity or price that is no number, or out of range
    double total = 0;
};

// Makes one new receipt of the current user (kind 1, not posted, with a
// batch of its own) from the rows whose goods are found, through the
// receipt's record as the window makes one: each line at the quantity and
// price of the file, its sum to kopecks, its VAT as the receipt counts it;
// then its save, which sets the totals and logs it. All in one transaction,
// so that a receipt is there whole or not at all; a save the record refuses
// throws db::DbError with its message. Without the user's warehouse,
// supplier and project nothing is made; without the right to create
// receipts it is refused (AccessDenied).
ReceiptImportResult importReceipt(const std::vector<ImportRow>& rows, int searchMode, const ReceiptDefaults& d,
                                  const QDateTime& now, db::Connection& c = db::current());

} // namespace lv::exchange
