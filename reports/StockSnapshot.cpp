#include "reports/StockSnapshot.h"

#include "core/db/Query.h"
#include "reports/GroupSubtree.h"

#include <QRandomGenerator>

namespace lv::reports {

// The posting engine's FillOstTMP is being built beside this report; until it
// is there the snapshot is made here, to the same contract, and this is the
// one place to hand over to it.
int stockSnapshot(int sklad, int tovar, const QDateTime& date, db::Connection& c) {
    // A code no other snapshot uses now.
    int kod = 0;
    for (int i = 0; i < 5; ++i) {
        kod = int(QRandomGenerator::global()->bounded(1, 100001));
        if (!db::scalar(QStringLiteral("SELECT ID FROM tOstTMP WHERE kod=%1 LIMIT 1").arg(kod), {}, c).isValid())
            break;
    }
    QString from = QStringLiteral("FROM tRegDvigTMC T1");
    QString where = QStringLiteral("WHERE (T1.dt_record<=:pDateRec)");
    if (sklad >= 1)
        where += QStringLiteral(" AND (T1.id_sklad=%1)").arg(sklad);
    if (tovar > 0) {
        where += QStringLiteral(" AND (T1.id_tovar=%1)").arg(tovar);
    } else if (tovar < 0) {
        const GroupSubtree g = GroupSubtree::read(GroupTree::Goods, -tovar, c);
        if (g.exists()) {
            from += QStringLiteral(", tTovar");
            where +=
                QStringLiteral(" AND (T1.id_tovar=tTovar.ID) AND ") + g.condition(QStringLiteral("tTovar.ParentID"));
        }
    }
    db::exec(QStringLiteral("INSERT INTO tOstTMP (kod, num_part, id_sklad, id_tovar, kolvo, cena, summa, NDS_summa, "
                            "NDSinSumma) SELECT %1, num_part, id_sklad, id_tovar, ROUND(SUM(kolvo),4), cena, "
                            "ROUND(SUM(summa),4), ROUND(SUM(NDS_summa),4), NDSinSumma ")
                     .arg(kod) +
                 from + QLatin1Char(' ') + where +
                 QStringLiteral(" GROUP BY num_part, id_sklad, id_tovar, cena, NDSinSumma "
                                "HAVING ROUND(SUM(kolvo),4)<>0"),
             {{":pDateRec", date}}, c);
    const bool any =
        db::scalar(QStringLiteral("SELECT ID FROM tOstTMP WHERE kod=%1 LIMIT 1").arg(kod), {}, c).isValid();
    return any ? kod : 0;
}

void dropStockSnapshot(int kod, db::Connection& c) {
    if (kod != 0)
        db::exec(QStringLiteral("DELETE FROM tOstTMP WHERE kod=%1").arg(kod), {}, c);
}

SnapshotGuard::~SnapshotGuard() {
    try {
        dropStockSnapshot(m_kod);
    } catch (...) {
        // The rows stay until the next exclusive start empties the table.
    }
}

} // namespace lv::reports
