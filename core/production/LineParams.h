#pragma once

#include "core/db/Database.h"
#include "core/db/Statement.h"
#include "core/production/ProdOrderWriter.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace lv::production {

// What one production-order line takes besides its product: its values of
// the product's simple variables (tZnPerAADoc), its chosen options of the
// choice parameters (tZnPerBBDoc), its materials (tPRMDocSakMat) and
// substitutions (tPRMDocSakTZ), its summary text and price type. Read here,
// written at once through the order's writer (ProdOrderWriter), each change
// atomic; the caller unposts a posted order first and calculates the line
// again afterwards.
class LineParams {
public:
    // Reads the line; `exists()` false when there is none.
    explicit LineParams(int lineId, db::Connection& c = db::current());

    bool exists() const { return m_exists; }
    int lineId() const { return m_line; }
    int product() const { return m_product; }
    int orderId() const { return m_doc; }
    int mode() const { return m_mode; }
    int priceType() const { return m_priceType; }
    const QString& name() const { return m_name; }
    const QString& barcode() const { return m_barcode; }

    // The grids: simple variables (PeremID, name, bukva, ZnachAA), choice
    // parameters (NameID, name, ZnachBB), materials (ID, kod, name, EdIzm,
    // kolvo, type_calc), substitutions (ID, id_mat_old, NameOLD, id_mat_new,
    // NameNEW).
    QString simpleSql() const;
    QString choiceSql() const;
    QString materialsSql() const;
    QString substitutionsSql() const;
    // The values substitutionsSql() binds.
    static db::ParamList substitutionsParams();

    // A simple value as typed: a number is stored, anything else (an empty
    // text too) removes the line's value. Returns what is stored now ("").
    QString setSimpleValue(int variableId, const QString& typed);
    // The options of a choice parameter (ID, name) and the line's choice (0 none).
    std::vector<std::pair<int, QString>> options(int paramId) const;
    int chosenOption(int paramId) const;
    // 0: "НЕТ", the choice removed.
    void choose(int paramId, int optionId);

    // A material's quantity typed by hand; a computed material of an
    // automatic line makes the line's composition the user's (mode 2).
    void setMaterialQuantity(int materialId, double kolvo);
    // A computed material while the line is automatic: changing it by hand
    // ends the automatic calculation (ask first).
    bool changeEndsAutomatic(int materialId) const;
    // A material added by hand (kind 2, quantity 1); a product is refused:
    // false.
    bool addMaterial(int goods);
    void deleteMaterial(int materialId);

    // A substitution of the goods `goods` by nothing yet; a product is refused.
    bool addSubstitution(int goods);
    // The calculated (`old` true) or the real material of a substitution.
    void setSubstitution(int rowId, bool old, int goods);
    // A row with a real material loses it ("НЕТ"); one without is deleted.
    void deleteSubstitution(int rowId);

    // "200 x 300 x c | Дуб - НЕТ": the line's simple values (or the letter
    // of a variable without one), " | " after them when there are any, the
    // chosen options (or "НЕТ").
    QString summary() const;
    // The summary and the price type written to the line.
    void saveSummary(int priceType);
    void setName(const QString& name) { m_name = name; }
    void setBarcode(const QString& barcode) { m_barcode = barcode; }

    static const QString kNotAllowed; // "Недопустимое значение выбора!"
    static const QString kNone;       // "НЕТ"

private:
    bool isProduct(int goods) const;

    db::Connection& m_c;
    ProdOrderWriter m_writer;
    int m_line;
    bool m_exists = false;
    int m_product = 0;
    int m_doc = 0;
    int m_mode = 0;
    int m_priceType = 0;
    QString m_name;
    QString m_barcode;
};

} // namespace lv::production
