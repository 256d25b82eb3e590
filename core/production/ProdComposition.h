#pragma once

#include "core/db/Database.h"

#include <QString>

#include <optional>

namespace lv::production {

// The bill of materials of one product (tPRMProdTab): each action of the
// product card writes at once, in one transaction, and the rows keep their
// numbers (numPP), the order the calculation works through them in.
class ProdComposition {
public:
    explicit ProdComposition(int productId, db::Connection& c = db::current());

    int productId() const { return m_productId; }
    // The grid's rows in their order: ID (hidden), numPP, kod, name, bukva,
    // kolvoSTR, tochnost.
    QString selectSql() const;
    int rowCount() const;

    enum class AddResult { Added, ProductRefused };
    // One material after the last row, its rounding digit `tochnost`. A
    // product is never a material.
    AddResult addMaterial(int goodsId, int tochnost);
    // The goods of a multiple choice (selection code in tTmpSELECT) after
    // the last row, numbered in the order they were picked, each with the
    // quantity the picker held; the selection rows are deleted. Returns the
    // number of rows added.
    int addSelection(int selectionCode, int tochnost);
    void deleteRow(int rowId);
    // The whole composition gone (a product that is a product no more).
    void clear();
    // The composition of `sourceProduct` given to this product, a new copy
    // of it: numbers, letters, quantities and rounding as they stand.
    void copyFrom(int sourceProduct);
    // Two rows exchange their numbers ("Вверх", "Вниз").
    void swapNumbers(int rowA, int rowB);

    enum class LetterCheck { Ok, NotALetter, Taken };
    // A letter names the row's computed quantity for later formulas: empty,
    // or beginning with a Latin lowercase letter and not one of the names
    // the calculation keeps for itself (p1 to p3).
    static LetterCheck checkLetter(const QString& letter);
    static QString letterMessage(LetterCheck check);
    void setLetter(int rowId, const QString& letter);
    // Stores a number or formula as typed, with the decimal mark put right;
    // returns what was stored.
    QString setQuantity(int rowId, const QString& typed);
    // The rounding digit of the row's quantity; none: no rounding.
    void setTochnost(int rowId, std::optional<int> tochnost);

private:
    db::Connection& m_c;
    int m_productId;
};

// Reads a rounding digit typed by the user: empty is none, a whole number is
// the digit; anything else is refused (*ok false).
std::optional<int> parseTochnost(const QString& text, bool* ok);
// Shown when a rounding digit is no whole number.
QString invalidTochnostMessage(const QString& text);

} // namespace lv::production
