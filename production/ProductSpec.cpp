#include "production/ProductSpec.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/services/EventLog.h"

namespace lv::production {

std::optional<ProductSpec> loadProductSpec(int goodsId, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT fCena, roundCena, groupIDpA, groupIDpB, name, kod, CenaDopUSL, CalcIDTC, "
                               "Sebestoimost FROM tTovar WHERE ID=") +
                    QString::number(goodsId),
                c);
    q.exec();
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
    db::Transaction tr(c);
    db::exec(QStringLiteral("UPDATE tTovar SET fCena=:pCenaSTR, roundCena=:pTochCen, groupIDpA=:pCroupIDA, "
                            "groupIDpB=:pCroupIDB, CenaDopUSL=:pCenaDU, CalcIDTC=:pCalcIDTC, "
                            "Sebestoimost=:pSebestoimost WHERE ID=") +
                 QString::number(goodsId),
             {{":pCenaSTR", spec.fCena},
              {":pTochCen", spec.roundCena},
              {":pCroupIDA", spec.groupIDpA},
              {":pCroupIDB", spec.groupIDpB},
              {":pCenaDU", spec.CenaDopUSL},
              {":pCalcIDTC", spec.CalcIDTC},
              {":pSebestoimost", spec.Sebestoimost}},
             c);
    LogAction(610, spec.kod, QStringLiteral("СОХРАНЕН элемент КОМПЛЕКТАЦИЯ ПРОДУКЦИИ"), spec.name, c);
    tr.commit();
}

} // namespace lv::production
