/*
 * Moves the production columns of one tTovar row into a ProductSpec and back. The name and code
 * travel with them from the load, because the save uses them for its log entry and does not read
 * them again.
 */
#include "production/ProductSpec.h"

#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/services/EventLog.h"

namespace lv::production {

std::optional<ProductSpec> loadProductSpec(int goodsId, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT fCena, roundCena, groupIDpA, groupIDpB, name, kod, CenaDopUSL, CalcIDTC, "
                               "Sebestoimost FROM tTovar WHERE ID=") +
                    QString::number(goodsId),
                c);
    q.exec();
    // An absent row is reported as nullopt, which keeps it apart from an existing item whose
    // columns are empty.
    if (!q.next())
        return std::nullopt;
    ProductSpec s;
    s.fCena = q.toString("fCena");
    s.roundCena = q.toInt("roundCena");
    s.groupIDpA = q.toInt("groupIDpA");
    s.groupIDpB = q.toInt("groupIDpB");
    s.name = q.toString("name");
    s.kod = q.toInt("kod");
    s.CenaDopUSL = q.toString("CenaDopUSL");
    s.CalcIDTC = q.toInt("CalcIDTC");
    s.Sebestoimost = q.toDouble("Sebestoimost");
    return s;
}

void saveProductSpec(int goodsId, const ProductSpec& spec, db::Connection& c) {
    // Opened before the first write and committed after the last; the update and the log entry
    // both receive `c`, the connection the transaction belongs to.
    db::Transaction tr(c);
    db::updateRow(QStringLiteral("tTovar"), goodsId,
                  {{QStringLiteral("fCena"), spec.fCena},
                   {QStringLiteral("roundCena"), spec.roundCena},
                   {QStringLiteral("groupIDpA"), spec.groupIDpA},
                   {QStringLiteral("groupIDpB"), spec.groupIDpB},
                   {QStringLiteral("CenaDopUSL"), spec.CenaDopUSL},
                   {QStringLiteral("CalcIDTC"), spec.CalcIDTC},
                   {QStringLiteral("Sebestoimost"), spec.Sebestoimost}},
                  c);
    // Code and name come from `spec`, so a spec filled by hand without them is logged with code 0
    // and an empty name.
    LogAction(action::GoodsSaved, spec.kod, QStringLiteral("СОХРАНЕН элемент КОМПЛЕКТАЦИЯ ПРОДУКЦИИ"), spec.name, c);
    tr.commit();
}

} // namespace lv::production
