/*
 * Edits the rows of one product in tPRMProdTab, one short SQL statement at a time, over a
 * connection held by reference that must outlive the object. New rows take their number from
 * GetNewProdRowNum in the same transaction that inserts them. Row methods find their row by its ID
 * alone and do not compare the product, so the ID has to come from this product's list. Checking
 * and storing are separate steps: checkLetter and parseTochnost judge what was typed, and the
 * setters write what they are given.
 */
#include "core/production/ProdComposition.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/production/NumberText.h"
#include "core/services/Numbering.h"
#include "core/services/Selection.h"
#include "core/util/Rounding.h"

namespace lv::production {

namespace {
QString idText(int id) {
    return QString::number(id);
}
} // namespace

ProdComposition::ProdComposition(int productId, db::Connection& c) : m_c(c), m_productId(productId) {}

void ProdComposition::clear() {
    db::exec(QStringLiteral("DELETE FROM tPRMProdTab WHERE id_product_bas=") + idText(m_productId), {}, m_c);
}

// One statement copies every row and adds to whatever this product already has; nothing is removed
// first. ORDER BY ID hands the rows over in the order they were added, which matters because
// selectSql breaks ties between equal numPP by ID.
void ProdComposition::copyFrom(int sourceProduct) {
    db::exec(QStringLiteral("INSERT INTO tPRMProdTab (id_product_bas, numPP, id_tovar, bukva, kolvoSTR, tochnost) "
                            "SELECT ") +
                 idText(m_productId) +
                 QStringLiteral(", numPP, id_tovar, bukva, kolvoSTR, tochnost FROM tPRMProdTab WHERE id_product_bas=") +
                 idText(sourceProduct) + QStringLiteral(" ORDER BY ID"),
             {}, m_c);
}

QString ProdComposition::selectSql() const {
    // Rows of equal numbers (kept from older data) stay in the order they
    // were added.
    return QStringLiteral("SELECT T1.ID, numPP, tTovar.kod, tTovar.name, bukva, kolvoSTR, tochnost "
                          "FROM tPRMProdTab T1, tTovar WHERE ((T1.id_product_bas=") +
           idText(m_productId) + QStringLiteral(") AND (T1.id_tovar=tTovar.ID)) ORDER BY numPP, T1.ID");
}

// Repeats the join of selectSql, so a row whose goods are not in tTovar is missing from the count
// just as it is from the grid. Change both conditions together.
int ProdComposition::rowCount() const {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMProdTab T1, tTovar WHERE ((T1.id_product_bas=") +
                          idText(m_productId) + QStringLiteral(") AND (T1.id_tovar=tTovar.ID))"),
                      {}, m_c)
        .toInt();
}

// The row starts without a letter or a quantity: bukva and kolvoSTR are left out of the insert and
// are filled later by setLetter and setQuantity.
ProdComposition::AddResult ProdComposition::addMaterial(int goodsId, int tochnost) {
    // A vid_nom of 2 marks a product; it is refused before the transaction opens, so nothing is
    // written.
    if (db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=") + idText(goodsId), {}, m_c).toInt() == 2)
        return AddResult::ProductRefused;
    db::Transaction tr(m_c);
    db::insertReturningId(QStringLiteral("INSERT INTO tPRMProdTab (id_product_bas, numPP, id_tovar, tochnost) "
                                         "VALUES (:pID_Product, :pNumPP, :pID_Tovar, :pTochnost)"),
                          {{":pID_Product", m_productId},
                           {":pNumPP", GetNewProdRowNum(m_productId, m_c)},
                           {":pID_Tovar", goodsId},
                           {":pTochnost", tochnost}},
                          m_c);
    tr.commit();
    return AddResult::Added;
}

int ProdComposition::addSelection(int selectionCode, int tochnost) {
    db::Transaction tr(m_c);
    // Read once, before the inserts, because each new row would raise the next number. If
    // GetNewProdRowNum returns 6, numPlus is 5, and picks at positions 1 and 2 get the numbers 6
    // and 7.
    const int numPlus = GetNewProdRowNum(m_productId, m_c) - 1;
    const auto rows = readSelection(selectionCode, m_c);
    db::Query ins(QStringLiteral("INSERT INTO tPRMProdTab (id_product_bas, numPP, id_tovar, kolvoSTR, tochnost) "
                                 "VALUES (:pID_Product, :pNumPP, :pID_Tovar, :pKolvoStr, :pTochnost)"),
                  m_c);
    for (const auto& r : rows) {
        // The quantity becomes the text a user would type, "2,5" and not the
        // database's "2.5", so that the calculation reads it as a number.
        ins.exec({{":pID_Product", m_productId},
                  {":pNumPP", int(roundTo(r.DopFields.toDouble(), 0)) + numPlus},
                  {":pID_Tovar", r.id_element},
                  {":pKolvoStr", floatToText(r.kolvo)},
                  {":pTochnost", tochnost}});
    }
    // Goes in the same transaction as the inserts, so the selection disappears only together with
    // the commit of the rows made from it.
    deleteSelection(selectionCode, m_c);
    tr.commit();
    return int(rows.size());
}

void ProdComposition::deleteRow(int rowId) {
    db::exec(QStringLiteral("DELETE FROM tPRMProdTab WHERE ID=") + idText(rowId), {}, m_c);
}

// Both numbers are read before either is written; otherwise the second read could return the
// number just stored. Rows numbered 3 and 4 end as 4 and 3, while two rows of equal number stay as
// they are.
void ProdComposition::swapNumbers(int rowA, int rowB) {
    db::Transaction tr(m_c);
    auto numOf = [&](int row) {
        return db::scalar(QStringLiteral("SELECT numPP FROM tPRMProdTab WHERE ID=") + idText(row), {}, m_c).toInt();
    };
    const int a = numOf(rowA);
    const int b = numOf(rowB);
    auto setNum = [&](int row, int num) {
        db::exec(QStringLiteral("UPDATE tPRMProdTab SET numPP=") + QString::number(num) + QStringLiteral(" WHERE ID=") +
                     idText(row),
                 {}, m_c);
    };
    setNum(rowA, b);
    setNum(rowB, a);
    tr.commit();
}

// Only the first character is tested against a to z, and only the exact names p1, p2 and p3 are
// taken: "w1" and "p10" pass, "1w" and "W" do not. Lowercase matters because TTextCalc lowers a
// formula before it compares names, so a name with a capital would not be found.
ProdComposition::LetterCheck ProdComposition::checkLetter(const QString& letter) {
    if (letter.isEmpty())
        return LetterCheck::Ok;
    const QChar first = letter.at(0);
    if (first < QLatin1Char('a') || first > QLatin1Char('z'))
        return LetterCheck::NotALetter;
    if (letter == QLatin1String("p1") || letter == QLatin1String("p2") || letter == QLatin1String("p3"))
        return LetterCheck::Taken;
    return LetterCheck::Ok;
}

QString ProdComposition::letterMessage(LetterCheck check) {
    switch (check) {
    case LetterCheck::NotALetter:
        return QStringLiteral("Ошибка в имени переменной!\rПеременная должна начинаться с буквы!");
    case LetterCheck::Taken:
        return QStringLiteral("Переменная занята!");
    case LetterCheck::Ok:
        break;
    }
    return {};
}

// Stores the letter without checking it; the caller runs checkLetter first. Being typed text, it
// is bound as a parameter and not joined into the SQL.
void ProdComposition::setLetter(int rowId, const QString& letter) {
    db::exec(QStringLiteral("UPDATE tPRMProdTab SET bukva=:pBukva WHERE ID=") + idText(rowId), {{":pBukva", letter}},
             m_c);
}

// The text returned is the one controlData made, which may differ from what was typed, so a caller
// that shows the quantity should show this one.
QString ProdComposition::setQuantity(int rowId, const QString& typed) {
    const QString stored = controlData(typed);
    db::exec(QStringLiteral("UPDATE tPRMProdTab SET kolvoSTR=:pKolvoStr WHERE ID=") + idText(rowId),
             {{":pKolvoStr", stored}}, m_c);
    return stored;
}

void ProdComposition::setTochnost(int rowId, std::optional<int> tochnost) {
    // Tests whether a digit is present, not its value: 0 is stored as 0, and only a missing digit
    // becomes NULL.
    if (tochnost)
        db::exec(QStringLiteral("UPDATE tPRMProdTab SET tochnost=:pTochnost WHERE ID=") + idText(rowId),
                 {{":pTochnost", *tochnost}}, m_c);
    else
        db::exec(QStringLiteral("UPDATE tPRMProdTab SET tochnost=NULL WHERE ID=") + idText(rowId), {}, m_c);
}

// Both an empty and a refused text return no value, so the caller must look at *ok to tell them
// apart; `ok` is written unconditionally and may not be null. " 2 " gives 2, blanks alone give
// none with *ok true, and "2,5" or a number too large for int gives none with *ok false.
std::optional<int> parseTochnost(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    const int v = t.toInt(ok);
    return *ok ? std::optional<int>(v) : std::nullopt;
}

QString invalidTochnostMessage(const QString& text) {
    return QStringLiteral("\"%1\" - не целое число!\rТочность задается целым числом знаков.").arg(text);
}

} // namespace lv::production
