#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QString>

#include <optional>
#include <vector>

namespace lv {

// The writing half of the production order besides its header and its own
// line fields (ProdOrderRecord): what hangs on a line (its materials
// tPRMDocSakMat, substitutions tPRMDocSakTZ, values of simple variables
// tZnPerAADoc and chosen options tZnPerBBDoc) and what the calculation and
// the line's parameters set on the line itself (price and sum, mode,
// summary, price type). The calculation and the parameters window compute;
// only this writes, so that every production-order row is written in one
// place. It lives with the calculation, below the order's record: the
// record runs the calculation, the calculation writes through this.
//
// It works on the connection it is given (the calculation's worker has its
// own) and inside the caller's transaction; a call that writes several
// statements is atomic by itself as well. Whether the change may be made at
// all (a posted order unposted first, the user's question) is the caller's.
class ProdOrderWriter {
public:
    explicit ProdOrderWriter(db::Connection& c = db::current()) : m_c(c) {}

    // ---- the calculation's results ----
    struct Material {
        int goods = 0;
        double kolvo = 0;
    };
    // The line's computed materials (type_calc 0) replaced by `materials`;
    // those added or changed by hand stay.
    void replaceComputedMaterials(int order, int line, const std::vector<Material>& materials);
    // A substitution applied to the line's computed materials (type_calc up
    // to 1): the goods `oldGoods` become `newGoods`, or go when there is no
    // real material (newGoods < 1).
    void substituteMaterial(int line, int oldGoods, int newGoods);
    // The line's price (when given) and sum, and its order's total with them.
    void setPriceAndSum(int line, std::optional<double> cena, double summa);

    // ---- the order's total ----
    // The order's stored total (summadoc): the sum of its lines to the
    // kopeck. The lines are stored as they change, so every change of a
    // line's sum writes it in the same transaction: the journal and the
    // reports never read a total its lines disagree with.
    void storeOrderTotal(int order);

    // ---- the line's parameters ----
    // A simple variable's value; none removes it.
    void setSimpleValue(int line, int variable, std::optional<double> value);
    // A choice parameter's option; 0 removes the choice.
    void setChoice(int line, int param, int option);
    // The line's summary text (at most 100 characters kept) and price type.
    void setSummary(int line, const QString& text, int priceType);

    // ---- materials and substitutions by hand ----
    // `endsAutomatic`: the change makes the line's composition the user's
    // (mode 2), in the same transaction.
    void setMaterialQuantity(int line, int material, double kolvo, bool endsAutomatic);
    void deleteMaterial(int line, int material, bool endsAutomatic);
    // A material added by hand (kind 2, quantity 1): its ID.
    int addMaterial(int order, int line, int goods);
    // A substitution of `goods` by nothing yet: its ID.
    int addSubstitution(int order, int line, int goods);
    // The calculated (`old`) or the real material of a substitution row.
    void setSubstitution(int line, int row, bool old, int goods);
    void deleteSubstitution(int line, int row);

    // ---- removal ----
    // The materials, substitutions and values of one line, before the line
    // itself goes.
    void removeLineParts(int line);
    // The lines of the orders `orders` (a parenthesised sub-select or list
    // of order IDs built from integers) with everything that hangs on them;
    // the headers stay.
    void removeOrderLines(const QString& orders);

private:
    // Runs `sql` (a change of the line's material); `endsAutomatic` and a
    // row changed: the line's composition becomes the user's.
    void changeMaterial(int line, const QString& sql, const db::Params& params, bool endsAutomatic);
    // The materials, substitutions and values of the lines `lines`, and the
    // materials and substitutions naming the orders `orders` (none when empty).
    void removeParts(const QString& orders, const QString& lines);
    // The total of the order that `order` selects (an integer or a
    // parenthesised sub-select built from integers).
    void storeTotalOf(const QString& order);

    db::Connection& m_c;
};

} // namespace lv
